#pragma once

#include "bridgeabi.h"

#include <QString>

// The eight entry points of a loaded bridge library. The tool calls the reader
// only through such a table; tests put a scripted table in its place.
struct ReaderBridge
{
    VX_GetListDevicesFn GetListDevices = nullptr;
    VX_OpenDeviceFn OpenDevice = nullptr;
    VX_CloseDeviceFn CloseDevice = nullptr;
    VX_ReadFn Read = nullptr;
    VX_ReadNotTimeOutFn ReadNotTimeOut = nullptr;
    VX_WriteFn Write = nullptr;
    VX_PurgeFn Purge = nullptr;
    VX_SetTimeoutsFn SetTimeouts = nullptr;
};

// The file name of the bridge library on this platform.
QString BridgeLibraryFileName();

// Loads the bridge library, looking in exeFolder first and then in the
// system's library path (never in the current directory), and resolves all
// eight entry points. Returns null when the file or any entry point is
// missing; a library that lacks an entry point is unloaded again. A loaded
// library stays loaded for the life of the process, so the table returned
// stays valid.
const ReaderBridge *LoadReaderBridge(const QString &exeFolder);
