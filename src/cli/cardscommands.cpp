// cards read, write and compare: the reader's card table.
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cli/cardfiles.h"
#include "cli/cardformats.h"
#include "files/cardcsv.h"
#include "files/cardlistformat.h"
#include "files/cardxlsx.h"
#include "cards/cardfingerprint.h"
#include "cards/cardtablecheck.h"
#include "cards/readertable.h"
#include "reader/cardtransfer.h"
#include "reader/readerjobs.h"
#include "cli/clifailure.h"
#include "cli/clilog.h"
#include "cli/console.h"
#include "cli/readersatonce.h"
#include "cli/openreader.h"
#include "platform/showntext.h"
#include "cli/writeinterruption.h"
#include "cli/snapshotorder.h"
#include "cli/writeback.h"

#include <QDir>
#include <QFileInfo>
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
    // The division drops the remainder, and the 1 added stands for the block that holds it. An
    // empty table therefore counts as 1 block.
    return cardCount * cards::CardRecordSize / cards::TransferBlockSize + 1;
}

// A serial that can stand as a file's name in a folder: no folder separator,
// no control character, not hidden and not "." or "..".
bool FitsFileName(const QByteArray &serial)
{
    return !serial.isEmpty() && !serial.startsWith('.')
        && std::none_of(serial.begin(), serial.end(), [](char c) {
               // Plain char may be signed: a byte such as 0xE9 would then be negative and pass for
               // a control character.
               const auto byte = static_cast<unsigned char>(c);
               return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
           });
}

// Latin-1 gives each byte one character, so no serial is lost in the conversion, and toLatin1() in
// CardFilesBySerial turns a file name back into the same bytes.
QString SerialText(const AttachedReader &reader)
{
    return QString::fromLatin1(reader.serial);
}

// --dry-run: what the write would change of the reader's table, card by
// card as cards diff prints it, each line after the reader's serial (with
// --all the readers' lines come mixed), then the change in one line.
int PrintWouldWrite(const QString &serial, const TableWritten &written)
{
    if (written.failure) {
        console::Err(QStringLiteral("%1: %2").arg(serial, *written.failure));
        return ExitRefused;
    }
    snapshots::StateChange change;
    change.cards = *written.change;
    change.sameRecords = written.sameRecords;
    PrintChange(change, serial + QStringLiteral(": "));
    console::Out(written.sameRecords ? ReaderCli::tr("%1: would skip: unchanged").arg(serial)
                                     : ReaderCli::tr("%1: would write: %2").arg(serial, ChangeSummary(change)));
    return ExitDone;
}

// Writes the table to one reader, verifying it when asked; the exit status
// for that reader.
int WriteToReader(const ReaderBridge &bridge, const AttachedReader &reader, const QList<CardRow> &rows,
                  const CliRequest &request)
{
    try {
        OpenReader session(bridge, reader, request.reader);
        CliLog log(session.serial(), request.verbose);
        cards::CardTableModel table;
        table.LoadRows(rows);
        log.ExpectWriteBlocks(WriteBlocks(table.entryCount()));
        jobs::TableWriteOptions options;
        options.verify = request.verify;
        options.stopRequested = interruption::Requested;
        options.snapshot = SnapshotBeforeWrite(request, QStringLiteral("cards write"));
        options.dryRun = request.dryRun;
        options.skipUnchanged = !request.force;
        // Standard input leaves no file to find the surnames in later.
        if (options.snapshot && request.file != QLatin1String("-"))
            options.snapshot->writtenFrom = QFileInfo(request.file).absoluteFilePath();
        TableWritten written;
        {
            const interruption::WriteScope writing;
            written = jobs::WriteTable(session.link(), log, rows, options);
        }
        log.EndWrite();
        if (request.dryRun)
            return PrintWouldWrite(session.serial(), written);
        if (written.skipped) {
            console::Out(ReaderCli::tr("%1: skipped: unchanged").arg(session.serial()));
            return ExitDone;
        }
        return SayTableWritten(session, written, table.entryCount(), request.verify);
    } catch (const CliFailure &failure) {
        console::Err(QStringLiteral("reader-cli: ") + failure.message);
        return failure.code;
    }
}

QString DifferenceKind(CardDifference::Kind kind)
{
    switch (kind) {
    case CardDifference::Kind::OnlyInGrid:
        return ReaderCli::tr("only in file");
    case CardDifference::Kind::OnlyInReader:
        return ReaderCli::tr("only in reader");
    case CardDifference::Kind::OutputsDiffer:
        return ReaderCli::tr("outputs differ");
    }
    return QString();
}

