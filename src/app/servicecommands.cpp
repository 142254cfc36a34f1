#include "servicecommands.h"

#include "cardcomparisondialog.h"
#include "cards/cardcsvfile.h"
#include "cards/cardtabletools.h"
#include "userprompts.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// What a name typed without an extension gets, so that the file opens in a
// spreadsheet with a double click.
const QString CsvSuffix = QStringLiteral(".csv");

} // namespace

ServiceCommands::ServiceCommands(QWidget *parent, cards::CardTableTools &tools, cards::CardTableModel &table,
                                 LogSink &log)
    : m_parent(parent)
    , m_tools(tools)
    , m_table(table)
    , m_log(log)
{
}

CardComparisonDialog *ServiceCommands::comparisonDialog() const
{
    return m_dialog;
}

QString ServiceCommands::ExportDialogTitle()
{
    return QCoreApplication::translate("ServiceCommands", "Экспорт списка карт в CSV");
}

QString ServiceCommands::ImportDialogTitle()
{
    return QCoreApplication::translate("ServiceCommands", "Импорт списка карт из CSV");
}

void ServiceCommands::WriteAndVerifyClick()
{
    m_tools.WriteAndVerify();
}

void ServiceCommands::CompareWithReaderClick()
{
    const std::optional<cards::CardTableComparison> comparison = m_tools.CompareWithReader();
    if (!comparison)
        return;
    if (!m_dialog)
        m_dialog = new CardComparisonDialog(m_parent);
    m_dialog->setComparison(*comparison);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void ServiceCommands::CheckTableClick()
{
    m_tools.CheckTable();
}

void ServiceCommands::ExportCsvClick()
{
    QString path = UserPrompts::Current().SaveFileName(m_parent, ExportDialogTitle(), cards::CsvDialogFilter(),
                                                       cards::CsvProposedFileName());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += CsvSuffix;
    cards::LogCardCsvExport(cards::ExportCardCsv(path, m_table), m_log);
}

void ServiceCommands::ImportCsvClick()
{
    const QString path = UserPrompts::Current().OpenFileName(m_parent, ImportDialogTitle(), cards::CsvDialogFilter(),
                                                             QString());
    if (path.isEmpty())
        return;
    cards::LogCardCsvImport(cards::ImportCardCsv(path, m_table), m_log);
}
