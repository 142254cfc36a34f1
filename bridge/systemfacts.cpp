/*
 * Gathers what the diagnosis of a port needs from /proc, the account databases and the device
 * node. portHolders() joins two sources, the kernel's lock table and the open descriptors of each
 * process it can look into, while addNodeFacts() fills in the node's mode, its group and the
 * user's relation to that group. The folders for /proc and udev's data are parameters, but
 * accounts and groups come from the running system. Failures are not reported: what could not be
 * read is left out of the result.
 */
#include "systemfacts.h"

#include "usbscan.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ovusb {

namespace {

// The most room given to one passwd or group record with its member list; the
// lookups start from what the system suggests and grow only for a record that
// needs more (a group with many members).
constexpr std::size_t kAccountRecordBytes = 64 * 1024;
// A process's name in /proc/<pid>/comm is at most 15 bytes and a line end.
constexpr std::size_t kProcessNameBytes = 64;

using Folder = std::unique_ptr<DIR, int (*)(DIR *)>;

Folder openFolder(const std::string &path)
{
    // When opendir() fails the handle is null, and unique_ptr does not call closedir() for it.
    return Folder(opendir(path.c_str()), closedir);
}

bool isNumber(const char *text)
{
    // Picks the process folders out of /proc. Empty text is no number, and the cast is needed
    // because isdigit() is undefined for a negative char.
    return *text && std::all_of(text, text + std::char_traits<char>::length(text),
                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string processName(const std::string &procRoot, pid_t pid)
{
    std::string name;
    readSmallFile(procRoot + '/' + std::to_string(pid) + "/comm", name, kProcessNameBytes);
    return trimmed(name);
}

// Compares the text of each descriptor's link with `target`, so the caller must pass the resolved
// path: a symbolic link to the device would match nothing.
std::vector<pid_t> openers(const std::string &procRoot, const std::string &target)
{
    std::vector<pid_t> pids;
    Folder proc = openFolder(procRoot);
    if (!proc || target.empty())
        return pids;
    while (const dirent *entry = readdir(proc.get())) {
        if (!isNumber(entry->d_name))
            continue;
        const std::string fdFolder = procRoot + '/' + entry->d_name + "/fd";
        Folder fds = openFolder(fdFolder);
        if (!fds)
            continue; // another user's process
        while (const dirent *fd = readdir(fds.get())) {
            char link[PATH_MAX];
            const ssize_t length = readlink((fdFolder + '/' + fd->d_name).c_str(), link, sizeof link - 1);
            // The entries "." and ".." are no links, so readlink() fails on them and they drop out
            // here.
            if (length > 0 && std::string(link, std::size_t(length)) == target) {
                pids.push_back(pid_t(std::atol(entry->d_name)));
                // One match is enough; going on could list the same process twice.
                break;
            }
        }
    }
    return pids;
}

// Serves getpwuid_r() and getgrgid_r() alike. The strings in `record` point into `buffer`, so the
// caller owns both and must keep the buffer unchanged while it uses the record.
template <typename Record, typename Id>
bool lookUpRecord(int (*lookup)(Id, Record *, char *, std::size_t, Record **), Id id, int sizeHint,
                  Record &record, std::vector<char> &buffer)
{
    const long suggested = sysconf(sizeHint);
    buffer.resize(suggested > 0 ? std::min(std::size_t(suggested), kAccountRecordBytes) : 1024);
    for (;;) {
        Record *found = nullptr;
        const int error = lookup(id, &record, buffer.data(), buffer.size(), &found);
        // From 1024 bytes the buffer doubles up to six times to reach 65536; a record that does
        // not fit even then counts as not found.
        if (error == ERANGE && buffer.size() < kAccountRecordBytes) {
            buffer.resize(std::min(buffer.size() * 2, kAccountRecordBytes));
            continue;
        }
        // The lookup returns 0 with a null `found` when there is no such record, so both are
        // tested.
        return error == 0 && found;
    }
}

// Asks the account database, not the running process. The answer can differ from
// processHasGroup(): a user added to a group after logging in is a member here while the session's
// processes still lack the group.
bool accountInGroup(gid_t gid)
{
    std::vector<char> buffer;
    passwd account {};
    if (!lookUpRecord(getpwuid_r, geteuid(), _SC_GETPW_R_SIZE_MAX, account, buffer))
        return false;
    // The primary group is tested on its own because a group's member list usually does not name
    // the users who have it as their primary one.
    if (account.pw_gid == gid)
        return true;
    // Copied, since the next lookup reuses the buffer that pw_name points into.
    const std::string user = account.pw_name;
    group entry {};
    if (!lookUpRecord(getgrgid_r, gid, _SC_GETGR_R_SIZE_MAX, entry, buffer))
        return false;
    for (char **member = entry.gr_mem; member && *member; ++member) {
        if (user == *member)
            return true;
    }
    return false;
}

std::string groupName(gid_t gid)
{
    std::vector<char> buffer;
    group entry {};
    if (!lookUpRecord(getgrgid_r, gid, _SC_GETGR_R_SIZE_MAX, entry, buffer))
        return std::to_string(gid);
    return entry.gr_name;
}

bool processHasGroup(gid_t gid)
{
    // getgroups() may leave out the effective group, so that one is tested separately.
    if (getegid() == gid)
        return true;
    // A size of 0 only asks for the number of groups; the second call fetches them.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(std::size_t(std::max(count, 0)));
    const int filled = getgroups(int(groups.size()), groups.data());
    return filled > 0 && std::find(groups.begin(), groups.begin() + filled, gid) != groups.begin() + filled;
}

} // namespace

std::vector<ProcessEntry> runningProcesses(const std::string &procRoot, const std::vector<std::string> &names)
{
    std::vector<ProcessEntry> processes;
    Folder proc = openFolder(procRoot);
    if (!proc || names.empty())
        return processes;
    while (const dirent *entry = readdir(proc.get())) {
        if (!isNumber(entry->d_name))
            continue;
        const pid_t pid = pid_t(std::atol(entry->d_name));
        std::string name = processName(procRoot, pid);
        // The whole name must match. The kernel cuts comm to 15 bytes, so a longer entry in
        // `names` never matches.
        if (std::find(names.begin(), names.end(), name) != names.end())
            processes.push_back({pid, std::move(name)});
    }
    return processes;
}

std::vector<pid_t> lockHolderPids(const std::string &locksText, unsigned major, unsigned minor,
                                  unsigned long inode)
{
    // "1: FLOCK  ADVISORY  WRITE 4242 00:19:6 0 EOF", the device in hexadecimal.
    std::vector<pid_t> pids;
    std::istringstream lines(locksText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, type, mode, access, file;
        long pid = 0;
        // A line with "->" in its second field is a process waiting for the lock, not one holding
        // it.
        if (!(fields >> number >> type) || type == "->" || !(fields >> mode >> access >> pid >> file))
            continue;
        unsigned fileMajor = 0, fileMinor = 0;
        unsigned long fileInode = 0;
        // "00:19:6" reads as major 0, minor 25 and inode 6, as only the device is hexadecimal. A
        // pid of -1 or 0 names no process and is passed over.
        if (std::sscanf(file.c_str(), "%x:%x:%lu", &fileMajor, &fileMinor, &fileInode) == 3
            && fileMajor == major && fileMinor == minor && fileInode == inode && pid > 0)
            pids.push_back(pid_t(pid));
    }
    return pids;
}

std::vector<ProcessEntry> portHolders(const std::string &procRoot, const std::string &devicePath)
{
    std::vector<pid_t> pids;
    struct stat node {};
    std::string locks;
    // The lock table names a file by the file system it lies on and its inode, hence st_dev here
    // and not the terminal's own number in st_rdev.
    if (stat(devicePath.c_str(), &node) == 0 && readSmallFile(procRoot + "/locks", locks))
        pids = lockHolderPids(locks, major(node.st_dev), minor(node.st_dev), node.st_ino);
    // Descriptors add the processes that opened the port without locking it, and the lock table
    // covers those whose fd folder is closed to us. A process found both ways is listed once.
    for (const pid_t pid : openers(procRoot, realPath(devicePath))) {
        if (std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
    }
    std::vector<ProcessEntry> holders;
    for (const pid_t pid : pids) {
        if (pid != getpid())
            holders.push_back({pid, processName(procRoot, pid)});
    }
    return holders;
}

void addNodeFacts(PortFacts &facts, const std::string &devicePath, const std::string &udevDataRoot)
{
    struct stat node {};
    // Without a node the facts keep the values they came with.
    if (stat(devicePath.c_str(), &node) != 0)
        return;
    facts.nodeMode = node.st_mode;
    facts.nodeGroup = groupName(node.st_gid);
    facts.inNodeGroup = processHasGroup(node.st_gid);
    facts.accountInNodeGroup = accountInGroup(node.st_gid);
    if (S_ISCHR(node.st_mode)) {
        // udev files a character device under its own number: major 188 and minor 0 give "c188:0".
        readSmallFile(udevDataRoot + "/c" + std::to_string(major(node.st_rdev)) + ':'
                          + std::to_string(minor(node.st_rdev)),
                      facts.udevData);
    }
}

} // namespace ovusb
