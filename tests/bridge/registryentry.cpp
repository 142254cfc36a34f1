/*
 * Makes a link and its lock file in create and removes both on destruction; the descriptor kept
 * open in between is what holds the lock.
 */
#include "registryentry.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

RegistryEntry::~RegistryEntry()
{
    // Before create names the link, lockPath() would be just ".lock" in the current folder.
    if (!m_linkPath.isEmpty()) {
        QFile::remove(m_linkPath);
        QFile::remove(lockPath());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool RegistryEntry::create(const QString &registryFolder, const QString &name, const QString &target, Lock lock)
{
    if (!QDir().mkpath(registryFolder))
        return false;
    QFile::setPermissions(registryFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_linkPath = registryFolder + QLatin1Char('/') + name;
    m_lockFd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        return false;
    // LOCK_NB makes create fail at once when the lock is taken, instead of waiting.
    if (lock == Lock::Held && flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
        return false;
    if (lock == Lock::Free) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return QFile::link(target, m_linkPath);
}
