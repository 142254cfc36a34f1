// Everything the bridge lists: registry entries first, then allowed USB ports.
#ifndef OVUSB_DEVICELISTING_H
#define OVUSB_DEVICELISTING_H

#include "listeddevice.h"

#include <optional>
#include <string>
#include <vector>

namespace ovusb {

// `shortOfDescriptors`, where given, is set when the listing may have missed
// readers for lack of file descriptors.
std::vector<ListedDevice> listDevices(bool *shortOfDescriptors = nullptr);

// The first entry with that serial in the latest listing, where it is a
// registry entry that still stands as listed: its owner holds its lock and
// its link points at the same terminal. Nothing otherwise (a USB port, an
// entry gone or changed since, no such serial): the caller lists again.
std::optional<ListedDevice> listedRegistryEntry(const std::string &serial);

} // namespace ovusb

#endif
