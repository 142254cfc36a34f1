// The records of a sheet (a CSV file's, or a workbook's first sheet once it is
// unpacked) as card table rows: the rules both formats share.
//
// Columns are found by their header names in any order, without regard to
// case or surrounding blanks; unknown columns are ignored, a missing surname
// column gives empty surnames and a missing outputs column "0000"; the card
// number column is required. Blank records are skipped. A record whose card
// number does not read as a number, or is 0, or whose quotes are not closed,
// is refused with its line number; outputs are normalised as the Enter key
// does (a code the text did not say is reported). At most MaxCards records
// are taken; the rest are counted.
//
// A spreadsheet keeps 15 significant digits of a number. A file that passed
// through one may hold card numbers it rounded (16 or more digits, taken
// with a warning to check them) or wrote in exponent form ("1.23E+19",
// refused: its digits are gone). Card numbers that stand in more than one
// record are reported with their lines.
//
// A text that a spreadsheet would run as a formula (one starting with "=",
// "+", "-", "@", a tab or CR; for a card number, one that does not read as a
// number) is written with a leading "'", which the read of a text cell takes
// off again, so a table comes back as it went.
//
// How to call it:
//   ParsedCardCsv parsed = ParseCardSheet(records);  // never fails, never throws
//   if (parsed.ok) table.LoadRows(parsed.rows);
#ifndef FILES_CARDSHEET_H
#define FILES_CARDSHEET_H

#include "cards/cardtablemodel.h"
#include "files/textencoding.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace cards {

// The header names of the three columns, as written.
QString CsvSurnameHeader();
QString CsvOutputsHeader();
QString CsvCardNumberHeader();

// A record of the file that was refused or changed, by the line it starts on
// (the header being line 1).
struct CardCsvNote
{
    int line = 0;
    QString text;  // the whole log line

    friend bool operator==(const CardCsvNote &, const CardCsvNote &) = default;
};

struct ParsedCardCsv
{
    bool ok = false;
    QString errorText;           // when !ok: why the file gives no table
    QList<CardRow> rows;         // the entries, ordinals set; at most MaxCards
    QList<int> lines;            // the line of each entry
    QList<CardCsvNote> refused;  // records not taken
    QList<CardCsvNote> changed;  // records taken with their outputs replaced
    QList<CardCsvNote> warned;   // records taken whose card number needs a look
    int firstLineOverLimit = 0;  // the first record beyond MaxCards; 0 when none
    int recordsOverLimit = 0;
    QChar separator;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Records not taken, the ones beyond MaxCards included.
int RefusedRecordCount(const ParsedCardCsv &parsed);

// One field of a sheet's record, as the file keeps it.
enum class SheetCellKind {
    Text,       // text that a spreadsheet may have rewritten on its way (CSV)
    ExactText,  // a workbook's text cell, kept as typed
    Number,     // a workbook's number cell: its stored value ("1.2345E+19")
};

struct SheetCell
{
    QString text;
    SheetCellKind kind = SheetCellKind::Text;
};

// A record of a sheet: line is the row the user sees (the header being the
// first), cells by column from 0; a cell missing in a column is empty.
struct SheetRecord
{
    int line = 0;
    QList<SheetCell> cells;
    bool unclosedQuote = false;
};

// The cards of a sheet whose first record with any text is the header,
// read by the rules above. A number cell in the card number column is taken
// only when it holds a whole number below 2^53, a value a spreadsheet keeps
// exactly (with a warning from 16 digits on); any other number is refused,
// naming the column's number format as the cause.
ParsedCardCsv ParseCardSheet(const QList<SheetRecord> &records);

// The red log line for the records beyond MaxCards.
QString CsvOverLimitText(const ParsedCardCsv &parsed);

// The text with the leading "'" that keeps a spreadsheet from running it as
// a formula, where it needs one; a card number that reads as one ("-1") goes
// as it is.
QString FormulaGuarded(const QString &text, bool cardNumber);

// For a reader of sheets that come as a stream of records (a CSV file):
// where each known column stands in a header, the first field of its name...
struct SheetLayout
{
    int surname = -1;
    int outputs = -1;
    int cardNumber = -1;

    int known() const { return (surname >= 0) + (outputs >= 0) + (cardNumber >= 0); }
};
SheetLayout SheetLayoutOf(const QList<SheetCell> &header);

// ...and the records after the header into parsed, until next gives none.
using NextSheetRecord = std::function<std::optional<SheetRecord>()>;
void TakeSheetRecords(const SheetLayout &layout, const NextSheetRecord &next, ParsedCardCsv &parsed);

} // namespace cards

#endif
