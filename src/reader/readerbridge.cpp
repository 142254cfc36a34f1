#include "reader/readerbridge.h"

#include "platform/installlayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

template <typename Fn>
bool Resolve(QLibrary &library, const char *name, Fn &slot)
{
    slot = reinterpret_cast<Fn>(library.resolve(name));
    return slot != nullptr;
}

bool ResolveAll(QLibrary &library, ReaderBridge &bridge)
{
    // Looked up in this order; the first missing name fails the whole load.
    return Resolve(library, "VX_GetListDevices", bridge.GetListDevices)
        && Resolve(library, "VX_OpenDevice", bridge.OpenDevice)
        && Resolve(library, "VX_CloseDevice", bridge.CloseDevice)
        && Resolve(library, "VX_Read", bridge.Read)
        && Resolve(library, "VX_ReadNotTimeOut", bridge.ReadNotTimeOut)
        && Resolve(library, "VX_Write", bridge.Write)
        && Resolve(library, "VX_Purge", bridge.Purge)
        && Resolve(library, "VX_SetTimeouts", bridge.SetTimeouts);
}

std::unique_ptr<QLibrary> OpenLibrary(const QString &exeFolder, QStringList &tried)
{
#ifdef Q_OS_WIN
    // Take the current directory out of the DLL search order before the
    // plain-name attempt, so a planted OVUSB.dll there is never loaded.
    SetDllDirectoryW(L"");
#endif
    // Full paths are tried only where a file exists; the bare name last is
    // searched by the system loader in its library path only.
    for (const QString &place : BridgeSearchPlaces(exeFolder)) {
        tried << QDir::toNativeSeparators(place);
        if (QDir::isAbsolutePath(place) && !QFileInfo(place).isFile())
            continue;
        auto library = std::make_unique<QLibrary>(place);
        if (library->load())
            return library;
    }
    return nullptr;
}

} // namespace

const ReaderBridge *LoadReaderBridge(const QString &exeFolder, QStringList *placesTried)
{
    static ReaderBridge loaded;
    static bool isLoaded = false;
    if (isLoaded)
        return &loaded;

    QStringList tried;
    std::unique_ptr<QLibrary> library = OpenLibrary(exeFolder, tried);
    if (placesTried)
        *placesTried = tried;
    if (!library)
        return nullptr;
    ReaderBridge bridge;
    if (!ResolveAll(*library, bridge)) {
        library->unload();
        return nullptr;
    }
    // Optional: a bridge without it works as before.
    Resolve(*library, "VX_GetDiagnostics", bridge.GetDiagnostics);
    // Never unloaded: a loaded library stays when its QLibrary object goes
    // (only unload() would take it away), so the entry points stay callable
    // until the process ends.
    loaded = bridge;
    isLoaded = true;
    return &loaded;
}

QString MissingBridgeText()
{
    return QCoreApplication::translate("ReaderBridge", "Драйвер устройств VX не установлен.");
}

QString BridgeNotLoadedText(const QStringList &placesTried)
{
    return QCoreApplication::translate("ReaderBridge", "Библиотека %1 не загружена. Искали: %2")
        .arg(BridgeLibraryFileName(), placesTried.join(QStringLiteral("; ")));
}
