#pragma once

#include <QString>

// The event log kept on disk, so that what was written to which reader, and
// why a step failed, survives the window's log being emptied by each link
// check. Every line is "<local time, ISO 8601 with milliseconds> <E|I> <text>",
// E for a red line, I for any other. The file stays below MaxEventLogBytes:
// when a line would take it there, it becomes the one old file (name + ".1",
// replacing the previous old file) and a new file starts.
class EventLogFile
{
public:
    // The largest size a log file reaches, in bytes (1 MiB).
    static constexpr qint64 MaxEventLogBytes = 1024 * 1024;

    explicit EventLogFile(QString folder);

    // The user's state folder of the tool: $XDG_STATE_HOME/<application name>
    // when XDG_STATE_HOME is set to an absolute path, else the per-user
    // application data folder (QStandardPaths::AppLocalDataLocation).
    static QString DefaultFolder();
    static QString FileName();

    QString path() const { return m_path; }
    // The path of the one old file.
    QString oldPath() const { return m_path + QStringLiteral(".1"); }

    // Appends one line for the log line text of that colour code. False, with
    // the reason in errorText(), when it could not be written.
    bool Append(const QString &text, int colour);
    QString errorText() const { return m_error; }

private:
    bool RotateFor(qint64 lineBytes);

    QString m_folder;
    QString m_path;
    QString m_error;
};
