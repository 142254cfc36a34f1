// Files read or written as a whole, and appended to, by the tool and
// reader-cli. A write never replaces what is not a regular file, never
// creates a file through a link, and never leaves half a file behind.
#ifndef CARDS_WHOLEFILE_H
#define CARDS_WHOLEFILE_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace cards {

// The file's bytes into data; the reason, for the user, when it is not a
// regular file (looked at without blocking on a pipe or a device), cannot be
// opened or read whole, or (with maxSize of 0 or more) is larger than maxSize.
std::optional<QString> ReadWholeFile(const QString &path, QByteArray &data, qint64 maxSize = -1);

// What a write does where the path names something other than a regular
// file or a link to one: a device node, a named pipe, a socket.
enum class OtherTarget {
    Refuse,    // refused with a reason, the node left as it is: the tool's own files
    WriteInto, // written into as it stands, as a shell redirection does: a file named on a command line
};

// Replaces a regular file (or the regular file a link leads to) by data as a
// whole, or leaves it as it was and gives the reason. Where nothing stands at
// the path, creates the file as CreateNewFile does; a file that another
// program creates there meanwhile is replaced in turn. A folder, a link that
// leads nowhere and, unless WriteInto is asked for, any other kind of file
// are refused and left alone.
std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &data,
                                      OtherTarget other = OtherTarget::Refuse);

// Creates a file holding data only where nothing at all stands at the path,
// a link that leads nowhere included (exclusive creation): the file appears
// whole or not at all. existed, when given, tells whether that was the reason
// for a refusal.
std::optional<QString> CreateNewFile(const QString &path, const QByteArray &data, bool *existed = nullptr);

// Appends data to a regular file, creating it where nothing stands at the
// path. A link, a named pipe, a device or a folder is refused, without
// blocking and without being opened for writing.
std::optional<QString> AppendToFile(const QString &path, const QByteArray &data);

} // namespace cards

#endif
