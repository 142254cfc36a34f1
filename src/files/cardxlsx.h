// The card table as an Excel workbook (.xlsx), as pure functions on bytes.
//
// Written: one sheet, the header row "Фамилия", "Выходы", "Номер карты"
// frozen above the entries in row order, every cell a text cell (card
// numbers, outputs codes and surnames alike, so that a spreadsheet keeps all
// 20 digits of a number and runs no surname as a formula), the columns
// formatted as text so that numbers typed in later stay text too, and wide
// enough to show the longest card number.
//
// Read: the first sheet of a workbook saved by Excel or LibreOffice Calc,
// found through the workbook's relationships; shared strings, inline strings,
// formula results and number cells. Its rows go through the same rules as a
// CSV file's (cardsheet.h: ParseCardSheet), by the row numbers the
// spreadsheet shows. A file that is not a workbook, a damaged one, one whose parts are
// larger than MaxWorkbookPartBytes once unpacked (a zip bomb) or whose sheet
// has more than MaxSheetRows rows gives a clear error and no table.
//
// How to call it:
//   QString why;
//   if (const auto bytes = FormatCardXlsx(EntryRows(table), &why)) ...
//   ParsedCardCsv parsed = ParseCardXlsx(bytes);  // never fails, never throws
#ifndef CARDS_CARDXLSX_H
#define CARDS_CARDXLSX_H

#include "files/cardsheet.h"
#include "cards/cardtablemodel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace cards {

// The largest unpacked part of a workbook that is read: a sheet of MaxCards
// rows takes a few tens of kilobytes.
constexpr qint64 MaxWorkbookPartBytes = 16 * 1024 * 1024;
// Rows of a sheet and strings of a workbook read at most.
constexpr int MaxSheetRows = 100000;
constexpr int MaxSharedStrings = 100000;
// Parts of a workbook's package at most.
constexpr int MaxWorkbookParts = 1000;

// The workbook's bytes, or nothing with the reason in *errorText. The work
// goes through a temporary folder of its own, removed before it returns.
std::optional<QByteArray> FormatCardXlsx(const QList<CardRow> &entries, QString *errorText);

// Whether the bytes start as a zip package does; a workbook always does.
bool LooksLikeZipPackage(QByteArrayView data);

// The rows of the workbook's first sheet as they stand, by no card rule (for
// any sheet of named columns); nothing, with why, when it is no workbook.
std::optional<QList<SheetRecord>> WorkbookSheetRecords(const QByteArray &data, QString *errorText);

// Any bytes give a result.
ParsedCardCsv ParseCardXlsx(const QByteArray &data);

} // namespace cards

#endif