// The keys of an entry depend on its kind: a card only in the reader has no "fileOutputs",
// "surname" or "line", a card only in the file has no "readerOutputs", and one whose outputs
// differ has them all.
QJsonArray DifferencesAsJson(const QList<CardDifference> &differences)
{
    QJsonArray list;
    for (const CardDifference &d : differences) {
        // The number goes as text, as in FormatCardJson, because a large one would be rounded as a
        // JSON number.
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
        console::OutBytes(console::JsonText(QJsonDocument(result)));
        return;
    }
    for (const CardDifference &d : comparison.all()) {
        QString line = QStringLiteral("%1  %2").arg(DifferenceKind(d.kind), -14).arg(d.number);
        if (d.kind != CardDifference::Kind::OnlyInReader)
            line += ReaderCli::tr("  file %1").arg(d.gridOutputs);
        if (d.kind != CardDifference::Kind::OnlyInGrid)
            line += ReaderCli::tr("  reader %1").arg(d.readerOutputs);
        if (!d.surname.isEmpty())
            line += QStringLiteral("  ") + d.surname;
        console::Out(line);
    }
    const int matching = int(comparison.matching);
    console::Out((matching == 1
                      ? ReaderCli::tr("%n card matches, %1 only in file, %2 only in reader, %3 with other outputs", nullptr,
                                      matching)
                      : ReaderCli::tr("%n cards match, %1 only in file, %2 only in reader, %3 with other outputs", nullptr,
                                      matching))
                     .arg(comparison.onlyInGrid.size())
                     .arg(comparison.onlyInReader.size())
                     .arg(comparison.outputsDiffer.size()));
}

QString NothingWritten()
{
    return ReaderCli::tr("nothing was written to them");
}

// cards write --strict: a table that holds a card number in more than one
// entry is refused whole, before any reader is touched, each entry named.
// Without it repeated numbers stay warnings of the write. (A table with the
// card 0 or more than a reader takes ReadCardFile refuses already, always.)
void RefuseUnlessStrictlyClean(const QList<CardRow> &rows, const QString &file, const CliRequest &request)
{
    if (!request.strict)
        return;
    const QStringList problems = StrictFindings(rows);
    if (!problems.isEmpty())
        throw CliFailure{ExitUsage, ReaderCli::tr("%1: --strict: nothing was written:\n%2")
                                        .arg(ShownCardFile(file), problems.join(QLatin1Char('\n')))};
}

// The readers whose serial can name their file; the others are named, and
// the status becomes bad usage.
QList<AttachedReader> FileNamedReaders(const QList<AttachedReader> &readers, int &status)
{
    QList<AttachedReader> named;
    for (const AttachedReader &reader : readers) {
        if (FitsFileName(reader.serial)) {
            named << reader;
            continue;
        }
        console::Err(ReaderCli::tr("reader-cli: the serial \"%1\" cannot name a file; that reader was left alone")
                         .arg(QString::fromLatin1(reader.serial.toPercentEncoding(" "))));
        status = std::max(status, int(ExitUsage));
    }
    return named;
}

// A reader's table, or the status of a read that did not bring it whole.
struct ReadTable
{
    QList<CardRow> rows;
    int status = ExitDone;
};

ReadTable ReadFromReader(const ReaderBridge &bridge, const AttachedReader &reader, const CliRequest &request)
{
    OpenReader session(bridge, reader, request.reader);
    CliLog log(session.serial(), request.verbose);
    cards::CardTableModel table;
    if (const std::optional<cards::ReaderTable> read = jobs::ReadTable(session.link(), log))
        cards::ApplyReaderTable(table, *read, log);
    // A table that came short or not at all is not passed on as if whole.
    if (log.HadErrors()) {
        console::Err(ReaderCli::tr("%1: the card table was not read").arg(session.serial()));
        return {{}, session.FailureStatus()};
    }
    return {cards::EntryRows(table), ExitDone};
}

// The card files of a folder by the serial they are named for: SERIAL.<the
// extension of a format>.
QMap<QByteArray, QStringList> CardFilesBySerial(const QDir &folder)
{
    QMap<QByteArray, QStringList> files;
    // Sorting by name lists several files of one serial in a steady order in messages.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &entry : entries) {
        for (const CardFormat &format : CardFormats()) {
            const QString suffix = QLatin1Char('.') + format.extension;
            // The ending is compared with case, and something must stand before it. "0042.txt" and
            // "0042.csv" both go under the serial "0042", which WriteFromFolder then finds to be
            // too many.
            if (entry.fileName().endsWith(suffix) && entry.fileName().size() > suffix.size()) {
                files[entry.fileName().chopped(suffix.size()).toLatin1()] << entry.filePath();
                break;
            }
        }
    }
    return files;
}

