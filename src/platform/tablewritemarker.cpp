#include "platform/tablewritemarker.h"



#include <QFile>

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <QDir>

#include <string>

#include <windows.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// Only the user may look into the folder: the markers steer what the tool
// sends to a reader.
constexpr mode_t MarkerFolderMode = 0700;
constexpr mode_t MarkerFileMode = 0600;

QByteArray MarkerFolderName()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? "/tmp/ovusb-writes-" + QByteArray::number(getuid()) : runtime + "/ovusb-writes";
}

// The folder, created when missing and asked to; empty when it is not a
// private folder of this user.
QByteArray MarkerFolder(bool create)
{
    const QByteArray folder = MarkerFolderName();
    if (create)
        mkdir(folder.constData(), MarkerFolderMode);
    struct stat st{};
    if (lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 0777) != MarkerFolderMode)
        return {};
    return folder;
}
#endif

#ifdef Q_OS_WIN
// Every opener shares reading, writing and deleting, so that the writer can
// remove its marker while another program has it open to look.
constexpr DWORD MarkerSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The lock is on one byte far past the marker's text: Windows' locks keep
// other handles from the bytes they cover, and a person may want to read who
// wrote.
constexpr DWORD LockOffsetHigh = 1;

QString MarkerFolderName()
{
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = qEnvironmentVariable("TEMP");
    if (base.isEmpty() || !QDir::isAbsolutePath(QDir::fromNativeSeparators(base)))
        return {};
    return QDir::fromNativeSeparators(base) + QStringLiteral("/ovusb-writes");
}

std::wstring Native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString MarkerFolder(bool create)
{
    const QString folder = MarkerFolderName();
    if (folder.isEmpty())
        return {};
    if (create)
        ::CreateDirectoryW(Native(folder).c_str(), nullptr);
    const DWORD attributes = ::GetFileAttributesW(Native(folder).c_str());
    // A folder, not a link to one elsewhere.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)
        || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    return folder;
}

bool LockMarker(HANDLE file)
{
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void UnlockMarker(HANDLE file)
{
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    ::UnlockFileEx(file, 0, 1, 0, &at);
}
#endif

QString MarkerPath(const QByteArray &serial, bool createFolder)
{
#ifdef Q_OS_WIN
    if (serial.isEmpty())
        return {};
    const QString folder = MarkerFolder(createFolder);
    if (folder.isEmpty())
        return {};
    // Percent-encoded, a serial is a safe name ('%' is allowed in Windows
    // names); the prefix keeps a serial such as "COM1" or "NUL" from naming
    // one of the devices that Windows finds under those names in any folder.
    return folder + QStringLiteral("/serial-") + QString::fromLatin1(serial.toPercentEncoding())
           + QStringLiteral(".table-write");
#elif defined(Q_OS_UNIX)
    if (serial.isEmpty())
        return {};
    const QByteArray folder = MarkerFolder(createFolder);
    if (folder.isEmpty())
        return {};
    // A serial is any bytes a device reports; percent-encoded it is a safe name.
    return QFile::decodeName(folder + '/' + serial.toPercentEncoding() + ".table-write");
#else
    Q_UNUSED(serial);
    Q_UNUSED(createFolder);
    return {};
#endif
}

} // namespace

QString TableWriteMarkerPath(const QByteArray &serial)
{
    return MarkerPath(serial, false);
}

TableWriteMarker::TableWriteMarker(const QByteArray &serial)
{
#ifdef Q_OS_WIN
    constexpr int Attempts = 2;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < Attempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        m_path = MarkerPath(serial, true);
        if (m_path.isEmpty())
            return;
        file = ::CreateFileW(Native(m_path).c_str(), GENERIC_READ | GENERIC_WRITE, MarkerSharing, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (!LockMarker(file)) {
        ::CloseHandle(file);
        return;
    }
    // For a person who finds it: who wrote.
    const QByteArray pid = QByteArray::number(qint64(::GetCurrentProcessId())) + "\r\n";
    DWORD written = 0;
    if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !::SetEndOfFile(file)
        || !::WriteFile(file, pid.constData(), DWORD(pid.size()), &written, nullptr) || written != DWORD(pid.size())) {
        ::DeleteFileW(Native(m_path).c_str());
        ::CloseHandle(file);
        return;
    }
    m_handle = file;
#elif defined(Q_OS_UNIX)
    // Twice: another writer may take away the folder, empty for a moment,
    // between its making and the file's.
    constexpr int Attempts = 2;
    int fd = -1;
    for (int attempt = 0; attempt < Attempts && fd < 0; ++attempt) {
        m_path = MarkerPath(serial, true);
        if (m_path.isEmpty())
            return;
        fd = open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, MarkerFileMode);
    }
    if (fd < 0)
        return;
    const QByteArray path = QFile::encodeName(m_path);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return;
    }
    // For a person who finds it: who wrote.
    const QByteArray pid = QByteArray::number(qint64(getpid())) + '\n';
    if (ftruncate(fd, 0) != 0 || write(fd, pid.constData(), size_t(pid.size())) != pid.size()) {
        unlink(path.constData());
        close(fd);
        return;
    }
    m_fd = fd;
