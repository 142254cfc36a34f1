#pragma once

#include <QFileSystemWatcher>
#include <QObject>

// Tells when the set of attached devices may have changed: on Linux any change
// in /dev or in the bridge's registry folder, where readers and the emulator
// announce themselves. Each change is one devicesChanged() signal; the
// supervisor turns a burst of them into one link check.
class DeviceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject *parent = nullptr);

    // $XDG_RUNTIME_DIR/ovusb, or /tmp/ovusb-<uid> where that is unset.
    static QString RegistryFolder();

signals:
    void devicesChanged();

private:
    QFileSystemWatcher m_watcher;
};
