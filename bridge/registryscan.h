// Readers announced in the registry folder.
#ifndef OVUSB_REGISTRYSCAN_H
#define OVUSB_REGISTRYSCAN_H

#include "listeddevice.h"

#include <string>
#include <vector>

namespace ovusb {

// The live entries of `folder`, sorted by name. Only a folder that is ours and
// that no one else may write to is read, so that no other user can make the tool
// open a device of their choosing. An entry is listed only while its owner holds
// its lock, and only when it points at a terminal that can be a reader's port:
// the link of a reader that was killed may point at a terminal number that
// somebody's new session has taken since.
// `shortOfDescriptors`, where given, is set when an entry could not be looked
// at for lack of file descriptors: the listing may then miss live readers.
std::vector<ListedDevice> listRegistryDevices(const std::string &folder, bool *shortOfDescriptors = nullptr);

// Whether the owner of the registry entry holds its lock. Nothing is removed:
// a stale entry belongs to whoever made it.
bool registryEntryIsAlive(const std::string &link);

// Whether the registry entry still points at the device it pointed at when opened.
bool registryEntryPointsAt(const std::string &link, const std::string &devicePath);

} // namespace ovusb

#endif