#endif
}

TableWriteMarker::~TableWriteMarker()
{
#ifdef Q_OS_WIN
    if (!m_handle)
        return;
    // Gone before the lock is let go: a file being deleted cannot be opened,
    // so an opener never finds it free and there.
    ::DeleteFileW(Native(m_path).c_str());
    ::CloseHandle(m_handle);
    ::RemoveDirectoryW(Native(MarkerFolderName()).c_str());
#elif defined(Q_OS_UNIX)
    if (m_fd < 0)
        return;
    // Gone before the lock is let go: an opener never finds it free and there.
    unlink(QFile::encodeName(m_path).constData());
    close(m_fd);
    // The folder goes with its last marker; one still in use stays.
    rmdir(MarkerFolderName().constData());
#endif
}

void TableWriteMarker::Touch()
{
#ifdef Q_OS_WIN
    if (m_handle) {
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        ::SetFileTime(m_handle, nullptr, nullptr, &now);
    }
#elif defined(Q_OS_UNIX)
    if (m_fd >= 0)
        futimens(m_fd, nullptr);
#endif
}

namespace {

// Stays silent until TableModeQuietMs after the marker's last change. A
// clock set back makes the change look recent: never more than the whole
// quiet time.
void WaitOutQuietTime(std::chrono::system_clock::time_point lastChange,
                      const std::function<void(int milliseconds)> &pause)
{
    using namespace std::chrono;
    const auto sinceChange = duration_cast<milliseconds>(system_clock::now() - lastChange).count();
    const int wait = int(std::clamp<qint64>(TableModeQuietMs - sinceChange, 0, TableModeQuietMs));
    if (wait <= 0)
        return;
    if (pause)
        pause(wait);
    else
        std::this_thread::sleep_for(milliseconds(wait));
}

} // namespace

bool TakeCutOffTableWrite(const QByteArray &serial, const std::function<void(int milliseconds)> &pause,
                          const std::function<void()> &beforeRemoving)
{
#ifdef Q_OS_WIN
    const QString markerPath = TableWriteMarkerPath(serial);
    if (markerPath.isEmpty())
        return false;
    const std::wstring path = Native(markerPath);
    // A marker being removed by the write that ended cannot be opened.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, MarkerSharing, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written{};
    // A marker that a live program holds is its own business.
    if (!LockMarker(file) || !::GetFileTime(file, nullptr, nullptr, &written)) {
        ::CloseHandle(file);
        return false;
    }
    using namespace std::chrono;
    // FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970's.
    constexpr qint64 FileTimeUnixEpoch = 116444736000000000LL;
    const qint64 ticks = (qint64(written.dwHighDateTime) << 32 | written.dwLowDateTime) - FileTimeUnixEpoch;
    WaitOutQuietTime(system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(ticks * 100))), pause);
    if (beforeRemoving)
        beforeRemoving();
    ::DeleteFileW(path.c_str());
    UnlockMarker(file);
    ::CloseHandle(file);
    ::RemoveDirectoryW(Native(MarkerFolderName()).c_str());
    return true;
#elif defined(Q_OS_UNIX)
    const QString markerPath = TableWriteMarkerPath(serial);
    if (markerPath.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(markerPath);
    const int fd = open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat held{};
    struct stat named{};
    // A marker that a live program holds is its own business; one removed
    // meanwhile belonged to a write that ended.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 || stat(path.constData(), &named) != 0
        || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        close(fd);
        return false;
    }
    using namespace std::chrono;
    WaitOutQuietTime(system_clock::time_point(duration_cast<system_clock::duration>(
                         seconds(held.st_mtim.tv_sec) + nanoseconds(held.st_mtim.tv_nsec))),
                     pause);
    if (beforeRemoving)
        beforeRemoving();
    unlink(path.constData());
    close(fd);
    rmdir(MarkerFolderName().constData());
    return true;
#else
    Q_UNUSED(serial);
    Q_UNUSED(pause);
    Q_UNUSED(beforeRemoving);
    return false;
#endif
}
