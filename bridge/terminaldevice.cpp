#include "terminaldevice.h"

#include <sys/sysmacros.h>

namespace ovusb {

namespace {

// Linux device numbers (Documentation/admin-guide/devices.txt).
// Pseudo-terminal slaves: majors 136 to 143.
constexpr unsigned kPtySlaveFirstMajor = 136;
constexpr unsigned kPtySlaveMajors = 8;
// Built-in serial ports ttyS*: major 4 from minor 64 (below are the virtual consoles).
constexpr unsigned kSerialMajor = 4;
constexpr unsigned kSerialFirstMinor = 64;
// USB serial adapters ttyUSB* and modem-class devices ttyACM*.
constexpr unsigned kUsbSerialMajor = 188;
constexpr unsigned kUsbAcmMajor = 166;

} // namespace

bool isPseudoTerminalSlave(const struct stat &st)
{
    const unsigned deviceMajor = major(st.st_rdev);
    return S_ISCHR(st.st_mode) && deviceMajor >= kPtySlaveFirstMajor
           && deviceMajor < kPtySlaveFirstMajor + kPtySlaveMajors;
}

bool isReaderTerminal(const struct stat &st)
{
    if (!S_ISCHR(st.st_mode))
        return false;
    const unsigned deviceMajor = major(st.st_rdev);
    const unsigned deviceMinor = minor(st.st_rdev);
    return isPseudoTerminalSlave(st)
           || (deviceMajor == kSerialMajor && deviceMinor >= kSerialFirstMinor)
           || deviceMajor == kUsbSerialMajor || deviceMajor == kUsbAcmMajor;
}

} // namespace ovusb
