// The card table as a spreadsheet file (CSV), as pure functions on bytes.
//
// Written: UTF-8 with its byte-order mark, ";" between fields (what a
// spreadsheet in a Russian locale expects), CR LF after every record, the
// header "Фамилия;Выходы;Номер карты", then one record per entry in row
// order. A field holding ";", a quote, CR or LF is quoted as RFC 4180 has it
// ("" for a quote inside). The outputs are four digits as in the card list
// file. A text that a spreadsheet would run as a formula gets a leading "'"
// (cardsheet.h); the read takes it off again, so a table comes back as it
// went.
//
// Read: the encoding from the content (UTF-8 with or without the mark,
// UTF-16 with its mark, otherwise Windows-1251), the separator from the
// header (";", "," or tab: the one that finds the columns), quoted fields,
// line breaks CR LF, LF or CR. The records then go through the rules of
// every sheet (cardsheet.h: columns by their header names, refusals by line,
// the digits a spreadsheet keeps, at most MaxCards records).
//
// How to call it:
//   QByteArray bytes = FormatCardCsv(EntryRows(table));
//   ParsedCardCsv parsed = ParseCardCsv(bytes);   // never fails, never throws
//   if (parsed.ok) table.LoadRows(parsed.rows);
// cardcsvfile.h does both with a file and logs the outcome.
#ifndef CARDS_CARDCSV_H
#define CARDS_CARDCSV_H

#include "cards/cardtablemodel.h"
#include "files/cardsheet.h"
#include "files/textencoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace cards {

QByteArray FormatCardCsv(const QList<CardRow> &entries);

// Any bytes give a result; the work is linear in their size.
ParsedCardCsv ParseCardCsv(QByteArrayView data);

// Every record of a CSV file, the header first, decoded and split as
// ParseCardCsv does it but by no card rule: for any sheet of named columns.
QList<SheetRecord> CsvRecords(QByteArrayView data, QChar separator);
// The separator (";", "," or tab) that splits the first record into the
// most fields.
QChar CsvSeparatorOf(QByteArrayView data);

// The separator as it is named to the user.
QString CsvSeparatorName(QChar separator);

} // namespace cards

#endif
