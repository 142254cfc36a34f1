// Everything the bridge lists: registry entries first, then allowed USB ports.
#ifndef OVUSB_DEVICELISTING_H
#define OVUSB_DEVICELISTING_H

#include "listeddevice.h"

#include <vector>

namespace ovusb {

std::vector<ListedDevice> listDevices();

} // namespace ovusb

#endif
