// What may stand at a path that a program reads or writes, made in a test's own
// folder: a regular file, nothing, a link to a regular file or to a device node,
// a named pipe, a folder, a link that leads nowhere, a file in a folder that
// cannot be written, and a disk that is full. Links, nodes, pipes, locked
// folders and a full disk are made with Linux's calls; on Windows only the
// regular file, the absent one and the folder are made (AllFileKinds() lists
// only those there).
#ifndef TESTS_SUPPORT_FILEKINDS_H
#define TESTS_SUPPORT_FILEKINDS_H

#include "filesizelimit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QString>

#include <QFileInfo>

#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

enum class FileKind {
    Regular,
    Absent,
    LinkToRegular,
    LinkToDevice,   // a link to a character device node (a copy of /dev/zero)
    Fifo,
    Directory,
    DanglingLink,
    ReadOnlyFolder, // a regular file in a folder nobody may write, root included
    FullDisk,       // a regular file, and every write beyond a few bytes fails
};
Q_DECLARE_METATYPE(FileKind)

#ifdef Q_OS_UNIX
// Makes an existing folder one that nobody may write into, root included
// (permission bits, and the immutable flag where root runs the test), for as
// long as the object lives.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder) : m_folder(folder)
    {
        if (chmod(QFile::encodeName(folder).constData(), 0555) != 0) {
            why = QStringLiteral("chmod failed");
            return;
        }
        m_changed = true;
        if (geteuid() != 0) {
            m_locked = true;
            return;
        }
        m_immutable = setImmutable(true);
        m_locked = m_immutable;
        if (!m_locked)
            why = QStringLiteral("root without an immutable flag on this file system");
    }
    ~FolderLock()
    {
        if (m_immutable)
            setImmutable(false);
        if (m_changed)
            chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool locked() const { return m_locked; }
    QString why;

private:
    bool setImmutable(bool on) const
    {
        const int fd = open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }

    QString m_folder;
    bool m_changed = false;
    bool m_immutable = false;
    bool m_locked = false;
};
#endif

// One path of the given kind, named `name` in `folder` (the folder must be the
// test's own; a read-only folder is made inside it).
class FileKindFixture
{
public:
    static constexpr int ZeroMajor = 1; // the device numbers of /dev/zero
    static constexpr int ZeroMinor = 5;
    static constexpr long FullDiskBytes = 4;

    FileKindFixture(const QString &folder, const QString &name, FileKind kind, const QByteArray &content)
        : m_kind(kind), m_content(content)
    {
        QString place = folder;
        if (kind == FileKind::ReadOnlyFolder) {
            place = folder + QStringLiteral("/locked");
            QDir().mkpath(place);
        }
        path = place + QLatin1Char('/') + name;
        target = folder + QStringLiteral("/target-of-") + name;
        const QByteArray native = QFile::encodeName(path);
        const QByteArray nativeTarget = QFile::encodeName(target);
        switch (kind) {
        case FileKind::Regular:
        case FileKind::ReadOnlyFolder:
        case FileKind::FullDisk:
            m_ready = writeFile(path, content);
            break;
        case FileKind::Absent:
            m_ready = true;
            break;
#ifdef Q_OS_UNIX
        case FileKind::LinkToRegular:
            m_ready = writeFile(target, content) && symlink(nativeTarget.constData(), native.constData()) == 0;
            break;
        case FileKind::LinkToDevice:
            m_ready = mknod(nativeTarget.constData(), S_IFCHR | 0666, makedev(ZeroMajor, ZeroMinor)) == 0
                      && symlink(nativeTarget.constData(), native.constData()) == 0;
            if (!m_ready)
                why = QStringLiteral("mknod needs root");
            break;
        case FileKind::Fifo:
            m_ready = mkfifo(native.constData(), 0666) == 0;
            break;
        case FileKind::DanglingLink:
            m_ready = symlink(nativeTarget.constData(), native.constData()) == 0;
            break;
#else
        default:
            why = QStringLiteral("made with Linux's calls only");
            break;
#endif
        case FileKind::Directory:
            m_ready = QDir().mkdir(path);
            break;
        }
#ifdef Q_OS_UNIX
        if (kind == FileKind::ReadOnlyFolder && m_ready) {
            m_lock = std::make_unique<FolderLock>(place);
            m_ready = m_lock->locked();
            why = m_lock->why;
        }
#endif
    }

    FileKindFixture(const FileKindFixture &) = delete;
    FileKindFixture &operator=(const FileKindFixture &) = delete;

    // False when this kind cannot be made here; why says so.
    bool ready() const { return m_ready; }

    // For FullDisk, the size limit to hold while the program writes; null otherwise.
    std::unique_ptr<FileSizeLimit> limitWrites() const
    {
        return m_kind == FileKind::FullDisk ? std::make_unique<FileSizeLimit>(FullDiskBytes) : nullptr;
    }

    // Whether a node, pipe, folder or dangling link is still exactly what it
    // was (a refused write must leave it so); for the other kinds, true.
    bool nodeUnchanged() const
    {
#ifndef Q_OS_UNIX
        if (m_kind == FileKind::Directory)
            return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()
                   && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        return true;
#else
        struct stat st {};
        const QByteArray native = QFile::encodeName(path);
        switch (m_kind) {
        case FileKind::LinkToDevice:
            return lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)
                   && lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISCHR(st.st_mode)
                   && st.st_rdev == makedev(ZeroMajor, ZeroMinor);
        case FileKind::Fifo:
            return lstat(native.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
        case FileKind::Directory:
            return lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)
                   && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        case FileKind::DanglingLink:
            return lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)
                   && lstat(QFile::encodeName(target).constData(), &st) != 0;
        default:
            return true;
        }
#endif
    }

    // The bytes of the regular file the path stands for (through the link
    // for LinkToRegular), empty when there is none.
    QByteArray regularContent() const
    {
        QFile file(m_kind == FileKind::LinkToRegular ? target : path);
#ifdef Q_OS_UNIX
        struct stat st {};
        if (stat(QFile::encodeName(file.fileName()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return {};
#else
        if (!QFileInfo(file.fileName()).isFile())
            return {};
#endif
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Whether the path is a link still (it was made one).
    bool isLink() const
    {
#ifdef Q_OS_UNIX
        struct stat st {};
        return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
#else
        return QFileInfo(path).isSymLink();
#endif
    }

    QString path;   // what the program is given
    QString target; // where a link leads
    QString why;

private:
    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    FileKind m_kind;
    QByteArray m_content;
    bool m_ready = false;
#ifdef Q_OS_UNIX
    std::unique_ptr<FolderLock> m_lock;
#endif
};

// One row for each kind, named after it, for a _data() table.
inline const QList<std::pair<const char *, FileKind>> &AllFileKinds()
{
    static const QList<std::pair<const char *, FileKind>> kinds{
        {"regular file", FileKind::Regular},
        {"absent", FileKind::Absent},
#ifndef Q_OS_UNIX
        {"folder", FileKind::Directory},
#else
        {"link to a regular file", FileKind::LinkToRegular},
        {"link to a device node", FileKind::LinkToDevice},
        {"named pipe", FileKind::Fifo},
        {"folder", FileKind::Directory},
        {"dangling link", FileKind::DanglingLink},
        {"read-only folder", FileKind::ReadOnlyFolder},
        {"full disk", FileKind::FullDisk},
#endif
    };
    return kinds;
}

#endif
