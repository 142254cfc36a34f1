#include "files/wholefile.h"

#include "cards/countwords.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cards {

namespace {

QString notRegularReason()
{
    return QCoreApplication::translate("WholeFile", "это не обычный файл");
}

QString folderReason()
{
    return QCoreApplication::translate("WholeFile", "это папка");
}

QString danglingLinkReason()
{
    return QCoreApplication::translate("WholeFile", "ссылка ведёт на несуществующий файл");
}

QString linkReason()
{
    return QCoreApplication::translate("WholeFile", "это ссылка, а не файл");
}

QString existsReason()
{
    return QCoreApplication::translate("WholeFile", "файл уже существует");
}

QString raceReason()
{
    return QCoreApplication::translate("WholeFile", "другая программа записывала этот файл в то же время");
}

QString tooLargeReason(qint64 maxSize)
{
    return QCoreApplication::translate("WholeFile", "файл больше %1").arg(cards::ByteCount(maxSize));
}

// Replaces a regular file atomically. Unbuffered, so that a write cut short
// (a full disk, a size limit) shows in the count written: buffered, the short
// write would only happen in commit(), which then takes the cut file for the
// whole one.
std::optional<QString> ReplaceRegularFile(const QString &path, const QByteArray &data)
{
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

#ifdef Q_OS_UNIX

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes all of data to fd; the errno of the failure, or 0.
int writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// A new file beside the path, created exclusively with the usual
// permissions (0666 less the umask); its fd, or -1 with errno set.
int createTemporaryBeside(const QByteArray &path, QByteArray &temporary)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : path.first(slash + 1);
    const QByteArray name = path.sliced(slash + 1);
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        temporary = folder + '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36)
                    + ".new";
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Puts the finished temporary file at path where nothing stands there:
// a rename that never replaces, or a hard link where the file system does
// not offer that rename.
int placeExclusively(const QByteArray &temporary, const QByteArray &path)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(temporary.constData(), path.constData()) != 0)
        return errno;
    ::unlink(temporary.constData());
    return 0;
}

std::optional<QString> WriteIntoNode(const QString &path, const QByteArray &data)
{
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : 0;
    if (error == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        error = EEXIST; // it changed since it was looked at: left alone
    if (error == 0)
        error = writeAll(fd, data);
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == EEXIST)
        return notRegularReason();
    return error ? std::optional<QString>(systemReason(error)) : std::nullopt;
}

#endif

} // namespace

std::optional<QString> ReadWholeFile(const QString &path, QByteArray &data, qint64 maxSize)
{
    // Looked at before opening: a named pipe would block the window until
    // someone writes to it, a device such as /dev/zero never ends, and
    // opening a serial port has effects of its own.
    const QFileInfo info(path);
    if (info.isDir())
        return folderReason();
    if (info.exists() && !info.isFile())
        return notRegularReason();
    QFile in(path);
#ifdef Q_OS_UNIX
    // Opened without blocking and looked at again, in case it was swapped
    // for a pipe meanwhile.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegularReason();
    }
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return in.errorString();
    }
#else
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
#endif
    if (maxSize >= 0 && in.size() > maxSize)
        return tooLargeReason(maxSize);
    data = maxSize >= 0 ? in.read(maxSize + 1) : in.readAll();
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    if (maxSize >= 0 && data.size() > maxSize)
        return tooLargeReason(maxSize);
    if (data.size() != in.size())
        return QCoreApplication::translate("WholeFile", "файл прочитан не полностью");
    return std::nullopt;
}

std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &data, OtherTarget other)
{
#ifdef Q_OS_UNIX
    const QByteArray native = nativePath(path);
    struct stat st {};
    // Where nothing stood, another program may create the file between the
    // look and the creation (two reader-cli -o of one path at once). This
    // write replaces whatever stands there, so it looks again and replaces
    // that file, as it would have, had it come a moment later.
    constexpr int Looks = 3;
    for (int look = 1;; ++look) {
        if (::lstat(native.constData(), &st) == 0)
            break;
        if (errno != ENOENT)
            return systemReason(errno);
        bool existed = false;
        std::optional<QString> failure = CreateNewFile(path, data, &existed);
        if (!failure || !existed)
            return failure;
        if (look == Looks)
            return raceReason();
    }
    if (S_ISLNK(st.st_mode) && ::stat(native.constData(), &st) != 0)
        return errno == ENOENT ? danglingLinkReason() : systemReason(errno);
    if (S_ISDIR(st.st_mode))
        return folderReason();
    if (!S_ISREG(st.st_mode))
        return other == OtherTarget::WriteInto ? WriteIntoNode(path, data) : notRegularReason();
#else
    Q_UNUSED(other);
    if (QFileInfo(path).isDir())
        return folderReason();
#endif
    return ReplaceRegularFile(path, data);
}

std::optional<QString> CreateNewFile(const QString &path, const QByteArray &data, bool *existed)
{
    if (existed)
        *existed = false;
#ifdef Q_OS_UNIX
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (existed)
            *existed = true;
        if (S_ISLNK(st.st_mode))
            return ::stat(native.constData(), &st) != 0 ? danglingLinkReason() : linkReason();
        return existsReason();
    }
    QByteArray temporary;
    const int fd = createTemporaryBeside(native, temporary);
    if (fd < 0)
        return systemReason(errno);
    int error = writeAll(fd, data);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0)
        error = placeExclusively(temporary, native);
    ::unlink(temporary.constData());
    if (error == EEXIST) {
        if (existed)
            *existed = true;
        return existsReason();
    }
    return error ? std::optional<QString>(systemReason(error)) : std::nullopt;
#else
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (existed)
            *existed = out.exists();
        return out.errorString();
    }
    if (out.write(data) != data.size() || !out.flush()) {
        const QString reason = out.errorString();
        out.close();
        out.remove();
        return reason;
    }
    return std::nullopt;
#endif
}

std::optional<QString> AppendToFile(const QString &path, const QByteArray &data)
{
#ifdef Q_OS_UNIX
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return linkReason();
        if (S_ISDIR(st.st_mode))
            return folderReason();
        if (!S_ISREG(st.st_mode))
            return notRegularReason();
    }
    const int fd = ::open(native.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == ELOOP ? linkReason() : systemReason(errno);
    int error = ::fstat(fd, &st) != 0 ? errno : 0;
    const bool regular = error == 0 && S_ISREG(st.st_mode);
    if (error == 0 && regular)
        error = writeAll(fd, data);
    ::close(fd);
    if (error == 0 && !regular)
        return notRegularReason();
    return error ? std::optional<QString>(systemReason(error)) : std::nullopt;
#else
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || out.write(data) != data.size())
        return out.errorString();
    return std::nullopt;
#endif
}

} // namespace cards
