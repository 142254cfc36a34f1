#include "devicelisting.h"

#include "diagnosisstore.h"

#include "registry.h"
#include "registryscan.h"
#include "usbscan.h"

// The system paths are fixed when the library is built, so that nothing in the
// environment can widen the set of ports it opens. Test builds point them at a
// fake tree.
#ifndef OVUSB_SYSFS_ROOT
#  define OVUSB_SYSFS_ROOT "/sys"
#endif
#ifndef OVUSB_DEV_ROOT
#  define OVUSB_DEV_ROOT "/dev"
#endif
#ifndef OVUSB_ALLOWLIST_PATH
#  define OVUSB_ALLOWLIST_PATH "/etc/ovusb/devices"
#endif

namespace ovusb {

std::vector<ListedDevice> listDevices(bool *shortOfDescriptors)
{
    std::vector<ListedDevice> devices = listRegistryDevices(registryFolder(), shortOfDescriptors);
    UsbScanNotes notes;
    std::vector<ListedDevice> ports = listUsbPorts(OVUSB_SYSFS_ROOT, OVUSB_DEV_ROOT, OVUSB_ALLOWLIST_PATH, &notes);
    devices.insert(devices.end(), ports.begin(), ports.end());
    DiagnosisStore::instance().noteListing(notes, devices, OVUSB_SYSFS_ROOT, OVUSB_ALLOWLIST_PATH);
    return devices;
}

} // namespace ovusb
