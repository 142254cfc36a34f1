#include "files/cardxlsx.h"

#include "files/cardlistformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <memory>
#include <mutex>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cards {

namespace {

// Column widths in characters: a 20-digit card number with room to spare.
constexpr double SurnameWidth = 32;
constexpr double OutputsWidth = 10;
constexpr double CardNumberWidth = 24;
constexpr int ColumnCount = 3;
// Excel's text number format.
constexpr char TextFormat[] = "@";

// libxlsxwriter says its failures on standard error itself, "[ERROR] ..."
// lines that name its temporary files, before its result comes back; the
// caller has a message of its own to give. While one of these lives, what is
// written to standard error is held back (one at a time in the process), and
// Cause() gives the system's reason the library named.
class LibraryErrorsHeld
{
public:
    LibraryErrorsHeld() : m_lock(Mutex())
    {
#ifndef Q_OS_WIN
        int ends[2];
        if (pipe(ends) != 0)
            return;
        // The library writes a few lines; more than the pipe holds are dropped,
        // never waited on.
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        if (m_saved < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
            if (m_saved >= 0)
                close(m_saved);
            m_saved = -1;
            close(ends[0]);
            close(ends[1]);
            return;
        }
        close(ends[1]);
        m_read = ends[0];
#endif
    }
    ~LibraryErrorsHeld() { Release(); }
    LibraryErrorsHeld(const LibraryErrorsHeld &) = delete;
    LibraryErrorsHeld &operator=(const LibraryErrorsHeld &) = delete;

    // Standard error as it was, and what was held back kept for Cause().
    void Release()
    {
#ifndef Q_OS_WIN
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(m_read, buffer, sizeof buffer)) > 0)
            m_held.append(buffer, got);
        close(m_read);
        m_read = -1;
#endif
    }

    // "System error = ..." of the library's last line that gives one.
    QString Cause()
    {
        Release();
        static const QRegularExpression systemError(QStringLiteral("System error = ([^\\n]*)"));
        QString cause;
        QRegularExpressionMatchIterator matches = systemError.globalMatch(QString::fromLocal8Bit(m_held));
        while (matches.hasNext())
            cause = matches.next().captured(1).trimmed();
        return cause;
    }

private:
    static std::mutex &Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    std::unique_lock<std::mutex> m_lock;
    int m_saved = -1;
    int m_read = -1;
    QByteArray m_held;
};

struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

} // namespace

std::optional<QByteArray> FormatCardXlsx(const QList<CardRow> &entries, QString *errorText)
{
    const auto fail = [errorText](const QString &reason) -> std::optional<QByteArray> {
        if (errorText)
            *errorText = reason;
        return std::nullopt;
    };
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QCoreApplication::translate("CardXlsx", "не удалось создать временную папку: %1").arg(folder.errorString()));
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("cards.xlsx")));
    QByteArray tmpdir = QFile::encodeName(QDir::toNativeSeparators(folder.path()));
    LibraryErrorsHeld libraryErrors;
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(path.constData(), &options));
    if (!workbook)
        return fail(QCoreApplication::translate("CardXlsx", "не удалось создать книгу"));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), "Карты");
    lxw_format *text = workbook_add_format(workbook.get());
    format_set_num_format(text, TextFormat);
    lxw_format *header = workbook_add_format(workbook.get());
    format_set_num_format(header, TextFormat);
    format_set_bold(header);
    if (!sheet || !text || !header)
        return fail(QCoreApplication::translate("CardXlsx", "не удалось создать лист"));

    const double widths[ColumnCount] = {SurnameWidth, OutputsWidth, CardNumberWidth};
    const QString names[ColumnCount] = {CsvSurnameHeader(), CsvOutputsHeader(), CsvCardNumberHeader()};
    for (lxw_col_t column = 0; column < ColumnCount; ++column) {
        worksheet_set_column(sheet, column, column, widths[column], text);
        worksheet_write_string(sheet, 0, column, names[column].toUtf8().constData(), header);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t row = 1;
    for (const CardRow &entry : entries) {
        const QString cells[ColumnCount] = {entry[ColumnSurname], CardListOutputsText(entry[ColumnOutputs]),
                                            entry[ColumnCardNumber]};
        for (lxw_col_t column = 0; column < ColumnCount; ++column)
            worksheet_write_string(sheet, row, column, cells[column].toUtf8().constData(), text);
        ++row;
    }
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR) {
        const QString cause = libraryErrors.Cause();
        const QString said = QString::fromUtf8(lxw_strerror(closed));
        return fail(cause.isEmpty() ? said : QStringLiteral("%1 (%2)").arg(said, cause));
    }
    libraryErrors.Release();

    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    return file.readAll();
}

} // namespace cards
