// The C interface of the reader bridge library (libOVUSB.so / OVUSB.dll).
// The tool resolves these eight entry points by name at run time; our Linux
// bridge implements them. Every result is 0 for success.
//
// Threads: one thread per handle. Several threads may each open, use and
// close a reader of their own at the same time (reader-cli --all does). Calls
// on one handle are serialised by the bridge, but they are meant to come from
// one thread: an exchange is a write and its reply, and a second thread on
// the handle would take the first one's reply. The shared tables (the handles
// given out, the diagnosis lines) are locked, so listing, opening, closing
// and VX_GetDiagnostics may come from any thread. The line of an open that
// was refused stays while its port is listed and not opened since, so a
// thread that lists meanwhile does not take it from the thread that asks.
#ifndef OVUSB_BRIDGEABI_H
#define OVUSB_BRIDGEABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *VX_HANDLE; /* opaque; null = no device */

#pragma pack(push, 1)
/* One listed device, 26 bytes, entries back to back in the caller's array. */
typedef struct {
    uint16_t vid;
    uint16_t pid;
    char serial[22]; /* NUL-terminated within the field */
} BridgeDeviceEntry;
#pragma pack(pop)

#if defined(_WIN32)
#  define OVUSB_EXPORT __declspec(dllexport)
#else
#  define OVUSB_EXPORT __attribute__((visibility("default")))
#endif

#ifdef OVUSB_BUILDING_BRIDGE
#  define OVUSB_API OVUSB_EXPORT
#else
#  define OVUSB_API
#endif

/* The value the tool passes as flags to the list and open calls. */
#define VX_FLAGS_DEFAULT 260u

OVUSB_API int32_t VX_GetListDevices(uint32_t flags, BridgeDeviceEntry *list, uint32_t *count);
OVUSB_API int32_t VX_OpenDevice(uint32_t flags, const char *serial, VX_HANDLE *handle);
OVUSB_API int32_t VX_CloseDevice(VX_HANDLE *handle);
OVUSB_API int32_t VX_Read(VX_HANDLE handle, void *buffer, uint32_t size, uint32_t *received);
OVUSB_API int32_t VX_ReadNotTimeOut(VX_HANDLE handle, void *buffer, uint32_t size, uint32_t *received);
OVUSB_API int32_t VX_Write(VX_HANDLE handle, const void *buffer, uint32_t size, uint32_t *written);
OVUSB_API int32_t VX_Purge(VX_HANDLE handle, uint32_t mask);
OVUSB_API int32_t VX_SetTimeouts(VX_HANDLE handle, uint32_t readTimeoutMs, uint32_t writeTimeoutMs);

/* Optional: why USB serial ports were left out of the listing or could not be
 * opened, as UTF-8 lines ending in '\n', one a problem, from the latest listing
 * and the opens since. *length gets the text's length in bytes without the NUL;
 * a null buffer asks for the length only; a buffer without room for the text
 * and its NUL gets an empty text and a non-zero result. */
OVUSB_API int32_t VX_GetDiagnostics(char *buffer, uint32_t size, uint32_t *length);

/* Function pointer types, as the tool resolves them. */
typedef int32_t (*VX_GetListDevicesFn)(uint32_t, BridgeDeviceEntry *, uint32_t *);
typedef int32_t (*VX_OpenDeviceFn)(uint32_t, const char *, VX_HANDLE *);
typedef int32_t (*VX_CloseDeviceFn)(VX_HANDLE *);
typedef int32_t (*VX_ReadFn)(VX_HANDLE, void *, uint32_t, uint32_t *);
typedef int32_t (*VX_ReadNotTimeOutFn)(VX_HANDLE, void *, uint32_t, uint32_t *);
typedef int32_t (*VX_WriteFn)(VX_HANDLE, const void *, uint32_t, uint32_t *);
typedef int32_t (*VX_PurgeFn)(VX_HANDLE, uint32_t);
typedef int32_t (*VX_SetTimeoutsFn)(VX_HANDLE, uint32_t, uint32_t);
typedef int32_t (*VX_GetDiagnosticsFn)(char *, uint32_t, uint32_t *);

#ifdef __cplusplus
}
static_assert(sizeof(BridgeDeviceEntry) == 26, "device entry is 26 bytes on the wire");
#endif

#endif
