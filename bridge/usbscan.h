// USB serial ports found through sysfs, filtered by the allow-list.
#ifndef OVUSB_USBSCAN_H
#define OVUSB_USBSCAN_H

#include "listeddevice.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ovusb {

using VidPid = std::pair<uint16_t, uint16_t>;

// The allow-list's text: one "vvvv:pppp" a line; blank lines, lines starting
// with '#' and lines that are not such a pair are ignored.
std::vector<VidPid> parseAllowList(const std::string &text);

// Every ttyUSB* and ttyACM* under <sysRoot>/class/tty whose USB device's vendor
// and product ID stand in the allow-list at `allowListPath`, sorted by name; the
// device file is <devRoot>/<name>. A port without a serial number in sysfs is
// listed under its terminal's name. Nothing is listed when the allow-list is missing.
std::vector<ListedDevice> listUsbPorts(const std::string &sysRoot, const std::string &devRoot,
                                       const std::string &allowListPath);

} // namespace ovusb

#endif
