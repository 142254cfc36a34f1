// cards diff A B: two card tables compared card by card, each a card file of
// any of our formats or a reader's table (reader:SERIAL). The comparison is
// the one the window's "compare with the reader" shows (CompareCardTables):
// A stands where the grid stands, B where the reader does.
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cards/cardcomparison.h"
#include "cards/cardfingerprint.h"
#include "cards/outputscode.h"
#include "cli/cardfiles.h"
#include "cli/clifailure.h"
#include "cli/clilog.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "reader/readerjobs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

// The match is case-sensitive and only at the start of the operand, so "Reader:12" is taken for a
// file name.
const QString ReaderPrefix = QStringLiteral("reader:");

// One side of the diff: its entries as rows and as the records a reader
// holds of them.
struct DiffSide
{
    // Both lists hold the same cards in the same order; side A is compared through its rows, side
    // B through its records, and the fingerprints use the records of both.
    QList<cards::CardRow> rows;
    QList<cards::CardRecord> records;
};

// Fills whichever list the source lacks: a file gives rows and its records are derived, a reader
// gives records and its rows are derived. Failures on the reader path leave as CliFailure, so a
// caller never gets half a side.
DiffSide ReadSide(const QString &operand)
{
    DiffSide side;
    if (!operand.startsWith(ReaderPrefix)) {
        side.rows = ReadCardFile(operand);
        for (const cards::CardRow &row : std::as_const(side.rows))
            side.records << cards::CardRecordOfRow(row);
        return side;
    }
    const QString serial = operand.mid(ReaderPrefix.size());
    // Elsewhere an empty serial means the only reader attached; here a bare "reader:" is refused
    // before the bridge is loaded.
    if (serial.isEmpty())
        throw CliFailure{ExitUsage, ReaderCli::tr("%1 needs a serial number after reader:").arg(operand)};
    const ReaderBridge &bridge = LoadBridge();
    // The session is local to this call, so with two reader operands the first session object is
    // gone before the second is made.
    OpenReader session(bridge, PickReader(bridge, serial), serial);
    CliLog log(session.serial(), false);
    const std::optional<cards::ReaderTable> table = jobs::ReadTable(session.link(), log);
    // A table that came back while errors were logged counts as unread too; comparing it could
    // report cards as removed that the reader still holds.
    if (!table || log.HadErrors())
        throw CliFailure{session.FailureStatus(), ReaderCli::tr("%1: the card table was not read").arg(session.serial())};
    side.records = table->records;
    // Only these three columns are filled, as a record supplies nothing else here; the ordinal
    // comes from the zero-based position in the table.
    for (qsizetype i = 0; i < side.records.size(); ++i) {
        cards::CardRow row;
        row[cards::ColumnOrdinal] = cards::OrdinalText(int(i));
        row[cards::ColumnOutputs] = cards::UnpackOutputsCode(side.records[i].PackedOutputs);
        row[cards::ColumnCardNumber] = cards::CardNumberText(side.records[i].CardNumber);
        side.rows << row;
    }
    return side;
}

// For cards found in one table only: inA picks the side whose outputs are listed, and must match
// the list passed in.
QJsonArray CardsAsJson(const QList<cards::CardDifference> &differences, bool inA)
{
    QJsonArray list;
    for (const cards::CardDifference &d : differences)
        list.append(QJsonObject{{"number", cards::CardNumberText(d.number)},
                                {"outputs", inA ? d.gridOutputs : d.readerOutputs}});
    return list;
}

} // namespace

// The exit status carries the answer in both output forms: ExitDone for equal tables, ExitRefused
// for any difference.
int RunCardsDiff(const CliRequest &request)
{
    // Both sides first: nothing is printed of a diff that cannot be made.
    const DiffSide a = ReadSide(request.file);
    const DiffSide b = ReadSide(request.otherFile);
    // The order of arguments sets the direction: a card only in B lands in onlyInReader and shows
    // as added. Swapped, added and removed would trade places.
    const cards::CardTableComparison diff = cards::CompareCardTables(a.rows, b.records);
    const QString fingerprintA = cards::TableFingerprint(a.records);
    const QString fingerprintB = cards::TableFingerprint(b.records);

    if (request.json) {
        QJsonArray changed;
        for (const cards::CardDifference &d : diff.outputsDiffer)
            changed.append(QJsonObject{{"number", cards::CardNumberText(d.number)},
                                       {"from", d.gridOutputs},
                                       {"to", d.readerOutputs}});
        const QJsonObject result{{"same", diff.same()},
                                 {"matching", diff.matching},
                                 {"fingerprintA", fingerprintA},
                                 {"fingerprintB", fingerprintB},
                                 {"added", CardsAsJson(diff.onlyInReader, false)},
                                 {"removed", CardsAsJson(diff.onlyInGrid, true)},
                                 {"outputsDiffer", changed}};
        // The indented JSON already ends in a line feed, so it goes out as bytes; Out would append
        // a second one.
        console::OutBytes(console::JsonText(QJsonDocument(result)));
        return diff.same() ? ExitDone : ExitRefused;
    }
    // In card-number order within each kind: added, removed, other outputs.
    for (const cards::CardDifference &d : diff.onlyInReader)
        console::Out(QStringLiteral("+ %1  %2").arg(cards::CardNumberText(d.number), d.readerOutputs));
    for (const cards::CardDifference &d : diff.onlyInGrid)
        console::Out(QStringLiteral("- %1  %2").arg(cards::CardNumberText(d.number), d.gridOutputs));
    for (const cards::CardDifference &d : diff.outputsDiffer)
        console::Out(QStringLiteral("~ %1  %2 -> %3").arg(cards::CardNumberText(d.number), d.gridOutputs, d.readerOutputs));
    const int matching = diff.matching;
    // tr replaces %n with the matching count first, then the arg calls fill %1 to %3 in order: 1
    // matching, 2 added, 0 removed and 3 changed give "1 card the same, 2 added, 0 removed, 3 with
    // other outputs".
    console::Out((matching == 1 ? ReaderCli::tr("%n card the same, %1 added, %2 removed, %3 with other outputs", nullptr,
                                                matching)
                                : ReaderCli::tr("%n cards the same, %1 added, %2 removed, %3 with other outputs", nullptr,
                                                matching))
                     .arg(diff.onlyInReader.size())
                     .arg(diff.onlyInGrid.size())
                     .arg(diff.outputsDiffer.size()));
    console::Out(ReaderCli::tr("fingerprints %1 %2").arg(fingerprintA, fingerprintB));
    return diff.same() ? ExitDone : ExitRefused;
}

} // namespace cli
