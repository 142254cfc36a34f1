// The registry folder: where readers that are not USB ports (the reader
// emulator) announce themselves as symbolic links named VVVV-PPPP-SERIAL that
// point at their terminal device. Shared by the bridge and the emulator.
#ifndef OVUSB_REGISTRY_H
#define OVUSB_REGISTRY_H

#include <cstdint>
#include <optional>
#include <string>

namespace ovusb {

// One registry entry's name, taken apart.
struct RegistryName {
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::string serial;
};

// $XDG_RUNTIME_DIR/ovusb when that variable names an absolute folder,
// otherwise /tmp/ovusb-<uid>. No trailing slash.
std::string registryFolder();

// "1209-0001-OV000123": four upper-case hexadecimal digits each for the IDs.
std::string formatRegistryName(uint16_t vid, uint16_t pid, const std::string &serial);

// The lock file beside a registry entry: the entry is alive only while its
// owner holds an exclusive flock() on it.
std::string registryLockPath(const std::string &link);

// The inverse; either case of hexadecimal digits; the serial is everything after
// the second dash and must not be empty.
std::optional<RegistryName> parseRegistryName(const std::string &name);

// A vendor/product pair written "vvvv:pppp" (one to four hexadecimal digits each).
std::optional<std::pair<uint16_t, uint16_t>> parseVidPid(const std::string &text);

} // namespace ovusb

#endif
