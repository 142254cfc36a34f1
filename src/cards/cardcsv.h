// The card table as a spreadsheet file (CSV), as pure functions on bytes.
//
// Written: UTF-8 with its byte-order mark, ";" between fields (what a
// spreadsheet in a Russian locale expects), CR LF after every record, the
// header "Фамилия;Выходы;Номер карты", then one record per entry in row
// order. A field holding ";", a quote, CR or LF is quoted as RFC 4180 has it
// ("" for a quote inside). The outputs are four digits as in the card list
// file. A text that a spreadsheet would run as a formula (one starting with
// "=", "+", "-", "@", a tab or CR, and not a number) gets a leading "'"; the
// read takes it off again, so a table comes back as it went.
//
// Read: the encoding from the content (UTF-8 with or without the mark,
// UTF-16 with its mark, otherwise Windows-1251), the separator from the
// header (";", "," or tab: the one that finds the columns), quoted fields,
// line breaks CR LF, LF or CR. Columns are found by their header names in any
// order, without regard to case or surrounding blanks; unknown columns are
// ignored, a missing surname column gives empty surnames and a missing outputs
// column "0000"; the card number column is required. Blank records are
// skipped. A record whose card number does not read as a number, or is 0, or
// whose quotes are not closed, is refused with its line number; outputs are
// normalised as the Enter key does (a code the text did not say is reported).
// At most MaxCards records are taken; the rest are counted.
//
// How to call it:
//   QByteArray bytes = FormatCardCsv(EntryRows(table));
//   ParsedCardCsv parsed = ParseCardCsv(bytes);   // never fails, never throws
//   if (parsed.ok) table.LoadRows(parsed.rows);
// cardcsvfile.h does both with a file and logs the outcome.
#ifndef CARDS_CARDCSV_H
#define CARDS_CARDCSV_H

#include "cards/cardtablemodel.h"
#include "cards/textencoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace cards {

// The header names of the three columns, as written.
QString CsvSurnameHeader();
QString CsvOutputsHeader();
QString CsvCardNumberHeader();

QByteArray FormatCardCsv(const QList<CardRow> &entries);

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
    QList<CardCsvNote> refused;  // records not taken
    QList<CardCsvNote> changed;  // records taken with their outputs replaced
    int firstLineOverLimit = 0;  // the first record beyond MaxCards; 0 when none
    int recordsOverLimit = 0;
    QChar separator;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Any bytes give a result; the work is linear in their size.
ParsedCardCsv ParseCardCsv(QByteArrayView data);

// The red log line for the records beyond MaxCards.
QString CsvOverLimitText(const ParsedCardCsv &parsed);

// The separator as it is named to the user.
QString CsvSeparatorName(QChar separator);

} // namespace cards

#endif
