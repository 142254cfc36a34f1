/*
 * Groups grid rows and reader records under their numeric card number, then settles each number on
 * its own in three passes: equal outputs cancel out, leftovers on both sides are paired as
 * differing, and what one side still has over is reported as held by that side alone. Positions
 * travel with the outputs, so a caller can get from a difference back to the row or record. The
 * summary and kind texts put the result into words for the user.
 */
#include "cards/cardcomparison.h"

#include "cards/outputscode.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>

namespace cards {

namespace {

struct Occurrence
{
    QString outputs;
    int position = 0;  // grid row or reader index
};

struct Sides
{
    QList<Occurrence> grid;
    QList<Occurrence> reader;
};

} // namespace

CardTableComparison CompareCardTables(const QList<CardRow> &gridEntries, const QList<CardRecord> &readerRecords)
{
    // Ordered by number, so that every list comes out ascending.
    QMap<CardNumber, Sides> cards;
    for (int row = 0; row < gridEntries.size(); ++row) {
        const CardRow &entry = gridEntries[row];
        // The first use of a number creates its entry with both lists empty, so a card known to
        // one side still gets an entry and its other list stays empty.
        cards[TextToCardNumber(entry[ColumnCardNumber])].grid.append(
            {NormaliseOutputsCode(entry[ColumnOutputs], AnyFourDigitCeiling), row});
    }
    for (int index = 0; index < readerRecords.size(); ++index) {
        const CardRecord &record = readerRecords[index];
        cards[record.CardNumber].reader.append({UnpackOutputsCode(record.PackedOutputs), index});
    }

    CardTableComparison comparison;
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        const CardNumber number = it.key();
        QList<Occurrence> grid = it->grid;
        QList<Occurrence> reader = it->reader;
        // Occurrences with equal outputs cancel out first.
        for (qsizetype g = 0; g < grid.size();) {
            // With 0001, 0002 in the grid and 0002, 0003 in the reader, 0002 cancels against 0002
            // first; pairing by position at once would report two differences instead of one.
            const auto same = std::find_if(reader.begin(), reader.end(),
                                           [&](const Occurrence &r) { return r.outputs == grid[g].outputs; });
            if (same == reader.end()) {
                ++g;
                continue;
            }
            reader.erase(same);
            // The next occurrence slides into index g, so g stays put after a removal.
            grid.removeAt(g);
            ++comparison.matching;
        }
        // Three left in the grid and one in the reader give one pair with differing outputs and
        // two entries for the grid alone; at most one of the two loops below runs.
        const qsizetype paired = std::min(grid.size(), reader.size());
        for (qsizetype i = 0; i < paired; ++i) {
            const int row = grid[i].position;
            comparison.outputsDiffer.append({CardDifference::Kind::OutputsDiffer, number, grid[i].outputs,
                                             reader[i].outputs, gridEntries[row][ColumnSurname], row,
                                             reader[i].position});
        }
        for (qsizetype i = paired; i < grid.size(); ++i) {
            const int row = grid[i].position;
            comparison.onlyInGrid.append({CardDifference::Kind::OnlyInGrid, number, grid[i].outputs, QString(),
                                          gridEntries[row][ColumnSurname], row, -1});
        }
        for (qsizetype i = paired; i < reader.size(); ++i) {
            comparison.onlyInReader.append({CardDifference::Kind::OnlyInReader, number, QString(),
                                            reader[i].outputs, QString(), -1, reader[i].position});
        }
    }
    return comparison;
}

QString CardTableComparisonSummary(const CardTableComparison &comparison)
{
    // Two empty tables count as the same too, with 0 cards.
    if (comparison.same()) {
        return QCoreApplication::translate("CardComparison", "Сравнение со считывателем: таблицы совпадают (карт - %1)")
            .arg(comparison.matching);
    }
    return QCoreApplication::translate("CardComparison", "Сравнение со считывателем: только в таблице - %1, только в считывателе - %2, "
                          "выходы различаются - %3, совпадают - %4")
        .arg(comparison.onlyInGrid.size())
        .arg(comparison.onlyInReader.size())
        .arg(comparison.outputsDiffer.size())
        .arg(comparison.matching);
}

QString CardDifferenceKindText(CardDifference::Kind kind)
{
    switch (kind) {
    case CardDifference::Kind::OnlyInGrid:
        return QCoreApplication::translate("CardComparison", "Только в таблице");
    case CardDifference::Kind::OnlyInReader:
        return QCoreApplication::translate("CardComparison", "Только в считывателе");
    case CardDifference::Kind::OutputsDiffer:
        return QCoreApplication::translate("CardComparison", "Выходы различаются");
    }
    return QString();
}

} // namespace cards
