// The card list file's format, as pure functions on texts and bytes.
//
// One line per entry of the card table, in row order, the entry row never
// included; no header. A line is
//   surname ";" outputs ";" card number CR LF
// with the outputs as four decimal digits ("%04d" of a value from 0 to 2222).
// The texts are in Windows-1251 with no byte-order mark, for example (in 1251
// bytes)
//   Водитель;0120;1234567\r\n
// unless Windows-1251 cannot hold some character of the table (a Latin
// letter such as "ü", a sign such as "×") or its Windows-1251 bytes would
// read as UTF-8 or start with a UTF-16 mark: then the whole file is UTF-8
// behind its byte-order mark.
// There is no quoting: a surname or number holding ";", CR or LF, or half of
// a surrogate pair, is written with that character replaced (";" by ",", CR
// and LF by a blank, the other by "?"), and each entry so changed is
// reported, so that a save never differs silently from what a read of it
// gives back.
//
// Reading takes UTF-16 when the data starts with its byte-order mark (either
// byte order), UTF-8 when it starts with the UTF-8 byte-order mark or reads
// as UTF-8 (ReadsAsUtf8), else Windows-1251. Lines end with
// CR LF, LF or CR; a last line may lack its end. The surname runs to the
// first ";", the outputs to the second, the card number to the line end (and
// so may hold ";"); missing fields are empty. Texts are kept exactly, blanks
// included. A line of nothing but blanks and tabs is skipped: it is no entry.
// At most MaxTableRows lines fill the table; later lines are dropped.
#ifndef CARDS_CARDLISTFORMAT_H
#define CARDS_CARDLISTFORMAT_H

#include "cards/cardtablemodel.h"
#include "files/textencoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace cards {

// Characters of one entry that the file could not hold as they were.
struct CardListReplacement
{
    int ordinal = 0;     // the entry's ordinal, which is also its line in the file
    QString characters;  // the replaced characters, described for the user
};

// The red log line for one changed entry.
QString CardListReplacementText(const CardListReplacement &replacement);

// The outputs value written for an outputs cell: the text as a 32-bit signed
// decimal number (leading blanks and a sign allowed, 0 when it is not one);
// below 0 or above 2222 gives 0. Its digits are not tested one by one, so
// "0019" gives 19.
int CardListOutputsValue(QStringView outputs);
// That value as it is written in every card file: four decimal digits.
QString CardListOutputsText(QStringView outputs);

// The whole file for the given entries (rows of the table without the entry
// row), with a note for every entry whose texts had to be changed.
struct CardListBytes
{
    QByteArray bytes;
    QList<CardListReplacement> replacements;
};
CardListBytes FormatCardList(const QList<CardRow> &entries);

// The rows a file's bytes give, ready for CardTableModel::LoadRows: row i
// holds the fields of line i and the ordinal of row i.
struct ParsedCardList
{
    QList<CardRow> rows;     // at most MaxTableRows
    int droppedLines = 0;    // lines after the MaxTableRows-th, not read
    int skippedBlankLines = 0;  // lines of nothing but blanks, read as no entry
    TextEncoding encoding = TextEncoding::Windows1251;  // what the data was read as
};
ParsedCardList ParseCardList(const QByteArray &data);

// The red log line for lines dropped from a file longer than the table.
QString CardListDroppedLinesText(int droppedLines);

// An entry whose outputs text reaches the reader as another code: "9999",
// "abc", "-1" and "21010" go as 0000, "2108" as 2100. The text stays in the
// table as the file has it.
struct CardListOutputsChange
{
    int ordinal = 0;  // the entry's ordinal in the table
    QString text;     // as the file has it
    QString code;     // what the reader gets

    friend bool operator==(const CardListOutputsChange &, const CardListOutputsChange &) = default;
};

// The changes among the entries of rows (the entry row of a full table left
// out); an empty outputs text, which means no actions, is none.
QList<CardListOutputsChange> CardListOutputsChanges(const QList<CardRow> &rows);

// One red log line naming every changed entry; empty when there is none.
QString CardListOutputsChangesText(const QList<CardListOutputsChange> &changes);

} // namespace cards

#endif
