// The diagnosis of a port: which problem the facts show, as lines the tool
// turns into a message with its fix.
//
// A line is a kind, then fields "key=value", separated by tabs:
//   notallowed  port id product allowlist   the ID is not in the allow-list
//   noallowlist port id product allowlist   there is no allow-list file
//   unreadableallowlist port id product allowlist reason   it exists but cannot be read
//   noaccess    port id product group fix   open refused with EACCES/EPERM;
//               group: the node's group when its members may use the port;
//               fix: rule (install the udev rule, reload, replug),
//               relogin (the account is in the group, the session is not),
//               group (add the user to the node's group)
//   busy        port id product [serial] holder...   another program holds
//               the port; serial: the one its open asked for, when an open
//               was refused; each holder is "pid/name", none when /proc does
//               not tell
//   modemmanager port id product            ModemManager runs and the port is
//               not marked ID_MM_DEVICE_IGNORE
//   brltty      id product                  the port vanished while brltty runs
#ifndef OVUSB_DIAGNOSIS_H
#define OVUSB_DIAGNOSIS_H

#include "portfacts.h"

#include <string>
#include <vector>

namespace ovusb {

std::vector<std::string> diagnosePort(const PortFacts &facts);

// The line for a reader that could not be listed or opened for lack of file
// descriptors, with the process's limit on them.
std::string shortOfDescriptorsLine(const std::string &serial, unsigned long long limit);

// Whether udev's database entry carries the tag, in its "G:" or "Q:" lines.
bool udevHasTag(const std::string &udevData, const std::string &tag);
// The value of an "E:KEY=value" property; empty when absent.
std::string udevProperty(const std::string &udevData, const std::string &key);

} // namespace ovusb

#endif
