// Facts about the system that explain why a port cannot be used: the processes
// running, who holds a port, the device node's access and its udev entry.
#ifndef OVUSB_SYSTEMFACTS_H
#define OVUSB_SYSTEMFACTS_H

#include "portfacts.h"

#include <string>
#include <vector>

namespace ovusb {

// The processes in `procRoot` that run under one of `names`.
std::vector<ProcessEntry> runningProcesses(const std::string &procRoot, const std::vector<std::string> &names);

// The processes other than this one that hold `devicePath`'s lock (from
// <procRoot>/locks) or have it open (from their fd folders, where readable).
std::vector<ProcessEntry> portHolders(const std::string &procRoot, const std::string &devicePath);

// The pids of the locks in the text of /proc/locks on the file with that
// device number and inode; waiting lockers are left out.
std::vector<pid_t> lockHolderPids(const std::string &locksText, unsigned major, unsigned minor,
                                  unsigned long inode);

// Fills the node's mode, group and the user's membership of it, and the node's
// entry in udev's database under `udevDataRoot`.
void addNodeFacts(PortFacts &facts, const std::string &devicePath, const std::string &udevDataRoot);

} // namespace ovusb

#endif
