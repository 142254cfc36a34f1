// A stand-in bridge library for the loader's tests: every entry point
// answers at once, and the list call reports FAKE_BRIDGE_MARKER devices, so
// that a test sees which copy was loaded. Built without VX_SetTimeouts when
// FAKE_BRIDGE_WITHOUT_SET_TIMEOUTS is defined.
#define OVUSB_BUILDING_BRIDGE
#include "reader/bridgeabi.h"

extern "C" {

OVUSB_API int32_t VX_GetListDevices(uint32_t, BridgeDeviceEntry *, uint32_t *count)
{
    *count = FAKE_BRIDGE_MARKER;
    return 0;
}

OVUSB_API int32_t VX_OpenDevice(uint32_t, const char *, VX_HANDLE *)
{
    return 1;
}

OVUSB_API int32_t VX_CloseDevice(VX_HANDLE *)
{
    return 1;
}

OVUSB_API int32_t VX_Read(VX_HANDLE, void *, uint32_t, uint32_t *received)
{
    *received = 0;
    return 1;
}

OVUSB_API int32_t VX_ReadNotTimeOut(VX_HANDLE, void *, uint32_t, uint32_t *received)
{
    *received = 0;
    return 1;
}

OVUSB_API int32_t VX_Write(VX_HANDLE, const void *, uint32_t, uint32_t *written)
{
    *written = 0;
    return 1;
}

OVUSB_API int32_t VX_Purge(VX_HANDLE, uint32_t)
{
    return 1;
}

#ifndef FAKE_BRIDGE_WITHOUT_SET_TIMEOUTS
OVUSB_API int32_t VX_SetTimeouts(VX_HANDLE, uint32_t, uint32_t)
{
    return 1;
}
#endif
}
