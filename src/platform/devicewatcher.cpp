#include "platform/devicewatcher.h"
#include "platform/xdgfolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <cwchar>
#include <iterator>
#include <vector>

#include <windows.h>
#include <dbt.h>
#endif

DeviceWatcher::DeviceWatcher(QObject *parent, QString devFolder, QString registryFolder)
    : QObject(parent)
    , m_devFolder(std::move(devFolder))
    , m_registry(QDir::cleanPath(std::move(registryFolder)))
    , m_registryParent(QFileInfo(m_registry).absolutePath())
{
    m_rescan.setInterval(RescanIntervalMs);
    connect(&m_rescan, &QTimer::timeout, this, &DeviceWatcher::Rescan);
#ifdef Q_OS_LINUX
    // Created up front (owner only) so that it can be watched from the start,
    // before any reader or emulator has registered.
    if (!QFileInfo::exists(m_registry) && QDir().mkpath(m_registry))
        QFile::setPermissions(m_registry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceWatcher::OnDirectoryChanged);
    if (!m_watcher.addPath(m_devFolder))
        StartRescan(m_devFolder);
    if (!m_watcher.addPath(m_registryParent))
        StartRescan(m_registryParent);
    if (!ArmRegistry() && !m_watcher.directories().contains(m_registry))
        StartRescan(m_registry);
    m_serialPorts = SerialPorts();
#elif defined(Q_OS_WIN)
    // Windows tells of a new COM port only to a window's message loop: a
    // message-only window of the watcher's takes the notices. The list of
    // ports and the registry folder are also looked at every
    // WindowsPollIntervalMs, for the emulator's entries (no device notice
    // tells of them) and for a driver that announces no device interface;
    // a look costs next to nothing. This is the watcher's normal form there,
    // not a failure to report.
    m_rescan.setInterval(WindowsPollIntervalMs);
    m_lastSnapshot = Snapshot();
    m_rescan.start();
    StartNotices();
#endif
}

DeviceWatcher::~DeviceWatcher()
{
    StopNotices();
}

#ifdef Q_OS_WIN
namespace {

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE
        && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE || wParam == DBT_DEVNODES_CHANGED)) {
        // Queued, not called here: the notice may come while the watcher's
        // thread is inside another call that dispatches messages.
        if (auto *watcher = reinterpret_cast<QObject *>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
            QMetaObject::invokeMethod(watcher, "RescanSoon", Qt::QueuedConnection);
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace
#endif

void DeviceWatcher::StartNotices()
{
#ifdef Q_OS_WIN
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = NoticeWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = NoticeWindowClass;
    // A second watcher finds the class there already.
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return;
    HWND window = ::CreateWindowExW(0, NoticeWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window)
        return;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<QObject *>(this)));
    m_noticeWindow = window;
    // A message-only window gets no broadcasts: it asks for the arrival and
    // removal of every device interface (a USB serial adapter's driver
    // announces its port by one); the rescan then sees whether a port came
    // or went.
    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    m_noticeRegistration = ::RegisterDeviceNotificationW(
        window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
#endif
}

void DeviceWatcher::StopNotices()
{
#ifdef Q_OS_WIN
    if (m_noticeRegistration)
        ::UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(m_noticeRegistration));
    if (m_noticeWindow)
        ::DestroyWindow(static_cast<HWND>(m_noticeWindow));
    m_noticeRegistration = nullptr;
    m_noticeWindow = nullptr;
#endif
}

void DeviceWatcher::RescanSoon()
{
    // At once, and once more a moment later: the port's name may be given
    // just after the notice of its device.
    Rescan();
    QTimer::singleShot(NoticeSettleMs, this, &DeviceWatcher::Rescan);
}

QString DeviceWatcher::RegistryFolder()
{
    // A relative value counts as none, as it does for the bridge.
    const QString runtime = AbsoluteXdgFolder("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("ovusb"));
#ifdef Q_OS_UNIX
    return QStringLiteral("/tmp/ovusb-%1").arg(getuid());
#else
    return QDir::temp().filePath(QStringLiteral("ovusb"));
#endif
}

void DeviceWatcher::OnDirectoryChanged(const QString &path)
{
    if (path == m_registryParent && path != m_devFolder) {
        // Other programs' files come and go there too: only the registry
        // folder's return is a notice.
        if (ArmRegistry())
            emit devicesChanged();
        return;
    }
    if (path == m_devFolder && path != m_registry) {
        // Disks, sound, input and the like come and go there too: only a
        // change among the serial ports is a notice.
        QStringList now = SerialPorts();
        if (now == m_serialPorts)
            return;
        m_serialPorts = std::move(now);
    }
    emit devicesChanged();
}

QStringList DeviceWatcher::SerialPorts() const
{
#ifdef Q_OS_WIN
    // The COM ports among the system's device names, each with the device
    // it leads to, so that a name given to another port differs.
    std::vector<wchar_t> names(64 * 1024);
    DWORD length = 0;
    while ((length = ::QueryDosDeviceW(nullptr, names.data(), DWORD(names.size()))) == 0
           && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER && names.size() < 16 * 1024 * 1024)
        names.resize(names.size() * 2);
    QStringList ports;
    for (const wchar_t *name = names.data(); length > 0 && name < names.data() + length && *name; name += wcslen(name) + 1) {
        const QString device = QString::fromWCharArray(name);
        if (!device.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
            continue;
        wchar_t target[1024] = {};
        const DWORD targetLength = ::QueryDosDeviceW(name, target, DWORD(std::size(target)));
        const int targetSize = targetLength > 0 ? int(wcsnlen(target, targetLength)) : 0;
        ports << device.toUpper() + QLatin1Char(' ') + QString::fromWCharArray(target, targetSize);
    }
    ports.sort();
    return ports;
#else
    // The name with the node's change time, so that a port that went and
    // came back under its name between two looks still differs.
    QStringList ports;
    const QDir dev(m_devFolder);
    const QFileInfoList entries = dev.entryInfoList({QStringLiteral("tty*")},
                                                    QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        ports << entry.fileName() + QLatin1Char(' ')
                     + QString::number(entry.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch());
    }
    return ports;
#endif
}

bool DeviceWatcher::ArmRegistry()
{
    if (m_watcher.directories().contains(m_registry) || !QFileInfo(m_registry).isDir())
        return false;
    return m_watcher.addPath(m_registry);
}

void DeviceWatcher::StartRescan(const QString &folder)
{
    if (m_startFailure.isEmpty()) {
        m_startFailure = QCoreApplication::translate("DeviceWatcher", "Нет слежения за папкой %1: устройства проверяются каждые %2 с")
                             .arg(QDir::toNativeSeparators(folder))
                             .arg(RescanIntervalMs / 1000);
    }
    if (!m_rescan.isActive()) {
        m_lastSnapshot = Snapshot();
        m_rescan.start();
    }
}

void DeviceWatcher::Rescan()
{
    QStringList now = Snapshot();
    if (now == m_lastSnapshot)
        return;
    m_lastSnapshot = std::move(now);
    emit devicesChanged();
}

QStringList DeviceWatcher::Snapshot() const
{
    QStringList entries = SerialPorts();
    entries << QStringLiteral("[%1]").arg(m_registry);
    entries << QDir(m_registry).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                          QDir::Name);
    return entries;
}
