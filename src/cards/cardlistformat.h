// The card list file's format, as pure functions on texts and bytes.
//
// One line per entry of the card table, in row order, the entry row never
// included; no header, no byte-order mark. A line is
//   surname ";" outputs ";" card number CR LF
// with the outputs as four decimal digits ("%04d" of a value from 0 to 2222)
// and the texts in Windows-1251, for example (in 1251 bytes)
//   Водитель;0120;1234567\r\n
// There is no quoting: a surname or number holding ";", CR or LF, or a
// character that Windows-1251 cannot hold, is written with that character
// replaced (";" by ",", CR and LF by a blank, any other by "?"), and each
// entry so changed is reported, so that a save never differs silently from
// what a read of it gives back.
//
// Reading takes Windows-1251, or UTF-8 when the data starts with the UTF-8
// byte-order mark or is valid UTF-8 holding non-ASCII text. Lines end with
// CR LF, LF or CR; a last line may lack its end. The surname runs to the
// first ";", the outputs to the second, the card number to the line end (and
// so may hold ";"); missing fields are empty. Texts are kept exactly, blanks
// included. A line of nothing but blanks and tabs is skipped: it is no entry.
// At most MaxTableRows lines fill the table; later lines are dropped.
#ifndef CARDS_CARDLISTFORMAT_H
#define CARDS_CARDLISTFORMAT_H

#include "cards/cardtablemodel.h"
#include "cards/textencoding.h"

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

// One line of the file, its line end included.
struct CardListLine
{
    QByteArray bytes;
    QString replacedCharacters;  // described as in CardListReplacement; empty when none
};

// The outputs value written for an outputs cell: the text as a 32-bit signed
// decimal number (leading blanks and a sign allowed, 0 when it is not one);
// below 0 or above 2222 gives 0. Its digits are not tested one by one, so
// "0019" gives 19.
int CardListOutputsValue(QStringView outputs);

CardListLine FormatCardListLine(QStringView surname, QStringView outputs, QStringView cardNumber);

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
    bool utf8 = false;       // the data was read as UTF-8
};
ParsedCardList ParseCardList(const QByteArray &data);

// The red log line for lines dropped from a file longer than the table.
QString CardListDroppedLinesText(int droppedLines);

} // namespace cards

#endif
