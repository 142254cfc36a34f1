/*
 * Signals devicesChanged when entries change in the device folder or in the registry folder. On
 * Linux the constructor puts watches on both, and on the registry's parent to catch the registry
 * being created again. If a watch cannot be set, a timer compares folder listings instead.
 */
#include "devicewatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Cleaning the path drops a trailing slash, which would otherwise make the parent the folder
// itself: "/a/b/" becomes "/a/b", with parent "/a".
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
    // ArmRegistry() also returns false when the folder is already watched, which needs no rescan.
    if (!ArmRegistry() && !m_watcher.directories().contains(m_registry))
        StartRescan(m_registry);
#endif
}

QString DeviceWatcher::RegistryFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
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
    emit devicesChanged();
}

// True only when the watch is newly set. QFileSystemWatcher drops a folder that is deleted, so a
// recreated one has to be added again.
bool DeviceWatcher::ArmRegistry()
{
    if (m_watcher.directories().contains(m_registry) || !QFileInfo(m_registry).isDir())
        return false;
    return m_watcher.addPath(m_registry);
}

void DeviceWatcher::StartRescan(const QString &folder)
{
    // Only the first failure is kept for the message, though the rescan covers both folders.
    if (m_startFailure.isEmpty()) {
        m_startFailure = QStringLiteral("Нет слежения за папкой %1: устройства проверяются каждые %2 с")
                             .arg(QDir::toNativeSeparators(folder))
                             .arg(RescanIntervalMs / 1000);
    }
    if (!m_rescan.isActive()) {
        // Taken before the timer starts, so that the first tick reports only later changes.
        m_lastSnapshot = Snapshot();
        m_rescan.start();
    }
}

void DeviceWatcher::Rescan()
{
    QStringList now = Snapshot();
    if (now == m_lastSnapshot)
        return;
    // Stored before the signal, so the same change is not reported twice.
    m_lastSnapshot = std::move(now);
    emit devicesChanged();
}

// The bracketed headings keep the folders apart, so a name moving from one to the other changes
// the list. Sorting keeps unchanged folders equal between calls. Only names are compared, not
// contents.
QStringList DeviceWatcher::Snapshot() const
{
    QStringList entries;
    for (const QString &folder : {m_devFolder, m_registry}) {
        entries << QStringLiteral("[%1]").arg(folder);
        // On Unix, QDir::System brings in device nodes, sockets and pipes, which would otherwise
        // be left out.
        entries << QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }
    return entries;
}
