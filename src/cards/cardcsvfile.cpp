/*
 * Exports the card table to a CSV file and imports it back. The export and import functions do the
 * file work and return a result struct without logging; the two log functions turn that struct
 * into coloured lines, so a caller must pass the result on for the user to see it. An import
 * reads, then parses, then loads, and the table is touched only after the first two steps have
 * succeeded.
 */
#include "cards/cardcsvfile.h"

#include "cards/cardtablecheck.h"
#include "cards/wholefile.h"
#include "logsink.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace cards {

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString CsvDialogFilter()
{
    return QStringLiteral("CSV (*.csv *.CSV *.txt *.TXT)");
}

QString CsvProposedFileName()
{
    return QStringLiteral("CardList.csv");
}

CardCsvExportResult ExportCardCsv(const QString &path, const CardTableModel &table)
{
    CardCsvExportResult result;
    const QList<CardRow> entries = EntryRows(table);
    // The optional holds a reason only on failure, so entering this branch means the write did not
    // succeed.
    if (const auto reason = WriteWholeFile(path, FormatCardCsv(entries))) {
        result.errorText = QCoreApplication::translate("CardCsvFile", "Не удалось записать файл %1: %2").arg(shownPath(path), *reason);
        return result;
    }
    result.ok = true;
    result.entriesWritten = int(entries.size());
    return result;
}

void LogCardCsvExport(const CardCsvExportResult &result, LogSink &log)
{
    if (!result.ok) {
        log.ColorLog(result.errorText, LogColour::Red);
        return;
    }
    log.ColorLog(QCoreApplication::translate("CardCsvFile", "Экспорт CSV: записано карт - %1").arg(result.entriesWritten), LogColour::Black);
}

CardCsvImportResult ImportCardCsv(const QString &path, CardTableModel &table)
{
    CardCsvImportResult result;
    // Returns a copy of the whole result, so the notes of a failed parse still reach the log with
    // the error.
    const auto fail = [&](const QString &reason) {
        result.errorText = QCoreApplication::translate("CardCsvFile", "Не удалось импортировать файл %1: %2").arg(shownPath(path), reason);
        return result;
    };
    QByteArray data;
    if (const auto reason = ReadWholeFile(path, data, MaxCsvFileSize))
        return fail(*reason);
    result.parsed = ParseCardCsv(data);
    if (!result.parsed.ok)
        return fail(result.parsed.errorText);
    table.LoadRows(result.parsed.rows);
    result.ok = true;
    return result;
}

void LogCardCsvImport(const CardCsvImportResult &result, LogSink &log)
{
    // Refused and changed records in the order of their lines.
    QList<CardCsvNote> notes = result.parsed.refused + result.parsed.changed;
    // Refused notes were put first, and the stable sort keeps them ahead of changed ones on the
    // same line.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const CardCsvNote &a, const CardCsvNote &b) { return a.line < b.line; });
    for (const CardCsvNote &note : notes)
        log.ColorLog(note.text, LogColour::Red);
    if (result.parsed.recordsOverLimit > 0)
        log.ColorLog(CsvOverLimitText(result.parsed), LogColour::Red);
    if (!result.ok) {
        log.ColorLog(result.errorText, LogColour::Red);
        return;
    }
    // Records over the limit count as refused here: 250 loaded, 2 refused and 5 over the limit
    // show as 250 and 7.
    log.ColorLog(QCoreApplication::translate("CardCsvFile", "Импорт CSV: загружено карт - %1, отклонено строк - %2 (разделитель %3, %4)")
                     .arg(result.parsed.rows.size())
                     .arg(result.parsed.refused.size() + result.parsed.recordsOverLimit)
                     .arg(CsvSeparatorName(result.parsed.separator), TextEncodingName(result.parsed.encoding)),
                 LogColour::Black);
}

} // namespace cards
