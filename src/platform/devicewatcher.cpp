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
    // Windows tells of a new COM port only to a window's message loop; the
    // list of ports and the registry folder are looked at every
    // WindowsPollIntervalMs instead, a look that costs next to nothing.
    // This is the watcher's normal form there, not a failure to report.
    m_rescan.setInterval(WindowsPollIntervalMs);
    m_lastSnapshot = Snapshot();
    m_rescan.start();
#endif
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
