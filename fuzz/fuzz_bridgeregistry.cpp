// The bridge's names and lists from outside: a registry entry's name
// ("VVVV-PPPP-SERIAL"), a "vvvv:pppp" pair and the allow-list's text.
#include "fuzzcheck.h"
#include "registry.h"
#include "usbscan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

bool SameIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string VidPidText(uint16_t vid, uint16_t pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", unsigned(vid), unsigned(pid));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    // A name that parses is the name formatted from its parts, up to the case of the IDs.
    if (const auto name = ovusb::parseRegistryName(text)) {
        FUZZ_CHECK(!name->serial.empty());
        const std::string formatted = ovusb::formatRegistryName(name->vid, name->pid, name->serial);
        FUZZ_CHECK(SameIgnoringCase(formatted.substr(0, 10), text.substr(0, 10)));
        FUZZ_CHECK(formatted.substr(10) == text.substr(10));
        const auto again = ovusb::parseRegistryName(formatted);
        FUZZ_CHECK(again && again->vid == name->vid && again->pid == name->pid && again->serial == name->serial);
    }

    if (const auto pair = ovusb::parseVidPid(text))
        FUZZ_CHECK(ovusb::parseVidPid(VidPidText(pair->first, pair->second)) == pair);

    // Each pair taken stands on a line of its own: the list written back one
    // pair a line reads as the same list.
    const std::vector<ovusb::VidPid> allowed = ovusb::parseAllowList(text);
    FUZZ_CHECK(allowed.size() <= size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    std::string rewritten;
    for (const ovusb::VidPid &pair : allowed)
        rewritten += VidPidText(pair.first, pair.second) + '\n';
    FUZZ_CHECK(ovusb::parseAllowList(rewritten) == allowed);
    return 0;
}
