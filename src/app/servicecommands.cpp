#include "app/servicecommands.h"

#include "files/cardcsvfile.h"
#include "cards/cardtablecheck.h"
#include "app/userprompts.h"
#include "files/readernames.h"
#include "platform/datafolder.h"
#include "platform/logsink.h"
#include "reader/readersession.h"
#include "report/sitereport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// What a name typed without an extension gets, so that the file opens in a
// spreadsheet with a double click.
const QString CsvSuffix = QStringLiteral(".csv");
const QString XlsxSuffix = QStringLiteral(".xlsx");

} // namespace

ServiceCommands::ServiceCommands(QWidget *parent, cards::CardTableModel &table, LogSink &log)
    : m_parent(parent)
    , m_table(table)
    , m_log(log)
{
}

ServiceCommands::~ServiceCommands()
{
    if (m_tracing)
        ReaderSession::StopExchangeTrace();
}

bool ServiceCommands::RecordExchangeClick(bool on, const QString &dataFolder)
{
    if (!on) {
        if (!m_tracing)
            return true;
        const QString path = ReaderSession::ExchangeTracePath();
        const QString error = ReaderSession::StopExchangeTrace();
        m_tracing = false;
        if (!error.isEmpty())
            m_log.ColorLog(QCoreApplication::translate("ServiceCommands", "Запись обмена прервалась: %1").arg(error),
                           LogColour::Red);
        else
            m_log.ColorLog(QCoreApplication::translate("ServiceCommands", "Запись обмена закончена: %1")
                               .arg(QDir::toNativeSeparators(path)),
                           LogColour::Black);
        return true;
    }
    // Named by the second it began: a second trace never overwrites the first.
    const QString stem = QStringLiteral("exchange-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(dataFolder).filePath(stem + QStringLiteral(".jsonl"));
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = QDir(dataFolder).filePath(QStringLiteral("%1-%2.jsonl").arg(stem).arg(n));
    QString error;
    if (!ReaderSession::StartExchangeTrace(path, &error)) {
        m_log.ColorLog(QCoreApplication::translate("ServiceCommands", "Не удалось начать запись обмена в файл %1: %2")
                           .arg(QDir::toNativeSeparators(path), error),
                       LogColour::Red);
        return false;
    }
    m_tracing = true;
    m_log.ColorLog(QCoreApplication::translate("ServiceCommands", "Обмен со считывателем записывается в файл %1")
                       .arg(QDir::toNativeSeparators(path)),
                   LogColour::Black);
    return true;
}

QString ServiceCommands::ExportDialogTitle()
{
    return QCoreApplication::translate("ServiceCommands", "Экспорт списка карт в CSV");
}

QString ServiceCommands::ImportDialogTitle()
{
    return QCoreApplication::translate("ServiceCommands", "Импорт списка карт из CSV");
}

QString ServiceCommands::ExportXlsxDialogTitle()
{
    return QCoreApplication::translate("ServiceCommands", "Экспорт списка карт в Excel");
}

QString ServiceCommands::ImportXlsxDialogTitle()
{
    return QCoreApplication::translate("ServiceCommands", "Импорт списка карт из Excel");
}

void ServiceCommands::ShowComparison(const cards::CardTableComparison &comparison)
{
    emit comparisonMade(comparison);
}

void ServiceCommands::CheckTableClick()
{
    cards::CheckCardTableCommand(m_table, m_log);
}

// An export onto a file that exists, or onto a link, replaces it only when
// the user agrees.
bool ServiceCommands::ReplaceConfirmed(const QString &path, const QString &title) const
{
    const QFileInfo target(path);
    // exists() follows a link, so a link whose target is gone counts as not existing; isSymLink()
    // catches that case and the question is still asked.
    if (!target.exists() && !target.isSymLink())
        return true;
    return UserPrompts::Current().ConfirmReplace(
        m_parent, title,
        QCoreApplication::translate("ServiceCommands", "Файл %1 уже существует. Заменить его?")
            .arg(QDir::toNativeSeparators(path)));
}

void ServiceCommands::ExportCsvClick()
{
    QString path = UserPrompts::Current().SaveFileName(m_parent, ExportDialogTitle(), cards::CsvDialogFilter(),
                                                       cards::CsvProposedFileName());
    if (path.isEmpty())
        return;
    // The suffix is added before the replace question, so that the question names the file that
    // will be written: "cards" becomes "cards.csv" and an existing cards.csv is noticed, while
    // "cards.txt" stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += CsvSuffix;
    if (!ReplaceConfirmed(path, ExportDialogTitle()))
        return;
    cards::LogCardCsvExport(cards::ExportCardCsv(path, m_table), m_log);
}

void ServiceCommands::ImportCsvClick()
{
    const QString path = UserPrompts::Current().OpenFileName(m_parent, ImportDialogTitle(), cards::CsvDialogFilter(),
                                                             QString());
    if (path.isEmpty())
        return;
    ImportFrom(path, cards::CardSheetFormat::Csv);
}

void ServiceCommands::ExportXlsxClick()
{
    QString path = UserPrompts::Current().SaveFileName(m_parent, ExportXlsxDialogTitle(), cards::XlsxDialogFilter(),
                                                       cards::XlsxProposedFileName());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += XlsxSuffix;
    if (!ReplaceConfirmed(path, ExportXlsxDialogTitle()))
        return;
    cards::LogCardCsvExport(cards::ExportCardXlsx(path, m_table), m_log);
}

QString ServiceCommands::ReportDialogTitle()
{
    return QCoreApplication::translate("ServiceCommands", "Отчёт о считывателе");
}

bool ServiceCommands::ReportClick()
{
    QString path = UserPrompts::Current().SaveFileName(
        m_parent, ReportDialogTitle(),
        QCoreApplication::translate("ServiceCommands", "Документ PDF (*.pdf);;Страница HTML (*.html *.htm)"),
        QCoreApplication::translate("ServiceCommands", "Отчёт.pdf"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    if (!report::FormatOfPath(path)) {
        m_log.ColorLog(QCoreApplication::translate("ServiceCommands", "Отчёт не сохранён: файл отчёта — .pdf или .html, не %1")
                           .arg(QDir::toNativeSeparators(path)),
                       LogColour::Red);
        return false;
    }
    if (!ReplaceConfirmed(path, ReportDialogTitle()))
        return false;
    m_reportPath = path;
    return true;
}

void ServiceCommands::WriteReport(const jobs::ReportRead &read)
{
    if (m_reportPath.isEmpty())
        return;
    const QString path = std::exchange(m_reportPath, QString());
    // A names file that cannot be read leaves them out; the window says so
    // when the reader connects.
    readernames::ReaderNames names(ReaderNamesFile());
    names.Load();
    report::SiteReport site{QDateTime::currentDateTime(),
                            {report::PageOf(read, names.Of(QString::fromLatin1(read.serial)))}};
    if (const std::optional<QString> error = report::WriteReport(site, path)) {
        m_log.ColorLog(QCoreApplication::translate("ServiceCommands", "Отчёт не сохранён: %1").arg(*error), LogColour::Red);
        return;
    }
    m_log.ColorLog(QCoreApplication::translate("ServiceCommands", "Отчёт сохранён: %1").arg(QDir::toNativeSeparators(path)),
                   LogColour::Black);
}

void ServiceCommands::ImportXlsxClick()
{
    const QString path = UserPrompts::Current().OpenFileName(m_parent, ImportXlsxDialogTitle(),
                                                             cards::XlsxDialogFilter(), QString());
    if (path.isEmpty())
        return;
    ImportFrom(path, cards::CardSheetFormat::Xlsx);
}

void ServiceCommands::ImportFrom(const QString &path, cards::CardSheetFormat format)
{
    // The refused records are in the log before the question, so that the
    // user sees why while deciding.
    bool notesLogged = false;
    // The lambda sets the local flag by reference, so it may be called only while this function
    // runs.
    const auto askUser = [this, &notesLogged](const cards::ParsedCardCsv &parsed) {
        cards::LogCardCsvNotes(parsed, m_log);
        notesLogged = true;
        return UserPrompts::Current().YesNoQuestion(m_parent, cards::PartialImportQuestionTitle(),
                                                    cards::PartialImportQuestionText(parsed));
    };
    const cards::CardCsvImportResult result = format == cards::CardSheetFormat::Xlsx
        ? cards::ImportCardXlsx(path, m_table, askUser)
        : cards::ImportCardCsv(path, m_table, askUser);
    // The import has finished by now, so the flag is final: true when the question already put the
    // notes in the log, false when the import ended without asking.
    cards::LogCardCsvImport(result, m_log, notesLogged);
}
