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

#include <algorithm>
#include <mutex>

namespace ovusb {

namespace {

// The latest listing, shared by every thread: a run lists once and opens
// each reader by the entry in hand.
std::mutex g_listingMutex;
std::vector<ListedDevice> g_latestListing;

} // namespace

std::vector<ListedDevice> listDevices(bool *shortOfDescriptors)
{
    std::vector<ListedDevice> devices = listRegistryDevices(registryFolder(), shortOfDescriptors);
    UsbScanNotes notes;
    std::vector<ListedDevice> ports = listUsbPorts(OVUSB_SYSFS_ROOT, OVUSB_DEV_ROOT, OVUSB_ALLOWLIST_PATH, &notes);
    devices.insert(devices.end(), ports.begin(), ports.end());
    DiagnosisStore::instance().noteListing(notes, devices, OVUSB_SYSFS_ROOT, OVUSB_ALLOWLIST_PATH);
    {
        std::lock_guard<std::mutex> lock(g_listingMutex);
        g_latestListing = devices;
    }
    return devices;
}

std::optional<ListedDevice> listedRegistryEntry(const std::string &serial)
{
    std::optional<ListedDevice> entry;
    {
        std::lock_guard<std::mutex> lock(g_listingMutex);
        const auto it = std::find_if(g_latestListing.begin(), g_latestListing.end(),
                                     [&](const ListedDevice &device) { return device.serial == serial; });
        if (it == g_latestListing.end() || it->registryLink.empty())
            return std::nullopt;
        entry = *it;
    }
    // The entry's owner may have gone, or come back on another terminal, since.
    if (!registryEntryIsAlive(entry->registryLink) || !registryEntryPointsAt(entry->registryLink, entry->devicePath))
        return std::nullopt;
    return entry;
}

} // namespace ovusb
