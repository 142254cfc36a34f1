// The readers the Windows bridge lists: announced COM ports first, then USB
// serial ports that SetupAPI finds, filtered by the allow-list.
#ifndef OVUSB_COMLISTING_H
#define OVUSB_COMLISTING_H

#include "allowlist.h"
#include "listeddevice.h"

#include <optional>
#include <string>
#include <vector>

namespace ovusb {

// The environment variable that announces COM ports as readers, for tests
// only: Wine's SetupAPI knows no USB serial ports, so a test maps a COM port
// to the reader emulator's pseudo-terminal ($WINEPREFIX/dosdevices/com9 ->
// /dev/pts/N) and names it here, as "COM9=1209:0001:OV000123"; several are
// separated by ';'. The counterpart of the Linux bridge's registry folder.
constexpr const char *kAnnounceVariable = "OVUSB_TEST_PORTS";

// The announcements in that text; malformed ones and names that are not
// COM ports ("COM" and a number from 1 to 255) are left out.
std::vector<ListedDevice> parseAnnouncedPorts(const std::string &text);

// Vendor and product IDs and the serial number from a device instance ID:
// "USB\VID_1A86&PID_7523\A12345" or FTDI's "FTDIBUS\VID_0403+PID_6001+A12345\0000".
// An instance ID that Windows made up (with '&' in it) is no serial: empty.
struct InstanceIds {
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::string serial;
};
std::optional<InstanceIds> parseInstanceId(const std::string &instanceId);

// A USB serial port (or an allowed USB device without one) seen while listing.
struct SeenComPort {
    std::string portName; // "COM5"; empty for a device that has no port
    VidPid id;
    std::string product;
    bool allowed = false;
};

struct ComScanNotes {
    bool allowListFound = false;
    std::string allowListProblem;
    std::vector<VidPid> allowed;
    std::vector<SeenComPort> ports;
    // Allowed USB devices that Windows has no working driver for.
    std::vector<SeenComPort> withoutDriver;
};

// <ProgramData>\reader-config\ovusb-allow.list, from the system's known
// folder, never from the environment: nothing there may widen the set of
// ports the bridge opens. As UTF-8.
std::string allowListPath();

// Every USB COM port whose IDs stand in the allow-list, by port name.
std::vector<ListedDevice> listComPorts(const std::string &allowListPath, ComScanNotes *notes);

} // namespace ovusb

#endif
