/*
 * Turns a pair of IDs and a serial into a registry entry's name and back, and builds the folder
 * and lock file paths that go with such names. Both parsers rest on parseHexId(): the one for
 * registry names hands it exactly four characters per ID, the other whatever stands on either side
 * of the colon. Text that does not fit gives an empty optional, and no file is touched.
 */
#include "registry.h"

#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace ovusb {

namespace {

// Hexadecimal digits of one ID in a registry name.
constexpr std::size_t kIdDigits = 4;
constexpr char kNameSeparator = '-';

std::optional<uint16_t> parseHexId(const std::string &text, std::size_t maxDigits)
{
    // Both callers allow at most four digits, so the value stays within 0xFFFF and the cast at the
    // end loses nothing.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return uint16_t(value);
}

} // namespace

// The Windows bridge uses only the names and IDs; its readers are COM ports.
#ifndef _WIN32
std::string registryFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/ovusb";
    return "/tmp/ovusb-" + std::to_string(getuid());
}
#endif

std::string formatRegistryName(uint16_t vid, uint16_t pid, const std::string &serial)
{
    char ids[16];
    // Two IDs of four digits, two separators and the NUL take 11 bytes of the 16.
    std::snprintf(ids, sizeof ids, "%04X%c%04X%c", unsigned(vid), kNameSeparator, unsigned(pid),
                  kNameSeparator);
    return ids + serial;
}

std::string registryLockPath(const std::string &link)
{
    return link + ".lock";
}

std::optional<RegistryName> parseRegistryName(const std::string &name)
{
    const std::size_t first = kIdDigits;
    const std::size_t second = 2 * kIdDigits + 1;
    // The separators stand at 4 and 9, so the shortest name accepted has 11 characters. The size
    // is tested first, which keeps both index reads in range and refuses an empty serial.
    if (name.size() <= second + 1 || name[first] != kNameSeparator || name[second] != kNameSeparator)
        return std::nullopt;
    const auto vid = parseHexId(name.substr(0, kIdDigits), kIdDigits);
    const auto pid = parseHexId(name.substr(first + 1, kIdDigits), kIdDigits);
    if (!vid || !pid)
        return std::nullopt;
    return RegistryName{*vid, *pid, name.substr(second + 1)};
}

std::optional<std::pair<uint16_t, uint16_t>> parseVidPid(const std::string &text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto vid = parseHexId(text.substr(0, colon), kIdDigits);
    // A second colon ends up in this part and fails there, as it is no hexadecimal digit.
    const auto pid = parseHexId(text.substr(colon + 1), kIdDigits);
    if (!vid || !pid)
        return std::nullopt;
    return std::make_pair(*vid, *pid);
}

} // namespace ovusb
