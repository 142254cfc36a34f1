// "Экспорт CSV..." and "Импорт CSV...": the card table to and from a
// spreadsheet file (the format: cardcsv.h).
//
// How to call them:
//   LogCardCsvExport(ExportCardCsv(path, table), log);
//   LogCardCsvImport(ImportCardCsv(path, table), log);
// An export that fails leaves an existing file as it was; an import that
// gives no table leaves the table as it was.
#ifndef CARDS_CARDCSVFILE_H
#define CARDS_CARDCSVFILE_H

#include "cards/cardcsv.h"
#include "cards/cardtablemodel.h"

#include <QString>

class LogSink;

namespace cards {

// The file dialogs' filter and the name they propose.
QString CsvDialogFilter();
QString CsvProposedFileName();

// The largest file an import reads: far more than any table of MaxCards
// entries needs, so that a wrong choice of file cannot fill the memory.
constexpr qint64 MaxCsvFileSize = 16 * 1024 * 1024;

struct CardCsvExportResult
{
    bool ok = false;
    QString errorText;  // when !ok: "Не удалось записать файл <path>: <reason>"
    int entriesWritten = 0;
};

CardCsvExportResult ExportCardCsv(const QString &path, const CardTableModel &table);

// ok: black "Экспорт CSV: записано карт - N"; else the error in red.
void LogCardCsvExport(const CardCsvExportResult &result, LogSink &log);

struct CardCsvImportResult
{
    bool ok = false;
    QString errorText;  // when !ok: "Не удалось импортировать файл <path>: <reason>"
    ParsedCardCsv parsed;
};

// Replaces the table by the file's cards when it gives any.
CardCsvImportResult ImportCardCsv(const QString &path, CardTableModel &table);

// The refused and changed records in red, each with its line number, the
// records beyond MaxCards in red, then the error in red or the black
// "Импорт CSV: загружено карт - N (...)".
void LogCardCsvImport(const CardCsvImportResult &result, LogSink &log);

} // namespace cards

#endif
