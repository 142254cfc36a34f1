/*
 * Saves the card table to a CSV or Excel file, loads it back and logs how that went. An export
 * formats the entries in memory before it touches the file. Both imports run through one function
 * that reads, parses, asks if records were refused, and replaces the table last, so that an
 * earlier exit leaves it alone. The export and import functions log no outcome themselves: the
 * caller hands their result struct to the matching log function, which words its line by the
 * format kept there.
 */
#include "files/cardcsvfile.h"

#include "cards/cardtablecheck.h"
#include "files/cardxlsx.h"
#include "files/wholefile.h"
#include "platform/logsink.h"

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

QString XlsxDialogFilter()
{
    return QStringLiteral("Excel (*.xlsx *.XLSX)");
}

QString XlsxProposedFileName()
{
    return QStringLiteral("CardList.xlsx");
}

CardCsvExportResult ExportCardCsv(const QString &path, const CardTableModel &table)
{
    CardCsvExportResult result;
    const QList<CardRow> entries = EntryRows(table);
    // A value from WriteWholeFile is the reason it failed; no value means the file is written.
    if (const auto reason = WriteWholeFile(path, FormatCardCsv(entries))) {
        // Path and reason go in by one arg call: with two calls in a row, a path holding "%2"
        // would itself be filled with the reason.
        result.errorText = QCoreApplication::translate("CardCsvFile", "Не удалось записать файл %1: %2").arg(shownPath(path), *reason);
        return result;
    }
    result.ok = true;
    result.entriesWritten = int(entries.size());
    return result;
}

CardCsvExportResult ExportCardXlsx(const QString &path, const CardTableModel &table)
{
    CardCsvExportResult result;
    // The struct starts as Csv, and the log line of a finished export takes its name from this
    // field.
    result.format = CardSheetFormat::Xlsx;
    const QList<CardRow> entries = EntryRows(table);
    QString reason;
    // Unlike the CSV text, a workbook may fail to build; the export then ends before anything is
    // written to the path.
    const std::optional<QByteArray> bytes = FormatCardXlsx(entries, &reason);
    if (!bytes) {
        result.errorText = QCoreApplication::translate("CardCsvFile", "Не удалось записать файл %1: %2").arg(shownPath(path), reason);
        return result;
    }
    if (const auto failure = WriteWholeFile(path, *bytes)) {
        result.errorText = QCoreApplication::translate("CardCsvFile", "Не удалось записать файл %1: %2").arg(shownPath(path), *failure);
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
    log.ColorLog(QCoreApplication::translate("CardCsvFile", "%1: записано карт - %2")
                     .arg(result.format == CardSheetFormat::Xlsx ? QCoreApplication::translate("CardCsvFile", "Экспорт в Excel")
                                                                   : QCoreApplication::translate("CardCsvFile", "Экспорт CSV"))
                     .arg(result.entriesWritten),
                 LogColour::Black);
}

namespace {

QString formatName(CardSheetFormat format)
{
    return format == CardSheetFormat::Xlsx ? QCoreApplication::translate("CardCsvFile", "Импорт из Excel") : QCoreApplication::translate("CardCsvFile", "Импорт CSV");
}

CardCsvImportResult importCards(const QString &path, CardTableModel &table, const PartialImportQuestion &askUser,
                                CardSheetFormat format)
{
    CardCsvImportResult result;
    result.format = format;
    // Captures result by reference, so the notes of a parse that failed are returned along with
    // the error and still reach the log.
    const auto fail = [&](const QString &reason) {
        result.errorText = QCoreApplication::translate("CardCsvFile", "Не удалось импортировать файл %1: %2").arg(shownPath(path), reason);
        return result;
    };
    QByteArray data;
    if (const auto reason = ReadWholeFile(path, data, MaxCsvFileSize))
        return fail(*reason);
    result.parsed = format == CardSheetFormat::Xlsx ? ParseCardXlsx(data) : ParseCardCsv(data);
    if (!result.parsed.ok)
        return fail(result.parsed.errorText);
    // Without a question function the answer counts as no, so a single refused record then keeps
    // the old table. Declining sets no errorText, which LogCardCsvImport has to allow for.
    if (RefusedRecordCount(result.parsed) > 0 && !(askUser && askUser(result.parsed))) {
        result.declined = true;
        return result;
    }
    table.LoadRows(result.parsed.rows);
    result.ok = true;
    return result;
}

} // namespace

QString PartialImportQuestionTitle()
{
    return QCoreApplication::translate("CardCsvFile", "Импорт списка карт");
}

// The text sends the user to the log for the reasons, so LogCardCsvNotes has to run before the
// question is shown.
QString PartialImportQuestionText(const ParsedCardCsv &parsed)
{
    return QCoreApplication::translate("CardCsvFile", "Строк файла не загружено: %1 (причины - в журнале).\n"
                          "Заменить таблицу остальными картами (%2)?")
        .arg(RefusedRecordCount(parsed))
        .arg(parsed.rows.size());
}

CardCsvImportResult ImportCardCsv(const QString &path, CardTableModel &table, const PartialImportQuestion &askUser)
{
    return importCards(path, table, askUser, CardSheetFormat::Csv);
}

CardCsvImportResult ImportCardXlsx(const QString &path, CardTableModel &table, const PartialImportQuestion &askUser)
{
    return importCards(path, table, askUser, CardSheetFormat::Xlsx);
}

void LogCardCsvNotes(const ParsedCardCsv &parsed, LogSink &log)
{
    QList<CardCsvNote> notes = parsed.refused + parsed.changed + parsed.warned;
    // The stable sort keeps the joined order within a line: refused at 7, changed at 3 and warned
    // at 7 come out as 3, then 7 refused, then 7 warned.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const CardCsvNote &a, const CardCsvNote &b) { return a.line < b.line; });
    for (const CardCsvNote &note : notes)
        log.ColorLog(note.text, LogColour::Red);
    if (parsed.recordsOverLimit > 0)
        log.ColorLog(CsvOverLimitText(parsed), LogColour::Red);
}

void LogCardCsvImport(const CardCsvImportResult &result, LogSink &log, bool notesLogged)
{
    if (!notesLogged)
        LogCardCsvNotes(result.parsed, log);
    // Tested before ok, which is false here too: the branch below would log an empty errorText in
    // red.
    if (result.declined) {
        log.ColorLog(QCoreApplication::translate("CardCsvFile", "%1 отменён: таблица не изменена").arg(formatName(result.format)),
                     LogColour::Black);
        return;
    }
    if (!result.ok) {
        log.ColorLog(result.errorText, LogColour::Red);
        return;
    }
    const QString counts = QCoreApplication::translate("CardCsvFile", "%1: загружено карт - %2, отклонено строк - %3")
                               .arg(formatName(result.format))
                               .arg(result.parsed.rows.size())
                               .arg(RefusedRecordCount(result.parsed));
    // A workbook has no separator or text encoding to name, so its line ends with the counts.
    if (result.format == CardSheetFormat::Xlsx) {
        log.ColorLog(counts, LogColour::Black);
        return;
    }
    log.ColorLog(QCoreApplication::translate("CardCsvFile", "%1 (разделитель %2, %3)")
                     .arg(counts, CsvSeparatorName(result.parsed.separator), TextEncodingName(result.parsed.encoding)),
                 LogColour::Black);
}

} // namespace cards
