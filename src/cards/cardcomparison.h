// The card table on the PC against the reader's: which cards only one side
// holds, and which cards both hold with different outputs.
//
// Cards are matched by their card numbers as the reader sees them, the
// 64-bit values: "0042" in the grid and 42 in the reader are one card, and a
// number text that does not read as a number is the card 0, as a write would
// send it. Outputs compare as codes: the grid's normalised as a write sends
// it, the reader's unpacked as a read shows it. A number that stands more
// than once on a side is matched occurrence by occurrence, equal outputs
// first.
//
// How to call it:
//   const std::optional<QList<CardRecord>> reader = transfer.ReadReaderTable();
//   if (reader) {
//       const CardTableComparison diff = CompareCardTables(EntryRows(table), *reader);
//       log.ColorLog(CardTableComparisonSummary(diff), LogColour::Black);
//   }
#ifndef CARDS_CARDCOMPARISON_H
#define CARDS_CARDCOMPARISON_H

#include "cards/cardrecord.h"
#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"

#include <QList>
#include <QString>

namespace cards {

struct CardDifference
{
    enum class Kind {
        OnlyInGrid,     // gridOutputs, surname and gridRow are set
        OnlyInReader,   // readerOutputs and readerIndex are set
        OutputsDiffer,  // all are set
    };

    Kind kind = Kind::OnlyInGrid;
    CardNumber number = 0;
    QString gridOutputs;    // empty when the grid does not hold the card
    QString readerOutputs;  // empty when the reader does not hold it
    QString surname;        // the grid's; empty when the grid does not hold it
    int gridRow = -1;       // row index in the grid, from 0
    int readerIndex = -1;   // position in the reader's table, from 0

    friend bool operator==(const CardDifference &, const CardDifference &) = default;
};

struct CardTableComparison
{
    // Each list ascending by card number.
    QList<CardDifference> onlyInGrid;
    QList<CardDifference> onlyInReader;
    QList<CardDifference> outputsDiffer;
    int matching = 0;  // cards both sides hold with the same outputs

    bool same() const { return onlyInGrid.isEmpty() && onlyInReader.isEmpty() && outputsDiffer.isEmpty(); }
    // The three lists one after the other.
    QList<CardDifference> all() const { return onlyInGrid + onlyInReader + outputsDiffer; }
};

CardTableComparison CompareCardTables(const QList<CardRow> &gridEntries, const QList<CardRecord> &readerRecords);

// The one log line that sums a comparison up.
QString CardTableComparisonSummary(const CardTableComparison &comparison);

// How each kind of difference is named to the user.
QString CardDifferenceKindText(CardDifference::Kind kind);

} // namespace cards

#endif
