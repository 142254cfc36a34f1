/*
 * Shortens serials to the length that a listed entry can hold.
 */
#include "listeddevice.h"

namespace ovusb {

std::string cutSerial(const std::string &serial)
{
    return serial.substr(0, kMaxSerialBytes);
}

} // namespace ovusb
