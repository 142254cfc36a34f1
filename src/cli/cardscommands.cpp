// cards read, write and compare: the reader's card table.
#include "clicommands.h"

#include "cardfiles.h"
#include "cards/cardcsv.h"
#include "cards/cardlistformat.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtabletools.h"
#include "cards/cardtransfer.h"
#include "clifailure.h"
#include "clilog.h"
#include "console.h"
#include "readersession.h"
#include "writeinterruption.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using cards::CardDifference;
using cards::CardRow;

namespace cli {

namespace {

// Blocks of a card table write: every full block and the last, shorter one.
int WriteBlocks(int cardCount)
{
    return cardCount * cards::CardRecordSize / cards::TransferBlockSize + 1;
}

// Card numbers go as text: they exceed what a JSON number holds exactly.
QByteArray CardsAsJson(const QList<CardRow> &rows)
{
    QJsonArray list;
    for (const CardRow &row : rows) {
        list.append(QJsonObject{{"number", row[cards::ColumnCardNumber]},
                                {"outputs", row[cards::ColumnOutputs]}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

QByteArray FormatCards(const QList<CardRow> &rows, const QString &format)
{
    if (format == QLatin1String("json"))
        return CardsAsJson(rows);
    if (format == QLatin1String("csv"))
        return cards::FormatCardCsv(rows);
    return cards::FormatCardList(rows).bytes;
}

// Writes the table to one reader, verifying it when asked; the exit status
// for that reader.
int WriteToReader(const ReaderBridge &bridge, const AttachedReader &reader, const QList<CardRow> &rows,
                  const CliRequest &request)
{
    try {
        ReaderSession session(bridge, reader);
        CliLog log(session.serial(), request.verbose);
        cards::CardTableModel table;
        table.LoadRows(rows);
        cards::CardTransfer transfer(session.link(), table, log);
        transfer.setStopRequest(interruption::Requested);
        cards::CardTableTools tools(transfer, table, log);
        log.ExpectWriteBlocks(WriteBlocks(table.entryCount()));
        bool done = false;
        {
            const interruption::WriteScope writing;
            done = request.verify ? tools.WriteAndVerify() : transfer.WriteCardsToReader();
        }
        log.EndWrite();
        if (transfer.wasStopped()) {
            console::Err(QStringLiteral("%1: interrupted; the card table in the reader is unchanged")
                             .arg(session.serial()));
            return interruption::ExitStatus();
        }
        if (!done) {
            console::Err(QStringLiteral("%1: %2").arg(session.serial(), request.verify
                                                                      ? QStringLiteral("the card table was not verified")
                                                                      : QStringLiteral("the card table was not written")));
            return session.FailureStatus();
        }
        const int count = table.entryCount();
        console::Out(QStringLiteral("%1: %2 %3 %4")
                         .arg(session.serial(), request.verify ? QStringLiteral("wrote and verified")
                                                               : QStringLiteral("wrote"))
                         .arg(count)
                         .arg(count == 1 ? QStringLiteral("card") : QStringLiteral("cards")));
        return ExitDone;
    } catch (const CliFailure &failure) {
        console::Err(QStringLiteral("reader-cli: ") + failure.message);
        return failure.code;
    }
}

QString DifferenceKind(CardDifference::Kind kind)
{
    switch (kind) {
    case CardDifference::Kind::OnlyInGrid:
        return QStringLiteral("only in file");
    case CardDifference::Kind::OnlyInReader:
        return QStringLiteral("only in reader");
    case CardDifference::Kind::OutputsDiffer:
        return QStringLiteral("outputs differ");
    }
    return QString();
}

QJsonArray DifferencesAsJson(const QList<CardDifference> &differences)
{
    QJsonArray list;
    for (const CardDifference &d : differences) {
        QJsonObject entry{{"number", QString::number(d.number)}};
        if (d.kind != CardDifference::Kind::OnlyInReader) {
            entry.insert("fileOutputs", d.gridOutputs);
            entry.insert("surname", d.surname);
            // The line of the file, from 1.
            entry.insert("line", d.gridRow + 1);
        }
        if (d.kind != CardDifference::Kind::OnlyInGrid)
            entry.insert("readerOutputs", d.readerOutputs);
        list.append(entry);
    }
    return list;
}

void PrintComparison(const cards::CardTableComparison &comparison, bool json)
{
    if (json) {
        const QJsonObject result{{"same", comparison.same()},
                                 {"matching", comparison.matching},
                                 {"onlyInFile", DifferencesAsJson(comparison.onlyInGrid)},
                                 {"onlyInReader", DifferencesAsJson(comparison.onlyInReader)},
                                 {"outputsDiffer", DifferencesAsJson(comparison.outputsDiffer)}};
        console::OutBytes(QJsonDocument(result).toJson(QJsonDocument::Indented));
        return;
    }
    for (const CardDifference &d : comparison.all()) {
        QString line = QStringLiteral("%1  %2").arg(DifferenceKind(d.kind), -14).arg(d.number);
        if (d.kind != CardDifference::Kind::OnlyInReader)
            line += QStringLiteral("  file %1").arg(d.gridOutputs);
        if (d.kind != CardDifference::Kind::OnlyInGrid)
            line += QStringLiteral("  reader %1").arg(d.readerOutputs);
        if (!d.surname.isEmpty())
            line += QStringLiteral("  ") + d.surname;
        console::Out(line);
    }
    console::Out(QStringLiteral("%1 %2, %3 only in file, %4 only in reader, %5 with other outputs")
                     .arg(comparison.matching)
                     .arg(comparison.matching == 1 ? QStringLiteral("card matches") : QStringLiteral("cards match"))
                     .arg(comparison.onlyInGrid.size())
                     .arg(comparison.onlyInReader.size())
                     .arg(comparison.outputsDiffer.size()));
}

} // namespace

int RunCardsRead(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    ReaderSession session(bridge, PickReader(bridge, request.reader));
    CliLog log(session.serial(), request.verbose);
    cards::CardTableModel table;
    cards::CardTransfer transfer(session.link(), table, log);
    transfer.ReadCardsFromReader();
    // A table that came short or not at all is not passed on as if whole.
    if (log.HadErrors()) {
        console::Err(QStringLiteral("%1: the card table was not read").arg(session.serial()));
        return session.FailureStatus();
    }
    WriteOutput(request.output, FormatCards(cards::EntryRows(table), request.format));
    return ExitDone;
}

int RunCardsWrite(const CliRequest &request)
{
    // The file first: a file that cannot be used stops before any reader is touched.
    const QList<CardRow> rows = ReadCardFile(request.file);
    const ReaderBridge &bridge = LoadBridge();
    QList<AttachedReader> targets;
    if (request.all) {
        targets = AttachedReaders(bridge);
        if (targets.isEmpty())
            throw CliFailure{ExitNoReader, NoReaderText(bridge, QStringLiteral("no reader found"))};
    } else {
        targets = {PickReader(bridge, request.reader)};
    }
    // Every reader is tried; the status is the gravest of theirs. Readers that
    // share a serial are named once and left alone.
    int status = ExitDone;
    QList<QByteArray> done;
    for (const AttachedReader &reader : std::as_const(targets)) {
        if (done.contains(reader.serial))
            continue;
        done << reader.serial;
        if (const int sharing = ReadersWithSerial(targets, reader.serial); sharing > 1) {
            console::Err(QStringLiteral("reader-cli: ") + SharedSerialText(reader.serial, sharing)
                         + QStringLiteral("; nothing was written to them"));
            status = std::max(status, int(ExitUsage));
            continue;
        }
        status = std::max(status, WriteToReader(bridge, reader, rows, request));
        // Stopped by a signal: the readers still to come are left alone.
        if (interruption::Requested())
            return interruption::ExitStatus();
    }
    return status;
}

int RunCardsCompare(const CliRequest &request)
{
    const QList<CardRow> rows = ReadCardFile(request.file);
    const ReaderBridge &bridge = LoadBridge();
    ReaderSession session(bridge, PickReader(bridge, request.reader));
    CliLog log(session.serial(), request.verbose);
    cards::CardTableModel table;
    table.LoadRows(rows);
    cards::CardTransfer transfer(session.link(), table, log);
    cards::CardTableTools tools(transfer, table, log);
    const std::optional<cards::CardTableComparison> comparison = tools.CompareWithReader();
    if (!comparison) {
        console::Err(QStringLiteral("%1: the card table was not read").arg(session.serial()));
        return session.FailureStatus();
    }
    PrintComparison(*comparison, request.json);
    return comparison->same() ? ExitDone : ExitRefused;
}

} // namespace cli
