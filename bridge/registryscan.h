// Readers announced in the registry folder.
#ifndef OVUSB_REGISTRYSCAN_H
#define OVUSB_REGISTRYSCAN_H

#include "listeddevice.h"

#include <string>
#include <vector>

namespace ovusb {

// The entries of `folder`, sorted by name. Only a folder that is ours and that no
// one else may write to is read, so that no other user can make the tool open a
// device of their choosing; only links to character devices are listed.
std::vector<ListedDevice> listRegistryDevices(const std::string &folder);

// Whether the registry entry still points at the device it pointed at when opened.
bool registryEntryPointsAt(const std::string &link, const std::string &devicePath);

} // namespace ovusb

#endif
