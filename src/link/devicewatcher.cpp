#include "devicewatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

DeviceWatcher::DeviceWatcher(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    const QString registry = RegistryFolder();
    // Created up front (owner only) so that it can be watched from the start,
    // before any reader or emulator has registered.
    if (!QFileInfo::exists(registry) && QDir().mkpath(registry))
        QFile::setPermissions(registry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_watcher.addPath(QStringLiteral("/dev"));
    m_watcher.addPath(registry);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceWatcher::devicesChanged);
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
