#include "devicetable.h"

#ifdef _WIN32
#include "porttable.h"
#else
#include "devicelisting.h"
#include "diagnosisstore.h"
#endif
#include "resultcodes.h"

#include <algorithm>

namespace ovusb {

namespace {

void noteOpenResult(const ListedDevice &device, int32_t result)
{
    if (result == Ok)
        DiagnosisStore::instance().noteOpened(device);
#ifndef _WIN32
    else if (result == NoDescriptors)
        DiagnosisStore::instance().noteShortOfDescriptors(device.serial);
#endif
    else
        DiagnosisStore::instance().noteOpenRefused(device, result);
}

} // namespace

DeviceTable &DeviceTable::instance()
{
    static DeviceTable table;
    return table;
}

int32_t DeviceTable::open(const std::string &serial, void *&handle)
{
    const std::string wanted = cutSerial(serial);
#ifdef _WIN32
    const auto devices = listDevices();
#else
    // A reader of the latest listing is opened by its entry, checked to stand
    // as listed: a run lists once, not once for every reader it opens.
    const std::optional<ListedDevice> inHand = listedRegistryEntry(wanted);
    bool shortOfDescriptors = false;
    const auto devices = inHand ? std::vector<ListedDevice>{*inHand} : listDevices(&shortOfDescriptors);
#endif
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const ListedDevice &d) { return d.serial == wanted; });

    std::lock_guard<std::mutex> tableLock(m_mutex);
    const auto held = std::find_if(m_ports.begin(), m_ports.end(),
                                   [&](const auto &entry) { return entry.second->serial() == wanted; });
    if (held != m_ports.end()) {
        BridgePort &port = *held->second;
        std::lock_guard<std::mutex> portLock(port.mutex());
        if (!port.isGone()) {
            handle = reinterpret_cast<void *>(held->first);
            return Ok;
        }
        if (device == devices.end())
            return NotFound;
        const int32_t result = port.reopen(*device);
        noteOpenResult(*device, result);
        if (result == Ok)
            handle = reinterpret_cast<void *>(held->first);
        return result;
    }
    if (device == devices.end()) {
#ifndef _WIN32
        // Not seen for want of descriptors is not the same as not there.
        if (shortOfDescriptors) {
            DiagnosisStore::instance().noteShortOfDescriptors(wanted);
            return NoDescriptors;
        }
#endif
        return NotFound;
    }
    int32_t result = Ok;
    std::shared_ptr<BridgePort> port = BridgePort::open(*device, result);
    noteOpenResult(*device, result);
    if (!port)
        return result;
    const uintptr_t id = m_nextHandle++;
    m_ports.emplace(id, std::move(port));
    handle = reinterpret_cast<void *>(id);
    return Ok;
}

int32_t DeviceTable::close(void *handle)
{
    std::shared_ptr<BridgePort> port;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_ports.find(reinterpret_cast<uintptr_t>(handle));
        if (it == m_ports.end())
            return BadHandle;
        port = std::move(it->second);
        m_ports.erase(it);
    }
    // Wait for a call that another thread is making on it; the port closes
    // when the last reference goes.
    std::lock_guard<std::mutex> portLock(port->mutex());
    return Ok;
}

std::shared_ptr<BridgePort> DeviceTable::find(void *handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_ports.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_ports.end() ? nullptr : it->second;
}

} // namespace ovusb
