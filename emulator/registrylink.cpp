#include "registrylink.h"

#include "registry.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kLockFileMode = 0600;
// A bridge that tests whether an entry is alive holds its lock for an
// instant; taking it is tried again for this long before giving up.
constexpr int kLockAttempts = 50;
constexpr std::chrono::milliseconds kLockRetryPause{10};

// Whether `path` is still the file open as `fd`: the lock is only worth
// something on the file that the bridge finds under that name.
bool isSameFile(int fd, const std::string &path)
{
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

} // namespace

RegistryLink::RegistryLink(uint16_t vid, uint16_t pid, std::string serial)
    : m_vid(vid)
    , m_pid(pid)
    , m_serial(std::move(serial))
{
}

RegistryLink::~RegistryLink()
{
    remove();
}

bool RegistryLink::takeLock(const std::string &link, std::string &error)
{
    const std::string lockPath = ovusb::registryLockPath(link);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
        if (fd < 0) {
            error = "cannot open the lock file " + lockPath + ": " + std::strerror(errno);
            return false;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The previous holder may have removed the file between our open
            // and our lock: then start again on the file that is there now.
            if (isSameFile(fd, lockPath)) {
                m_lockFd = fd;
                return true;
            }
        } else if (errno != EWOULDBLOCK) {
            error = "cannot lock " + lockPath + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        close(fd);
        std::this_thread::sleep_for(kLockRetryPause);
    }
    error = "another reader is plugged in as " + link;
    return false;
}

bool RegistryLink::create(const std::string &devicePath, std::string &error)
{
    remove();
    const std::string folder = ovusb::registryFolder();
    if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = folder + " must be a folder of this user that no one else may write to";
        return false;
    }
    const std::string name = ovusb::formatRegistryName(m_vid, m_pid, m_serial);
    const std::string path = folder + '/' + name;
    // The lock first: the link is alive for the bridge only while it is held.
    if (!takeLock(path, error))
        return false;
    // A name the bridge does not take for an entry while it is being made.
    const std::string temporary = folder + "/.new-" + std::to_string(getpid()) + '-' + name;
    unlink(temporary.c_str());
    if (symlink(devicePath.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot create the link " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        releaseLock(path);
        return false;
    }
    m_path = path;
    m_target = devicePath;
    return true;
}

void RegistryLink::remove()
{
    if (m_path.empty())
        return;
    char target[PATH_MAX];
    const ssize_t length = readlink(m_path.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, std::size_t(length)) == m_target)
        unlink(m_path.c_str());
    releaseLock(m_path);
    m_path.clear();
    m_target.clear();
}

void RegistryLink::releaseLock(const std::string &link)
{
    if (m_lockFd < 0)
        return;
    const std::string lockPath = ovusb::registryLockPath(link);
    // Removed while still held, so that no one finds it free in between; a
    // file that someone else has put there is left alone.
    if (isSameFile(m_lockFd, lockPath))
        unlink(lockPath.c_str());
    close(m_lockFd);
    m_lockFd = -1;
}
