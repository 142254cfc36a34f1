// The eight C entry points of the bridge and the optional diagnosis, for
// libOVUSB.so and OVUSB.dll alike: their arguments, handles and results. Each
// platform brings what they work on under the same names: listDevices(), the
// DeviceTable of open ports, and the DiagnosisStore.
#include "bridgeabi.h"

#include "devicetable.h"
#ifdef _WIN32
#include "porttable.h"
#else
#include "devicelisting.h"
#include "diagnosisstore.h"
#endif
#include "resultcodes.h"

#include <algorithm>
#include <cstring>

using namespace ovusb;

namespace {

// Runs one call on the port behind a live handle; a null, closed or unknown
// handle delivers nothing.
template<typename Call>
int32_t withPort(VX_HANDLE handle, Call call)
{
    const auto port = DeviceTable::instance().find(handle);
    if (!port)
        return BadHandle;
    std::lock_guard<std::mutex> lock(port->mutex());
    return call(*port);
}

void fillEntry(BridgeDeviceEntry &entry, const ListedDevice &device)
{
    // Zeroing the entry first gives the serial its terminating NUL, because the copy below stops
    // at least one byte short of the field.
    std::memset(&entry, 0, sizeof entry);
    entry.vid = device.vid;
    entry.pid = device.pid;
    std::memcpy(entry.serial, device.serial.data(), std::min(device.serial.size(), sizeof entry.serial - 1));
}

} // namespace

extern "C" {

int32_t VX_GetListDevices(uint32_t /*flags*/, BridgeDeviceEntry *list, uint32_t *count)
{
    if (!count)
        return BadArgument;
    const auto devices = listDevices();
    // A null list asks for the number of devices only. With a list, the count goes in as its
    // capacity and comes out as the entries filled: room for 2 with 5 devices listed gives 2.
    if (!list) {
        *count = uint32_t(devices.size());
        return Ok;
    }
    const uint32_t filled = std::min<uint32_t>(*count, uint32_t(devices.size()));
    for (uint32_t i = 0; i < filled; ++i)
        fillEntry(list[i], devices[i]);
    *count = filled;
    return Ok;
}

int32_t VX_OpenDevice(uint32_t /*flags*/, const char *serial, VX_HANDLE *handle)
{
    if (!serial || !handle)
        return BadArgument;
    return DeviceTable::instance().open(serial, *handle);
}

int32_t VX_CloseDevice(VX_HANDLE *handle)
{
    if (!handle)
        return BadArgument;
    // The caller's handle becomes null even when the table answers BadHandle. Closing the same
    // variable again then gives BadHandle, since no entry has the number 0.
    const int32_t result = DeviceTable::instance().close(*handle);
    *handle = nullptr;
    return result;
}

int32_t VX_Read(VX_HANDLE handle, void *buffer, uint32_t size, uint32_t *received)
{
    if (received)
        *received = 0;
    if (!received || (!buffer && size > 0))
        return BadArgument;
    return withPort(handle, [&](auto &port) {
        return port.read(static_cast<unsigned char *>(buffer), size, *received);
    });
}

int32_t VX_ReadNotTimeOut(VX_HANDLE handle, void *buffer, uint32_t size, uint32_t *received)
{
    if (received)
        *received = 0;
    if (!received || (!buffer && size > 0))
        return BadArgument;
    return withPort(handle, [&](auto &port) {
        return port.readFrame(static_cast<unsigned char *>(buffer), size, *received);
    });
}

int32_t VX_Write(VX_HANDLE handle, const void *buffer, uint32_t size, uint32_t *written)
{
    if (written)
        *written = 0;
    if (!written || (!buffer && size > 0))
        return BadArgument;
    return withPort(handle, [&](auto &port) {
        return port.write(static_cast<const unsigned char *>(buffer), size, *written);
    });
}

int32_t VX_Purge(VX_HANDLE handle, uint32_t /*mask*/)
{
    return withPort(handle, [](auto &port) { return port.purge(); });
}

int32_t VX_SetTimeouts(VX_HANDLE handle, uint32_t readTimeoutMs, uint32_t writeTimeoutMs)
{
    return withPort(handle, [&](auto &port) {
        port.setTimeouts(readTimeoutMs, writeTimeoutMs);
        return int32_t(Ok);
    });
}

int32_t VX_GetDiagnostics(char *buffer, uint32_t size, uint32_t *length)
{
    if (!length || (!buffer && size > 0))
        return BadArgument;
    const std::string text = DiagnosisStore::instance().text();
    *length = uint32_t(text.size());
    if (!buffer)
        return Ok;
    // The size must also hold the NUL: 10 bytes of text need a size of 11. The length is already
    // set and leaves the NUL out, so a caller can retry with length + 1.
    if (text.size() >= size) {
        if (size > 0)
            buffer[0] = '\0';
        return BufferTooSmall;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return Ok;
}

} // extern "C"
