// One device that the bridge lists and may open.
#ifndef OVUSB_LISTEDDEVICE_H
#define OVUSB_LISTEDDEVICE_H

#include <cstdint>
#include <string>

namespace ovusb {

// The serial field of a listed entry holds 21 bytes and the terminating NUL.
constexpr std::size_t kMaxSerialBytes = 21;

struct ListedDevice {
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::string serial;       // already cut to kMaxSerialBytes
    std::string devicePath;   // the terminal device to open
    std::string registryLink; // the registry entry that announced it; empty for a USB port
    bool usbPort = false;     // a real serial port: set its line speed
};

std::string cutSerial(const std::string &serial);

} // namespace ovusb

#endif
