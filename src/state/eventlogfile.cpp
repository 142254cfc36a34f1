/*
 * Appends time-stamped lines to a log on disk and moves the full file aside. Append() builds the
 * line first, because its size in bytes decides about the rotation, then makes the folder, rotates
 * and writes. The first of these to fail leaves its reason in m_error and ends the call. A success
 * does not clear m_error, so errorText() belongs to the last false result.
 */
#include "state/eventlogfile.h"

#include "files/wholefile.h"
#include "platform/logsink.h"
#include "platform/xdgfolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr char ErrorFlag = 'E';
constexpr char InformationFlag = 'I';

QByteArray LineOf(const QString &text, int colour)
{
    QString oneLine = text;
    // A line break inside the text would split the entry; "a\r\nb" becomes a and b with two blanks
    // between.
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    line += ' ';
    line += colour == LogColour::Red ? ErrorFlag : InformationFlag;
    line += ' ';
    line += oneLine.toUtf8();
    line += '\n';
    return line;
}

} // namespace

// m_path is built from m_folder, the parameter being moved from by then, so m_folder must stay
// declared before m_path.
EventLogFile::EventLogFile(QString folder)
    : m_folder(std::move(folder))
    , m_path(QDir(m_folder).filePath(FileName()))
{
}

QString EventLogFile::DefaultFolder()
{
    const QString stateHome = AbsoluteXdgFolder("XDG_STATE_HOME");
    if (!stateHome.isEmpty())
        return QDir(stateHome).filePath(QCoreApplication::applicationName());
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString EventLogFile::FileName()
{
    return QStringLiteral("events.log");
}

bool EventLogFile::Append(const QString &text, int colour)
{
    const QByteArray line = LineOf(text, colour);
    if (!QDir().mkpath(m_folder)) {
        m_error = QCoreApplication::translate("EventLogFile", "папка %1 не создана").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    if (!RotateFor(line.size()))
        return false;
    // Never through a link, never into a pipe or a device: a pipe would
    // stop the window at its first line.
    if (const std::optional<QString> reason = cards::AppendToFile(m_path, line)) {
        m_error = *reason;
        return false;
    }
    return true;
}

bool EventLogFile::RotateFor(qint64 lineBytes)
{
    const QFileInfo current(m_path);
    // Reaching the limit already rotates: 1048500 bytes and a line of 76 make 1048576, which is
    // not below it. A link is not renamed but left to the append.
    if (!current.isFile() || current.isSymLink() || current.size() + lineBytes < MaxEventLogBytes)
        return true;
    // QFile::rename() does not overwrite, so the old file has to go first. There may be none, so
    // the result is not checked.
    QFile::remove(oldPath());
    if (!QFile::rename(m_path, oldPath())) {
        m_error = QCoreApplication::translate("EventLogFile", "старый журнал %1 не переименован").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    return true;
}