// cards write --from DIR: each reader its own file, found by its serial.
// Every file is read first: one that cannot be used stops the command before
// any reader is touched.
int WriteFromFolder(const CliRequest &request)
{
    const QDir folder(request.from);
    if (!folder.exists())
        throw CliFailure{ExitUsage, ReaderCli::tr("no folder %1").arg(request.from)};
    QMap<QByteArray, QStringList> files = CardFilesBySerial(folder);
    const ReaderBridge &bridge = LoadBridge();
    int status = ExitDone;
    const QList<AttachedReader> readers = UsableReaders(ChosenReaders(bridge, request.reader, request.all), status, NothingWritten());

    QList<AttachedReader> targets;
    QHash<QByteArray, QList<CardRow>> tables;
    for (const AttachedReader &reader : readers) {
        const QStringList own = files.take(reader.serial);
        if (own.size() != 1) {
            console::Err(own.isEmpty()
                             ? ReaderCli::tr("reader-cli: %1: no card file for it in %2; it was skipped")
                                   .arg(SerialText(reader), request.from)
                             : ReaderCli::tr("reader-cli: %1: %2 are all its files; it was skipped")
                                   .arg(SerialText(reader), own.join(QStringLiteral(", "))));
            status = std::max(status, int(ExitUsage));
            continue;
        }
        targets << reader;
        const QList<CardRow> rows = ReadCardFile(own.first());
        RefuseUnlessStrictlyClean(rows, own.first(), request);
        tables.insert(reader.serial, rows);
    }
    if (request.all) {
        for (const QStringList &orphans : std::as_const(files)) {
            for (const QString &file : orphans)
                console::Err(ReaderCli::tr("reader-cli: %1: no reader with that serial is attached").arg(file));
        }
    }
    return std::max(status, RunForEachReader(targets, [&](const AttachedReader &reader) {
        return WriteToReader(bridge, reader, tables.value(reader.serial), request);
    }));
}

} // namespace

int RunCardsRead(const CliRequest &request)
{
    const CardFormat &format = *FindCardFormat(request.format);
    const ReaderBridge &bridge = LoadBridge();
    if (!request.all) {
        const ReadTable read = ReadFromReader(bridge, PickReader(bridge, request.reader), request);
        if (read.status == ExitDone)
            WriteOutput(request.output, format.format(read.rows));
        return read.status;
    }

    // One file per reader, named by its serial, each replaced whole or not at all.
    const QList<AttachedReader> attached = AttachedReaders(bridge);
    if (attached.isEmpty())
        throw CliFailure{ExitNoReader, NoReaderText(bridge, ReaderCli::tr("no reader found"))};
    const QDir folder(request.output);
    if (!folder.exists() && !QDir().mkpath(request.output))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot make the folder %1").arg(request.output)};
    int status = ExitDone;
    const QList<AttachedReader> readers =
        FileNamedReaders(UsableReaders(attached, status, ReaderCli::tr("nothing was read from them")), status);
    return std::max(status, RunForEachReader(readers, [&](const AttachedReader &reader) {
        const ReadTable read = ReadFromReader(bridge, reader, request);
        if (read.status != ExitDone)
            return read.status;
        const QString path = folder.filePath(SerialText(reader) + QLatin1Char('.') + format.extension);
        WriteOutput(path, format.format(read.rows));
        const int count = int(read.rows.size());
        console::Out((count == 1 ? ReaderCli::tr("%1: read %n card into %2", nullptr, count)
                                 : ReaderCli::tr("%1: read %n cards into %2", nullptr, count))
                         .arg(SerialText(reader), path));
        return int(ExitDone);
    }));
}

int RunCardsWrite(const CliRequest &request)
{
    if (!request.from.isEmpty())
        return WriteFromFolder(request);
    // The file first: a file that cannot be used stops before any reader is touched.
    const QList<CardRow> rows = ReadCardFile(request.file);
    RefuseUnlessStrictlyClean(rows, request.file, request);
    const ReaderBridge &bridge = LoadBridge();
    int status = ExitDone;
    const QList<AttachedReader> targets = UsableReaders(ChosenReaders(bridge, request.reader, request.all), status, NothingWritten());
    // A signal stops every reader's write at once; each then gives its
    // status, 128 + the signal, which is the gravest.
    return std::max(status, RunForEachReader(targets, [&](const AttachedReader &reader) {
        return WriteToReader(bridge, reader, rows, request);
    }));
}

int RunCardsCompare(const CliRequest &request)
{
    const QList<CardRow> rows = ReadCardFile(request.file);
    const ReaderBridge &bridge = LoadBridge();
    OpenReader session(bridge, PickReader(bridge, request.reader), request.reader);
    CliLog log(session.serial(), request.verbose);
    const std::optional<cards::CardTableComparison> comparison = jobs::CompareTable(session.link(), log, rows);
    if (!comparison) {
        console::Err(ReaderCli::tr("%1: the card table was not read").arg(session.serial()));
        return session.FailureStatus();
    }
    PrintComparison(*comparison, request.json);
    return comparison->same() ? ExitDone : ExitRefused;
}

} // namespace cli
