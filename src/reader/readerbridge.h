#pragma once

#include "platform/installlayout.h" // BridgeLibraryFileName

#include "reader/bridgeabi.h"

#include <QString>
#include <QStringList>

// The eight entry points of a loaded bridge library, and the optional diagnosis.
// The tool calls the reader only through such a table; tests put a scripted
// table in its place.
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
    // Null for a bridge that does not offer it.
    VX_GetDiagnosticsFn GetDiagnostics = nullptr;
};

// Loads the bridge library from the first of BridgeSearchPlaces(exeFolder)
// that loads (never from the current directory), and resolves all eight entry
// points, and VX_GetDiagnostics where the library has it. Returns null when no
// place holds a library or an entry point is
// missing; a library that lacks an entry point is unloaded again. A loaded
// library stays loaded for the life of the process, so the table returned
// stays valid. placesTried, when given, receives the places looked at, in
// order, so that a failure can name them.
const ReaderBridge *LoadReaderBridge(const QString &exeFolder, QStringList *placesTried = nullptr);

// The text the tool shows when the bridge library cannot be loaded.
QString MissingBridgeText();

// The event log line that says the bridge could not be loaded and where it was
// looked for.
QString BridgeNotLoadedText(const QStringList &placesTried);
