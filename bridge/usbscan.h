// USB serial ports found through sysfs, filtered by the allow-list.
#ifndef OVUSB_USBSCAN_H
#define OVUSB_USBSCAN_H

#include "allowlist.h"
#include "listeddevice.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ovusb {

// A USB serial port seen while listing, whether listed or not.
struct SeenPort {
    std::string devicePath;
    std::string usbFolder; // its USB device's folder in sysfs
    VidPid id;
    std::string product;   // the USB device's product string; may be empty
    bool allowed = false;
};

// What a listing saw, for the diagnosis of the ports it left out.
struct UsbScanNotes {
    bool allowListFound = false;
    // Why an allow-list that exists was not read (unreadable, not a regular
    // file, too long); empty when it was read or is missing.
    std::string allowListProblem;
    std::vector<VidPid> allowed;
    std::vector<SeenPort> ports;
};

// Every ttyUSB* and ttyACM* under <sysRoot>/class/tty whose USB device's vendor
// and product ID stand in the allow-list at `allowListPath`, sorted by name; the
// device file is <devRoot>/<name>. A port without a serial number in sysfs is
// listed under its terminal's name. Nothing is listed when the allow-list is missing.
// With `notes`, every USB serial port seen is noted there too.
std::vector<ListedDevice> listUsbPorts(const std::string &sysRoot, const std::string &devRoot,
                                       const std::string &allowListPath, UsbScanNotes *notes = nullptr);

// The USB device folder above a terminal's sysfs folder; empty when there is none.
std::string usbDeviceFolder(const std::string &sysRoot, const std::string &ttyFolder);
// Nothing sensible in a sysfs attribute, /proc file or udev entry is longer.
constexpr std::size_t kMaxSmallFileBytes = 64 * 1024;
// The whole file, when it is a regular file that can be read and holds at
// most `limit` bytes; a pipe or a device is never waited for.
bool readSmallFile(const std::string &path, std::string &text, std::size_t limit = kMaxSmallFileBytes);
// The same, saying what stood in the way.
struct SmallFileRead {
    enum Outcome { Read, Missing, Unreadable, NotRegular, TooLong };
    Outcome outcome = Read;
    int error = 0; // errno, for Unreadable
};
SmallFileRead readSmallFileOrWhy(const std::string &path, std::string &text, std::size_t limit = kMaxSmallFileBytes);
// The path with every link resolved; empty when it does not exist.
std::string realPath(const std::string &path);

} // namespace ovusb

#endif
