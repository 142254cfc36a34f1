// Results of the bridge's entry points. 0 is success; the tool looks at
// nothing else, the others tell a person with a debugger what happened.
#ifndef OVUSB_RESULTCODES_H
#define OVUSB_RESULTCODES_H

#include <cstdint>

namespace ovusb {

enum Result : int32_t {
    Ok = 0,
    BadArgument = 1,   // a null pointer where an address was needed
    BadHandle = 2,     // null, closed or never issued
    DeviceGone = 3,    // the reader went away while its handle was open
    TimedOut = 4,      // the time-out ended before the bytes did
    NotFound = 5,      // no listed device has that serial number
    Busy = 6,          // another program holds the port
    IoError = 7,       // the port could not be opened or set up
    BufferTooSmall = 8, // the text and its NUL do not fit; the length tells the room needed
    NoDescriptors = 9, // the process (or the system) had no file descriptor left to open the port
};

} // namespace ovusb

#endif
