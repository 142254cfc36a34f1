/*
 * Finds the live readers announced in a registry folder and answers later whether an entry still
 * holds. Each name passes a chain of checks: it parses, it is a symbolic link, its lock is held,
 * its target is a reader's terminal. An entry that fails one is skipped and the listing goes on.
 */
#include "registryscan.h"

#include "registry.h"
#include "terminaldevice.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovusb {

namespace {

bool isPrivateFolder(const std::string &folder)
{
    struct stat st {};
    // lstat() does not follow links, so a symbolic link in the folder's place is refused even when
    // it leads to a folder of ours.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The absolute path a link names, relative targets taken from the link's folder.
std::string linkTarget(const std::string &folder, const std::string &link)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string target(buffer, std::size_t(length));
    if (target.front() != '/')
        target = folder + '/' + target;
    return target;
}

} // namespace

std::vector<ListedDevice> listRegistryDevices(const std::string &folder, bool *shortOfDescriptors)
{
    const auto noteShortage = [&] {
        if (shortOfDescriptors && (errno == EMFILE || errno == ENFILE))
            *shortOfDescriptors = true;
    };
    std::vector<ListedDevice> devices;
    if (!isPrivateFolder(folder))
        return devices;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        noteShortage();
        return devices;
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir.get()))
        names.emplace_back(entry->d_name);
    // readdir() promises no order; sorting keeps the listing the same from one call to the next.
    std::sort(names.begin(), names.end());

    for (const std::string &name : names) {
        const auto parsed = parseRegistryName(name);
        if (!parsed)
            continue;
        const std::string link = folder + '/' + name;
        struct stat st {};
        // An entry's lock file parses as a registry name too, with ".lock" at the end of its
        // serial. It is dropped here because it is not a link.
        if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        // Cleared so that an EMFILE left by an earlier call is not taken for a shortage met by
        // this entry.
        errno = 0;
        if (!registryEntryIsAlive(link)) {
            noteShortage();
            continue;
        }
        const std::string target = linkTarget(folder, link);
        if (target.empty() || stat(target.c_str(), &st) != 0 || !isReaderTerminal(st))
            continue;
        devices.push_back({parsed->vid, parsed->pid, cutSerial(parsed->serial), target, link, false});
    }
    return devices;
}

bool registryEntryIsAlive(const std::string &link)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO of that name, and O_NOFOLLOW refuses a
    // link.
    const int fd = open(registryLockPath(link).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool held = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Getting the lock means no one holds it; it is let go at once.
    if (held && flock(fd, LOCK_EX | LOCK_NB) == 0)
        held = false;
    else if (held)
        held = errno == EWOULDBLOCK;
    close(fd);
    return held;
}

bool registryEntryPointsAt(const std::string &link, const std::string &devicePath)
{
    const std::string folder = link.substr(0, link.rfind('/'));
    // The listing took its device path from linkTarget() too, so the two texts are equal as long
    // as the link is unchanged.
    return linkTarget(folder, link) == devicePath;
}

} // namespace ovusb
