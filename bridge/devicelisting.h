// Everything the bridge lists: registry entries first, then allowed USB ports.
#ifndef OVUSB_DEVICELISTING_H
#define OVUSB_DEVICELISTING_H

#include "listeddevice.h"

#include <vector>

namespace ovusb {

// `shortOfDescriptors`, where given, is set when the listing may have missed
// readers for lack of file descriptors.
std::vector<ListedDevice> listDevices(bool *shortOfDescriptors = nullptr);

} // namespace ovusb

#endif
