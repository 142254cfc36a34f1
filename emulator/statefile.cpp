/*
 * Converts the reader's state to and from text of "key=value" lines, one line for each card, and
 * keeps that text in a file. Saving writes a temporary file and renames it over the old one, so an
 * interrupted save leaves the earlier state in place. Loading hands over a state only after every
 * line has passed. The temporaries carry their writer's pid, by which a later cleanup tells
 * abandoned ones from those still being written.
 */
#include "statefile.h"

#include "cardrecord.h"
#include "settingrules.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace {

// A state file of 250 cards is under 10 KiB; anything far larger is not one.
constexpr std::size_t kMaxStateFileBytes = 1024 * 1024;

// A temporary state file: the state file's name, this, the writer's pid,
// '-' and mkstemp's six characters.
constexpr char kTemporaryInfix[] = ".tmp-";
constexpr std::size_t kMkstempSuffixLength = 6;

bool isMkstempSuffix(const std::string &text)
{
    return text.size() == kMkstempSuffixLength
           && std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Whether the name (after the state file's name) is one of a temporary file
// whose writer is gone.
bool isStaleTemporarySuffix(const std::string &rest)
{
    // This form has no pid to ask about, so a dot and six letters or digits are enough.
    if (rest.size() == kMkstempSuffixLength + 1 && rest[0] == '.')
        return isMkstempSuffix(rest.substr(1));
    const std::string infix = kTemporaryInfix;
    if (rest.compare(0, infix.size(), infix) != 0)
        return false;
    // For ".tmp-4711-a1B2c3" this is "4711-a1B2c3", with 4711 as the writer.
    const std::string tail = rest.substr(infix.size());
    const auto dash = tail.find('-');
    if (dash == std::string::npos || dash == 0 || !isMkstempSuffix(tail.substr(dash + 1)))
        return false;
    const std::string pidText = tail.substr(0, dash);
    // Nine digits fit both long and a 32-bit pid_t, so the conversion below cannot throw or wrap.
    if (!std::all_of(pidText.begin(), pidText.end(), [](char c) { return c >= '0' && c <= '9'; }) || pidText.size() > 9)
        return false;
    const pid_t pid = pid_t(std::stol(pidText));
    // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH counts as
    // gone; a refusal for lack of permission means that the writer is alive under another user.
    return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

bool parseCardLine(const std::string &value, ReaderState &state)
{
    const auto comma = value.find(',');
    if (comma == std::string::npos)
        return false;
    const auto number = parseUnsigned(value.substr(0, comma));
    const auto outputs = parseUnsigned(value.substr(comma + 1));
    // The outputs have to fit the record's four bytes, and a full table of 3000 bytes refuses the
    // 251st card. Repeated card numbers are not looked for.
    if (!number || !outputs || *outputs > std::numeric_limits<uint32_t>::max()
        || state.cardTable.size() >= kMaxTableBytes)
        return false;
    uint8_t bytes[kCardRecordBytes];
    encodeCardRecord({*number, uint32_t(*outputs)}, bytes);
    state.cardTable.insert(state.cardTable.end(), bytes, bytes + kCardRecordBytes);
    return true;
}

bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take only part of the text, so the loop goes on from where it stopped. A
        // signal is no failure, but a count of zero is, or the loop might never end.
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += std::size_t(count);
    }
    return true;
}

} // namespace

std::string formatState(const ReaderState &state)
{
    std::ostringstream out;
    out << "# reader-emulator state\n"
        << "mode=" << state.settings.mode << '\n'
        << "address=" << state.settings.address << '\n'
        << "speed=" << state.settings.speed << '\n';
    // Bytes at the end that do not make a whole record are left out.
    for (std::size_t at = 0; at + kCardRecordBytes <= state.cardTable.size(); at += kCardRecordBytes) {
        const CardRecord record = decodeCardRecord(state.cardTable.data() + at);
        out << "card=" << record.number << ',' << record.packedOutputs << '\n';
    }
    return out.str();
}

bool parseState(const std::string &text, ReaderState &state, std::string &error)
{
    // Starts from the defaults, so a setting the text leaves out gets its default, not the
    // caller's value. When a setting is repeated, the last line counts.
    ReaderState parsed;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const auto equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        bool ok = equals != std::string::npos;
        if (ok && key == "mode") {
            const auto mode = parseMode(value);
            ok = mode.has_value();
            // The fallback is never handed out: ok is false then and the parsed state is
            // discarded.
            parsed.settings.mode = mode.value_or(0);
        } else if (ok && key == "address") {
            ok = isValidAddress(value);
            parsed.settings.address = value;
        } else if (ok && key == "speed") {
            const auto speed = parseSpeed(value);
            ok = speed.has_value();
            parsed.settings.speed = speed.value_or(0);
        } else if (ok && key == "card") {
            ok = parseCardLine(value, parsed);
        } else {
            // An unknown key or a line without '=' makes the whole text invalid.
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": not a valid state line: " + line;
            return false;
        }
    }
    state = parsed;
    return true;
}

bool loadStateFile(const std::string &path, ReaderState &state, std::string &error)
{
    // A pipe would stop the emulator until someone writes to it, a device
    // such as /dev/zero never ends.
    struct stat st {};
    // A path that does not exist passes here and is dealt with after the open.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing file is not an error: the caller's state stays as it came in.
        if (errno == ENOENT)
            return true;
        error = systemError("cannot read", path);
        return false;
    }
    // Asks for one byte over the limit: a file of exactly 1 MiB is accepted, and a larger one is
    // recognised without reading all of it.
    std::string text(kMaxStateFileBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    if (text.size() > kMaxStateFileBytes) {
        error = path + ": too large for a state file";
        return false;
    }
    if (!parseState(text, state, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool saveStateFile(const std::string &path, const ReaderState &state, std::string &error)
{
    // The file has to lie in the same folder, since rename() does not work across file systems.
    // mkstemp() replaces the six X in place and creates the file for this user only, and that mode
    // stays with the saved file.
    std::string temporary = path + kTemporaryInfix + std::to_string(getpid()) + "-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = systemError("cannot create a file beside", path);
        return false;
    }
    // Synced before the rename; otherwise a crash could leave the final name on content that never
    // reached the disk.
    const bool written = writeAll(fd, formatState(state)) && fsync(fd) == 0;
    // close() may change errno, so the cause of a failed write is kept for the message.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        errno = written ? errno : savedErrno;
        error = systemError("cannot write", path);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts only once the folder is synced.
    const auto slash = path.rfind('/');
    // "data/state" gives "data". A file directly under the root needs its own case, as the part
    // before the slash is empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced does not fail the save, as the new file is already
    // in place.
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

int removeStaleStateTemporaries(const std::string &path)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *entry = readdir(dir.get())) {
        const std::string entryName = entry->d_name;
        // The name has to go on after the state file's own name, so the state file itself is never
        // a candidate.
        if (entryName.size() <= name.size() || entryName.compare(0, name.size(), name) != 0
            || !isStaleTemporarySuffix(entryName.substr(name.size())))
            continue;
        const std::string entryPath = folder + '/' + entryName;
        struct stat st {};
        // Only regular files of this user: nothing else was ever written here.
        if (lstat(entryPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
            continue;
        // Counts only files really removed; one that cannot be removed is passed over.
        if (unlink(entryPath.c_str()) == 0)
            ++removed;
    }
    return removed;
}
