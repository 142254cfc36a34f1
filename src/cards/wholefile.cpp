#include "cards/wholefile.h"

#include "cards/countwords.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace cards {

std::optional<QString> ReadWholeFile(const QString &path, QByteArray &data, qint64 maxSize)
{
    // Looked at before opening: a named pipe would block the window until
    // someone writes to it, and a device such as /dev/zero never ends.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QCoreApplication::translate("WholeFile", "это не обычный файл");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    if (maxSize >= 0 && !in.isSequential() && in.size() > maxSize)
        return QCoreApplication::translate("WholeFile", "файл больше %1").arg(cards::ByteCount(maxSize));
    data = maxSize >= 0 ? in.read(maxSize + 1) : in.readAll();
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    if (maxSize >= 0 && data.size() > maxSize)
        return QCoreApplication::translate("WholeFile", "файл больше %1").arg(cards::ByteCount(maxSize));
    if (!in.isSequential() && data.size() != in.size())
        return QCoreApplication::translate("WholeFile", "файл прочитан не полностью");
    return std::nullopt;
}

std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &data)
{
    // Unbuffered, so that a write cut short (a full disk, a size limit) shows
    // in the count written: buffered, the short write would only happen in
    // commit(), which then takes the cut file for the whole one.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return out.errorString();
    const qint64 written = out.write(data);
    if (written != data.size()) {
        const QString reason = written < 0 || out.error() != QFileDevice::NoError
            ? out.errorString()
            : QCoreApplication::translate("WholeFile", "записано байт: %1 из %2").arg(written).arg(data.size());
        out.cancelWriting();
        return reason;
    }
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

} // namespace cards
