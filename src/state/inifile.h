#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <stdexcept>

// The value of one key in an INI text, found as Windows finds it: section and
// key names compare without regard to case, blanks around names and values do
// not count, and a value enclosed in matching quotes is read without them.
// Only the first section of the name is looked at. Lines may end in CR LF, LF
// or CR; a UTF-8 byte-order mark at the start is skipped. Empty when the
// section or the key is missing.
std::optional<QByteArray> IniValue(QByteArrayView content, QByteArrayView section, QByteArrayView key);

// The INI text with the key set to value, every other byte kept as it was:
// the key's line is rewritten as "key=value"; a missing key is added after the
// last key of the section, a missing section at the end as "[section]" and the
// key line. New lines end as the text's first line does (the platform's line
// end when it has none).
QByteArray WithIniValue(QByteArrayView content, QByteArrayView section, QByteArrayView key,
                        QByteArrayView value);

// One INI file, read and written one key at a time.
class IniFile
{
public:
    // A write that failed; its message is "Unable to write to <path>".
    class WriteError : public std::runtime_error
    {
    public:
        explicit WriteError(const QString &path);
    };

    // The largest INI file read: one key and a few more lines need far less,
    // and a device or a huge file given by mistake must not fill the memory.
    static constexpr qint64 MaxIniFileBytes = 64 * 1024;

    explicit IniFile(QString path);

    // The key's value, or defaultValue when the file, the section or the key
    // is missing or the file cannot be read. Only a regular file of at most
    // MaxIniFileBytes is read (a pipe or a device is never opened for
    // reading); readError, when given, gets the reason when the file exists
    // but was not read, and is emptied otherwise.
    QByteArray ReadString(QByteArrayView section, QByteArrayView key, const QByteArray &defaultValue,
                          QString *readError = nullptr) const;

    // Sets the key, creating the file, the section or the key where missing.
    // The file is replaced as a whole, so a failed write leaves it as it was;
    // a file that would not change is not written. Only a regular file (or a
    // link to one) is replaced; a device, a pipe, a folder or a link that leads
    // nowhere is left alone. Throws WriteError when the file cannot be read
    // or written.
    void WriteString(QByteArrayView section, QByteArrayView key, QByteArrayView value);

    const QString &path() const { return m_path; }

private:
    QString m_path;
};
