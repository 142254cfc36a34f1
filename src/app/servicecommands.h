#pragma once

#include <QPointer>
#include <QString>

class CardComparisonDialog;
class LogSink;
class QWidget;
namespace cards {
struct CardTableComparison;
enum class CardSheetFormat;
class CardTableModel;
}

// The commands of the menu "Сервис". The work is done in the cards module;
// these add the file dialogs and the comparison dialog. "Записать и
// проверить" and "Сравнить со считывателем" talk to the reader and run as
// jobs of the window's reader thread; the comparison comes back here.
class ServiceCommands
{
public:
    ServiceCommands(QWidget *parent, cards::CardTableModel &table, LogSink &log);

    // The outcome of "Сравнить со считывателем" in its dialog.
    void ShowComparison(const cards::CardTableComparison &comparison);
    void CheckTableClick();        // "Проверить таблицу"
    void ExportCsvClick();         // "Экспорт CSV..."
    void ImportCsvClick();         // "Импорт CSV..."
    void ExportXlsxClick();        // "Экспорт в Excel..."
    void ImportXlsxClick();        // "Импорт из Excel..."

    // The comparison dialog, once a comparison has been shown.
    CardComparisonDialog *comparisonDialog() const;

    static QString ExportDialogTitle();
    static QString ImportDialogTitle();
    static QString ExportXlsxDialogTitle();
    static QString ImportXlsxDialogTitle();

private:
    void ImportFrom(const QString &path, cards::CardSheetFormat format);
    bool ReplaceConfirmed(const QString &path, const QString &title) const;

    QWidget *m_parent;
    cards::CardTableModel &m_table;
    LogSink &m_log;
    QPointer<CardComparisonDialog> m_dialog;
};
