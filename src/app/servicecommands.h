#pragma once

#include "cards/cardcomparison.h"

#include <QObject>
#include <QString>

class LogSink;
class QWidget;
namespace cards {
enum class CardSheetFormat;
class CardTableModel;
}
namespace jobs {
struct ReportRead;
}

// The commands of the menu "Сервис". The work is done in the cards module;
// these add the file dialogs. "Записать и проверить" and "Сравнить со
// считывателем" talk to the reader and run as jobs of the window's reader
// thread; the comparison comes back here, and goes on to the window, which
// shows it.
class ServiceCommands : public QObject
{
    Q_OBJECT
public:
    ServiceCommands(QWidget *parent, cards::CardTableModel &table, LogSink &log);

    // The outcome of "Сравнить со считывателем": announced as comparisonMade.
    void ShowComparison(const cards::CardTableComparison &comparison);
    void CheckTableClick();        // "Проверить таблицу"
    void ExportCsvClick();         // "Экспорт CSV..."
    void ImportCsvClick();         // "Импорт CSV..."
    void ExportXlsxClick();        // "Экспорт в Excel..."
    void ImportXlsxClick();        // "Импорт из Excel..."
    // "Записывать обмен…", checked or not: a trace of every exchange with the
    // reader in a file of its own in dataFolder, named by the time it began.
    // False when checked and the file could not be made (the action goes
    // back to unchecked).
    bool RecordExchangeClick(bool on, const QString &dataFolder);
    // "Отчёт…": the file the commissioning report goes to, asked for (PDF
    // or HTML; .pdf when no extension is given); false when the user
    // cancelled. The reader is read next, and WriteReport then writes it.
    bool ReportClick();
    // The report of the reader as read, into the file ReportClick chose; one
    // line of the log says where, or why not.
    void WriteReport(const jobs::ReportRead &read);
    ~ServiceCommands() override;

    static QString ExportDialogTitle();
    static QString ImportDialogTitle();
    static QString ExportXlsxDialogTitle();
    static QString ImportXlsxDialogTitle();
    static QString ReportDialogTitle();

signals:
    // A comparison with the reader's table, for the window to show.
    void comparisonMade(const cards::CardTableComparison &comparison);

private:
    void ImportFrom(const QString &path, cards::CardSheetFormat format);
    bool ReplaceConfirmed(const QString &path, const QString &title) const;

    QWidget *m_parent;
    cards::CardTableModel &m_table;
    LogSink &m_log;
    // The trace this window began, ended with the window.
    bool m_tracing = false;
    QString m_reportPath;
};
