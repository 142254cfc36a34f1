// The handles the bridge has given out. A handle is an opaque number that is
// never reused, so a stale or made-up handle can only miss the table: it is
// never taken for a pointer.
#ifndef OVUSB_DEVICETABLE_H
#define OVUSB_DEVICETABLE_H

#ifdef _WIN32
#include "comport.h"
#else
#include "serialport.h"
#endif

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ovusb {

// The open port of this platform: a COM port on Windows, a terminal device
// elsewhere; both give the same calls.
#ifdef _WIN32
using BridgePort = ComPort;
#else
using BridgePort = SerialPort;
#endif

class DeviceTable
{
public:
    static DeviceTable &instance();

    // The handle of the listed device with that serial number; one that is open
    // already keeps its handle (reopened in place when its reader had gone away).
    int32_t open(const std::string &serial, void *&handle);
    int32_t close(void *handle);
    // The port behind a live handle, or null. The caller holds a reference, so a
    // close from another thread cannot free the port under it.
    std::shared_ptr<BridgePort> find(void *handle);

private:
    DeviceTable() = default;

    std::mutex m_mutex;
    std::map<uintptr_t, std::shared_ptr<BridgePort>> m_ports;
    uintptr_t m_nextHandle = 1;
};

} // namespace ovusb

#endif
