#include "registrylink.h"

#include "registry.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;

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
    // A name the bridge does not take for an entry while it is being made.
    const std::string temporary = folder + "/.new-" + std::to_string(getpid()) + '-' + name;
    unlink(temporary.c_str());
    if (symlink(devicePath.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot create the link " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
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
    m_path.clear();
    m_target.clear();
}
