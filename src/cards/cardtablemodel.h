// The card table: the cell texts of the card grid and its editing rules.
//
// The grid has four columns and no header row. Rows 0 to rowCount() - 2 are
// the entries, in the operator's order; the last row is the entry row, where a
// new card is typed or copied in. The entry row is not part of the table: no
// transfer or file includes it and it cannot be deleted. The model always has
// at least one row (the entry row) and at most MaxCards + 1. A row that the
// grid grows by starts with four empty cells, and a cell below the last row
// reads as the empty text.
//
// The operations return what the window needs to report; the model logs
// nothing. Single cells emit dataChanged, row changes emit the row insert and
// remove signals, and the bulk operations (clear, load, fill from a transfer)
// emit one reset or one insert, so that a view stays in step cheaply.
#ifndef CARDS_CARDTABLEMODEL_H
#define CARDS_CARDTABLEMODEL_H

#include "cards/cardimage.h"
#include "cards/cardtext.h"
#include "cards/outputscode.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <array>

namespace cards {

// Columns of the card grid.
constexpr int ColumnOrdinal = 0;     // "%3u" of row index + 1; empty in the entry row
constexpr int ColumnSurname = 1;     // free text, never sent to the reader
constexpr int ColumnOutputs = 2;     // an OutputsCode, normally four digits
constexpr int ColumnCardNumber = 3;  // a card number in plain decimal
constexpr int CardColumnCount = 4;

// The grid's row limit: MaxCards entries and the entry row.
constexpr int MaxTableRows = MaxCards + 1;

// The four cell texts of one row, indexed by the column constants.
using CardRow = std::array<QString, CardColumnCount>;

// What the Enter key did.
enum class EnterOutcome {
    Ignored,    // no current row: nothing changed
    MovedDown,  // the current row was an entry: the current row moves down one
    Committed,  // the entry row became an entry; a new entry row was added below
    TableFull,  // the entry row was not committed: the table holds MaxCards
                // entries; its card number cell was emptied. The caller logs
                // "Число карт больше 250" in red (TableFullText()).
};

struct EnterResult
{
    EnterOutcome outcome = EnterOutcome::Ignored;
    int currentRow = -1;  // the row to make current
};

// The red line for a table that cannot take another entry.
QString TableFullText();

class CardTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CardTableModel(QObject *parent = nullptr);

    // QAbstractTableModel: DisplayRole and EditRole give and take the cell text.
    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Cell access. A cell outside the grid reads as the empty text; setting
    // it does nothing.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    CardRow row(int row) const;

    // The row count, kept within 1 and MaxTableRows. Growing adds empty rows;
    // shrinking drops the last rows and their texts.
    int rowCount() const { return int(m_rows.size()); }
    void setRowCount(int count);

    // Entries, the rows above the entry row, and the entry row's index.
    int entryCount() const { return rowCount() - 1; }
    int entryRow() const { return rowCount() - 1; }

    // Every cell emptied, one row left: a lone, empty entry row.
    void ClearCardTable();

    // Whether the entries changed (a cell of an entry, a row added, removed
    // or the table replaced) since the last setModified(false), which the
    // write to the reader, the read from it, a file load and a file save call.
    // Text typed into the entry row alone is no change of the entries.
    // The reader keeps no surnames: a surname changed since the last file
    // load or save keeps the table modified after a write to the reader.
    bool isModified() const { return m_modified || m_surnamesModified; }
    void setModified(bool modified) { m_modified = m_surnamesModified = modified; }
    // After the table was written to the reader: the entries are kept there,
    // the surnames are not.
    void MarkWrittenToReader() { m_modified = false; }

    // Replaces the whole table by the given rows, in order, with one reset:
    // the same as ClearCardTable followed by writing each row. Rows beyond
    // MaxTableRows are dropped. An empty entry row follows the rows when
    // there is room; with MaxTableRows rows the last one is the entry row.
    void LoadRows(const QList<CardRow> &rows);

    // The Enter key in the grid (keyFamily), with the current cell at row,
    // column. In the outputs column the row's code is first normalised with
    // the ceiling 2222. On an entry the current row moves down. On the entry
    // row: refused when the table is full (its card number emptied), else it
    // is committed: outputs "0000" when empty, its ordinal set, a new entry
    // row added, the current row moving onto it. The card number is not
    // examined. The key itself is left to the view.
    EnterResult EnterKey(int row, int column);

    // Deletes the entry at row: the rows below move up, the entries keep the
    // ordinals 1, 2, 3, ..., and the entry row keeps what was typed into it,
    // with an empty ordinal. Returns false, changing nothing, for the entry
    // row or a row outside the grid.
    bool DeleteSelectedRow(int row);

    // The item indexes of the four output boxes for the row (FamilyClick):
    // element 0 for cbOut1 (the last digit of the outputs cell read as an
    // unsigned 32-bit number) to element 3 for cbOut4 (the fourth digit from
    // the right); a digit above 2 gives 0, an outputs cell that is not a
    // number gives four 0.
    std::array<int, OutputCount> OutputBoxIndexes(int row) const;

    // Output n's box (1 to 4) chose itemIndex (-1 when none, then "0"): the
    // row's outputs cell becomes its code normalised with the ceiling 9999,
    // with the character of output n replaced by that action.
    void SetOutputAction(int row, int output, int itemIndex);

    // The first row, the entry row included, whose card number cell names
    // the number; -1 when none does. The caller reports and moves to it.
    int FindCardInTable(CardNumber number) const;

    // The new-card copy of one number text: fills the entry row (number text
    // unchanged, outputs "0000", ordinal of the new entry; the surname as
    // typed) and adds a new entry row. Returns false, changing nothing, when
    // the table already holds MaxCards entries (the caller logs TableFullText()).
    bool AppendCapturedCard(const QString &numberText);

    // Builds records 0 to n - 1 of the image from the n entries (card number
    // from column 3, 0 when not a number; outputs packed from column 2
    // normalised with the ceiling 9999) and returns n.
    int BuildCardImage(CardImage &image) const;

    // Shows the first n records of the image (n kept within 0 and MaxCards)
    // in rows 0 to n - 1: number, unpacked outputs and ordinal; surnames
    // untouched. The grid grows to n + 1 rows when it has fewer.
    void FillFromCardImage(const CardImage &image, int n);

private:
    void emitCellChanged(int row, int column);

    QList<CardRow> m_rows;
    bool m_modified = false;
    bool m_surnamesModified = false;
};

} // namespace cards

#endif
