// cards read, write and compare: the reader's card table.
#include "clicommands.h"

#include "cardfiles.h"
#include "cards/cardlistformat.h"
#include "cards/cardtransfer.h"
#include "clifailure.h"
#include "clilog.h"
#include "console.h"
#include "readersession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using cards::CardRow;

namespace cli {

namespace {

// Blocks of a card table write: every full block and the last, shorter one.
int WriteBlocks(int cardCount)
{
    return cardCount * cards::CardRecordSize / cards::TransferBlockSize + 1;
}

QByteArray CardsAsJson(const QList<CardRow> &rows)
{
    QJsonArray list;
    for (const CardRow &row : rows) {
        // Card numbers go as text: they exceed what a JSON number holds exactly.
        list.append(QJsonObject{{"number", row[cards::ColumnCardNumber]},
                                {"outputs", row[cards::ColumnOutputs]}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

QByteArray FormatCards(const QList<CardRow> &rows, const QString &format)
{
    if (format == QLatin1String("json"))
        return CardsAsJson(rows);
    return cards::FormatCardList(rows).bytes;
}

// Writes the table to one reader; the exit status for that reader.
int WriteToReader(const ReaderBridge &bridge, const AttachedReader &reader, const QList<CardRow> &rows,
                  const CliRequest &request)
{
    try {
        ReaderSession session(bridge, reader);
        CliLog log(session.serial(), request.verbose);
        cards::CardTableModel table;
        table.LoadRows(rows);
        cards::CardTransfer transfer(session.link(), table, log);
        log.ExpectWriteBlocks(WriteBlocks(table.entryCount()));
        transfer.WriteCardsToReader();
        log.EndWrite();
        if (log.HadErrors()) {
            console::Err(QStringLiteral("%1: the card table was not written").arg(session.serial()));
            return ExitRefused;
        }
        console::Out(QStringLiteral("%1: wrote %2 cards").arg(session.serial()).arg(table.entryCount()));
        return ExitDone;
    } catch (const CliFailure &failure) {
        console::Err(failure.message);
        return failure.code;
    }
}

} // namespace

int RunCardsRead(const CliRequest &request)
{
    if (request.format == QLatin1String("csv"))
        throw CliFailure{ExitUsage, QStringLiteral("--format csv is not available in this build")};
    const ReaderBridge &bridge = LoadBridge();
    ReaderSession session(bridge, PickReader(bridge, request.reader));
    CliLog log(session.serial(), request.verbose);
    cards::CardTableModel table;
    cards::CardTransfer transfer(session.link(), table, log);
    transfer.ReadCardsFromReader();
    // A table that came short or not at all is not passed on as if whole.
    if (log.HadErrors())
        throw CliFailure{ExitRefused, QStringLiteral("%1: the card table was not read").arg(session.serial())};
    WriteOutput(request.output, FormatCards(EntryRowsOf(table), request.format));
    return ExitDone;
}

int RunCardsWrite(const CliRequest &request)
{
    if (request.verify)
        throw CliFailure{ExitUsage, QStringLiteral("--verify is not available in this build")};
    // The file first: a file that cannot be used stops before any reader is touched.
    const QList<CardRow> rows = ReadCardFile(request.file);
    const ReaderBridge &bridge = LoadBridge();
    QList<AttachedReader> targets;
    if (request.all) {
        targets = AttachedReaders(bridge);
        if (targets.isEmpty())
            throw CliFailure{ExitNoReader, QStringLiteral("no reader found")};
    } else {
        targets = {PickReader(bridge, request.reader)};
    }
    // Every reader is tried; the status is the gravest of theirs.
    int status = ExitDone;
    for (const AttachedReader &reader : std::as_const(targets))
        status = std::max(status, WriteToReader(bridge, reader, rows, request));
    return status;
}

int RunCardsCompare(const CliRequest &request)
{
    const QList<CardRow> rows = ReadCardFile(request.file);
    Q_UNUSED(rows);
    throw CliFailure{ExitUsage, QStringLiteral("cards compare is not available in this build")};
}

} // namespace cli
