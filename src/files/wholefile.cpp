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

#ifdef Q_OS_WIN
#include <QDir>

#include <algorithm>
#include <string>

#include <windows.h>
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

#ifndef Q_OS_WIN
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
#endif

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

#ifdef Q_OS_WIN

QString systemReason(DWORD error)
{
    return qt_error_string(int(error));
}

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A new file beside the path, created exclusively; its handle, or
// INVALID_HANDLE_VALUE with the last error set.
HANDLE createTemporaryBeside(const QString &path, std::wstring &temporary)
{
    const QString clean = QDir::fromNativeSeparators(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : clean.first(slash + 1);
    const QString name = clean.sliced(slash + 1);
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        temporary = nativePath(folder + QLatin1Char('.') + name + QLatin1Char('.')
                               + QString::number(QRandomGenerator::global()->generate(), 36)
                               + QStringLiteral(".new"));
        const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Writes data into a new temporary file beside path and flushes it to the
// disk, so that the file that takes the path's place is whole; the error, or
// 0. The temporary file is gone again on a failure.
DWORD writeTemporaryBeside(const QString &path, const QByteArray &data, std::wstring &temporary)
{
    const HANDLE file = createTemporaryBeside(path, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    DWORD error = 0;
    qsizetype done = 0;
    while (error == 0 && done < data.size()) {
        const DWORD chunk = DWORD(std::min<qsizetype>(data.size() - done, 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data.constData() + done, chunk, &written, nullptr))
            error = ::GetLastError();
        else if (written == 0)
            error = ERROR_WRITE_FAULT;
        done += written;
    }
    if (error == 0 && !::FlushFileBuffers(file))
        error = ::GetLastError();
    ::CloseHandle(file);
    if (error != 0)
        ::DeleteFileW(temporary.c_str());
    return error;
}

// Puts the whole temporary file in the place of path, replacing what stands
// there when asked, by one move with write-through: a rename within the
// folder, so that the path names the old file or the new one at every moment,
// also when the program dies in the middle. (ReplaceFileW keeps the old
// file's attributes, but it moves the old file away before the new one in,
// and a program killed between the two leaves no file at the path.) The
// error, or 0; the temporary file is gone either way.
DWORD placeTemporary(const std::wstring &temporary, const QString &path, bool replace)
{
    const std::wstring target = nativePath(path);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // A file that another program has open for a moment (a second writer's
    // move onto the same name, a virus scanner, an indexer) refuses the move
    // with "access denied" or a sharing violation: it is tried again for a
    // short while before that counts.
    constexpr int MoveTries = 20;
    constexpr DWORD MoveRetryMs = 10;
    DWORD error = 0;
    for (int attempt = 1; attempt <= MoveTries; ++attempt) {
        error = ::MoveFileExW(temporary.c_str(), target.c_str(), flags) ? 0 : ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || !replace)
            break;
        ::Sleep(MoveRetryMs);
    }
    if (error != 0)
        ::DeleteFileW(temporary.c_str());
    return error;
}

std::optional<QString> ReplaceThroughTemporary(const QString &path, const QByteArray &data)
{
    std::wstring temporary;
    DWORD error = writeTemporaryBeside(path, data, temporary);
    if (error == 0)
        error = placeTemporary(temporary, path, true);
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
    return ReplaceRegularFile(path, data);
#elif defined(Q_OS_WIN)
    const QFileInfo info(path);
    if (info.isDir())
        return folderReason();
    if (info.exists() && !info.isFile()) {
        if (other == OtherTarget::Refuse)
            return notRegularReason();
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(data) != data.size())
            return out.errorString();
        return std::nullopt;
    }
    return ReplaceThroughTemporary(path, data);
#else
    Q_UNUSED(other);
    if (QFileInfo(path).isDir())
        return folderReason();
    return ReplaceRegularFile(path, data);
#endif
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
#elif defined(Q_OS_WIN)
    if (::GetFileAttributesW(nativePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (existed)
            *existed = true;
        return existsReason();
    }
    std::wstring temporary;
    DWORD error = writeTemporaryBeside(path, data, temporary);
    // A move that never replaces: the file appears whole or not at all.
    if (error == 0)
        error = placeTemporary(temporary, path, false);
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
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
