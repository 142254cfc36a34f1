#pragma once

#include <QPointer>
#include <QString>

class CardComparisonDialog;
class LogSink;
class QWidget;
namespace cards {
enum class CardSheetFormat;
class CardTableModel;
class CardTableTools;
}

// The commands of the menu "Сервис". The work is done in the cards module;
// these add the file dialogs and the comparison dialog.
class ServiceCommands
{
public:
    ServiceCommands(QWidget *parent, cards::CardTableTools &tools, cards::CardTableModel &table, LogSink &log);

    void WriteAndVerifyClick();    // "Записать и проверить"
    void CompareWithReaderClick(); // "Сравнить со считывателем"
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
    cards::CardTableTools &m_tools;
    cards::CardTableModel &m_table;
    LogSink &m_log;
    QPointer<CardComparisonDialog> m_dialog;
};
