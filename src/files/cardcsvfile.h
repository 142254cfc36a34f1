// "Экспорт CSV...", "Импорт CSV...", "Экспорт в Excel..." and "Импорт из
// Excel...": the card table to and from a spreadsheet file (the formats:
// cardcsv.h, cardxlsx.h).
//
// How to call them:
//   LogCardCsvExport(ExportCardCsv(path, table), log);
//   LogCardCsvImport(ImportCardCsv(path, table, askUser), log);
// An export that fails leaves an existing file as it was; an import that
// gives no table leaves the table as it was, and so does one with refused
// records that the user did not agree to.
#ifndef CARDS_CARDCSVFILE_H
#define CARDS_CARDCSVFILE_H

#include "files/cardcsv.h"
#include "cards/cardtablemodel.h"

#include <QString>

#include <functional>

class LogSink;

namespace cards {

// The file dialogs' filter and the name they propose.
QString CsvDialogFilter();
QString CsvProposedFileName();
QString XlsxDialogFilter();
QString XlsxProposedFileName();

enum class CardSheetFormat { Csv, Xlsx };

// The largest file an import reads: far more than any table of MaxCards
// entries needs, so that a wrong choice of file cannot fill the memory.
constexpr qint64 MaxCsvFileSize = 16 * 1024 * 1024;

struct CardCsvExportResult
{
    bool ok = false;
    QString errorText;  // when !ok: "Не удалось записать файл <path>: <reason>"
    int entriesWritten = 0;
    CardSheetFormat format = CardSheetFormat::Csv;
};

CardCsvExportResult ExportCardCsv(const QString &path, const CardTableModel &table);
CardCsvExportResult ExportCardXlsx(const QString &path, const CardTableModel &table);

// ok: black "Экспорт CSV: записано карт - N" ("Экспорт в Excel: ...");
// else the error in red.
void LogCardCsvExport(const CardCsvExportResult &result, LogSink &log);

struct CardCsvImportResult
{
    bool ok = false;
    bool declined = false;  // records were refused and the user kept the table
    QString errorText;      // when !ok: "Не удалось импортировать файл <path>: <reason>"
    ParsedCardCsv parsed;
    CardSheetFormat format = CardSheetFormat::Csv;
};

// Asked when a file gives cards but some of its records were refused
// (RefusedRecordCount): true to load the cards that were taken.
using PartialImportQuestion = std::function<bool(const ParsedCardCsv &parsed)>;

// The question put to the user, and its title.
QString PartialImportQuestionTitle();
QString PartialImportQuestionText(const ParsedCardCsv &parsed);

// Replaces the table by the file's cards when it gives any, and, when some
// records were refused, only when askUser agrees (no question: they are not
// loaded).
CardCsvImportResult ImportCardCsv(const QString &path, CardTableModel &table,
                                  const PartialImportQuestion &askUser = {});
CardCsvImportResult ImportCardXlsx(const QString &path, CardTableModel &table,
                                   const PartialImportQuestion &askUser = {});

// The refused, changed and doubtful records in red, each with its line
// number, the records beyond MaxCards in red, then the error in red, the
// black "Импорт отменён: таблица не изменена" or the black
// "Импорт CSV: загружено карт - N (...)".
// notesLogged: LogCardCsvNotes has shown them already (before a question).
void LogCardCsvImport(const CardCsvImportResult &result, LogSink &log, bool notesLogged = false);

// The refused, changed and doubtful records in red, in the order of their
// lines, and the records beyond MaxCards.
void LogCardCsvNotes(const ParsedCardCsv &parsed, LogSink &log);

} // namespace cards

#endif
