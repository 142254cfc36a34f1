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
#include <optional>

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

// The record a write sends for an entry: card number from column 3, 0 when
// not a number; outputs packed from column 2 normalised with the ceiling 9999.
CardRecord CardRecordOfRow(const CardRow &row);

// What of the table would be lost if it went now.
enum class UnkeptPart {
    None,     // nothing: the entries are in a file, or the reader holds them and they have no surnames
    Surnames, // surnames: the card numbers and outputs are kept (in the reader or a file), the surnames in no file
    Cards,    // card numbers or outputs that neither the reader nor a file holds
};

// What a write of the card table to the reader came to.
enum class ReaderWriteOutcome {
    Acknowledged, // the reader acknowledged every block: it holds the rows sent
    Unchanged,    // the reader stored nothing: it holds what it held before
    Unknown,      // the reader may hold the rows sent, its old table or neither
};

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

    // What of the entries is kept where. A card list file keeps the whole
    // table; the reader keeps card numbers and outputs, never surnames. The
    // model follows no edits: it holds what each place was last told to
    // hold (the entries of the last file load or save, and the card numbers
    // and outputs the reader last acknowledged or sent) and compares the
    // entries with them when asked, so that an edit undone is no change and
    // an edit made while a write runs is one. Text typed into the entry row
    // alone is no entry. An empty table has nothing to lose.
    UnkeptPart Unkept() const;
    bool isModified() const { return Unkept() != UnkeptPart::None; }
    // The entries are those of the file last read or saved, surnames and all.
    bool keptInFile() const;

    // The entries as they stand are in a card list file: just loaded from
    // it or saved to it.
    void MarkSavedToFile();
    // A write to the reader of the entries `sent` (as they were when the
    // write was asked for; the table may have changed since) came to
    // `outcome`.
    void NoteReaderWrite(const QList<CardRow> &sent, ReaderWriteOutcome outcome);
    // The reader's table was read into the entries: the reader holds them.
    void NoteReaderHolds(const QList<CardRow> &rows) { NoteReaderWrite(rows, ReaderWriteOutcome::Acknowledged); }
    // What the reader holds is not known any more (it went away).
    void ForgetReaderTable() { m_readerCards.reset(); }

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

    // Builds records 0 to n - 1 of the image from the n entries
    // (CardRecordOfRow) and returns n.
    int BuildCardImage(CardImage &image) const;

    // Shows the first n records of the image (n kept within 0 and MaxCards)
    // in rows 0 to n - 1: number, unpacked outputs and ordinal; surnames
    // untouched. The grid grows to n + 1 rows when it has fewer.
    void FillFromCardImage(const CardImage &image, int n);

private:
    void emitCellChanged(int row, int column);

    // What a place holds of a row: a file the surname, outputs and card
    // number (the ordinal is renumbered on reading); the reader the same
    // without the surname.
    using KeptRow = std::array<QString, 3>;
    static QList<KeptRow> InFile(const QList<CardRow> &rows);
    static QList<KeptRow> WithoutSurnames(QList<KeptRow> rows);

    QList<CardRow> m_rows;
    // Nothing when no file or no reader is known to hold the table.
    std::optional<QList<KeptRow>> m_fileRows;
    std::optional<QList<KeptRow>> m_readerCards;
};

} // namespace cards

#endif
