#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Tells when the set of attached devices may have changed: on Linux a change
// among the serial port nodes of /dev (tty*) or any change in the bridge's
// registry folder, where readers and the emulator announce themselves; other
// changes in /dev (disks, sound, input) are not the reader's business. Each change is one devicesChanged() signal; the
// supervisor turns a burst of them into one link check.
//
// The registry folder may be removed and created again while the tool runs
// (by the emulator or a session manager); its parent folder is watched too, so
// that the folder is watched again when it returns. Where a folder cannot be
// watched at all, the watcher looks at the folders' entries every
// RescanIntervalMs instead and signals when they differ. On Windows the COM
// ports the system names (QueryDosDeviceW) and the registry folder's entries
// are looked at whenever the system tells of a device that came or went
// (WM_DEVICECHANGE, to a message-only window of the watcher's), and every
// WindowsPollIntervalMs besides, with no start failure.
class DeviceWatcher : public QObject
{
    Q_OBJECT
public:
    // The window class of the watcher's message-only window on Windows.
    static constexpr const wchar_t *NoticeWindowClass = L"ReaderConfigDeviceNotice";

    // How often the folders are looked at when they cannot be watched.
    static constexpr int RescanIntervalMs = 2000;
    // How often Windows' COM ports and the registry folder are looked at.
    static constexpr int WindowsPollIntervalMs = 1000;

    explicit DeviceWatcher(QObject *parent = nullptr, QString devFolder = QStringLiteral("/dev"),
                           QString registryFolder = RegistryFolder());
    ~DeviceWatcher() override;

    // $XDG_RUNTIME_DIR/ovusb, or /tmp/ovusb-<uid> where that is unset or
    // not an absolute path.
    static QString RegistryFolder();

    // The red log line for a watch that failed at start (then the folders
    // are rescanned); empty when every folder is watched.
    QString StartFailure() const { return m_startFailure; }
    bool isRescanning() const { return m_rescan.isActive(); }
    // How often the folders (or, on Windows, the ports) are looked at when
    // no notice comes.
    void SetRescanInterval(int ms) { m_rescan.setInterval(ms); }

signals:
    void devicesChanged();

private slots:
    // A device notice of the system's: a rescan now and another shortly.
    void RescanSoon();

private:
    static constexpr int NoticeSettleMs = 250;

    void OnDirectoryChanged(const QString &path);
    // Watches the registry folder when it exists and is not watched yet;
    // true when it was added now.
    bool ArmRegistry();
    void StartRescan(const QString &folder);
    void Rescan();
    // On Windows: the message-only window that takes the system's device
    // notices, and its registration; a rescan on each notice.
    void StartNotices();
    void StopNotices();
    QStringList Snapshot() const;
    // The serial port nodes of the device folder, each with its change time.
    QStringList SerialPorts() const;

    QFileSystemWatcher m_watcher;
    QString m_devFolder;
    QString m_registry;
    QString m_registryParent;
    QTimer m_rescan;
    QStringList m_lastSnapshot;
    QStringList m_serialPorts;
    QString m_startFailure;
    void *m_noticeWindow = nullptr;
    void *m_noticeRegistration = nullptr;
};
