// A file read or written as a whole, for the card table's files.
#ifndef CARDS_WHOLEFILE_H
#define CARDS_WHOLEFILE_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace cards {

// The file's bytes into data; the reason, for the user, when it is not a
// regular file, cannot be opened or read whole, or (with maxSize of 0 or
// more) is larger than maxSize.
std::optional<QString> ReadWholeFile(const QString &path, QByteArray &data, qint64 maxSize = -1);

// Replaces the file by data as a whole, or leaves the old file as it was and
// gives the reason.
std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &data);

} // namespace cards

#endif
