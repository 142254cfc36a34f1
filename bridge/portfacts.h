// What the bridge found out about one USB serial port that it did not list or
// could not open: the input of the diagnosis.
#ifndef OVUSB_PORTFACTS_H
#define OVUSB_PORTFACTS_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace ovusb {

// A running process, as /proc shows it.
struct ProcessEntry {
    pid_t pid = 0;
    std::string name;
};

struct PortFacts {
    enum class AllowList { Missing, Unreadable, NotListed, Listed };

    std::string port;          // its device file; empty when the port has vanished
    std::string serial;        // the serial it is listed under, for a refused open; else empty
    std::string usbId;         // "vvvv:pppp"
    std::string product;       // the USB device's product string, when it has one
    AllowList allowList = AllowList::Listed;
    std::string allowListPath;
    std::string allowListProblem; // why it was not read, when Unreadable

    // The port's USB device is attached but its terminal is gone.
    bool vanished = false;
    // errno of the failed open or access check; 0 when none failed.
    int openErrno = 0;
    // The port's lock (flock or TIOCEXCL) was refused.
    bool lockRefused = false;

    // The device node and the user, for a refused access.
    mode_t nodeMode = 0;
    std::string nodeGroup;     // name of the node's group
    bool inNodeGroup = false;  // this process has the node's group
    bool accountInNodeGroup = false; // the user's account is listed in that group

    std::string udevData;      // the node's entry in udev's database, as text
    std::vector<ProcessEntry> holders;   // processes that hold the port open or locked
    std::vector<ProcessEntry> processes; // the running processes that take ports (brltty, ModemManager)
};

} // namespace ovusb

#endif
