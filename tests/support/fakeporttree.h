#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One fake USB serial port: its sysfs entry and a pseudo-terminal as its
// device file.
struct FakePort
{
    const char *tty;
    const char *usbDevice; // sysfs folder name of its USB device
    const char *vid;
    const char *pid;
    const char *serial;    // null: the device reports none
    const char *product;   // null: the device reports none
};

// The fake system tree that a test copy of the bridge was built to look at:
// <root>/sys laid out as the kernel lays out USB serial ports, <root>/dev with
// links to pseudo-terminals, and the allow-list <root>/devices.
class FakePortTree
{
public:
    explicit FakePortTree(const QString &root) : m_root(root) {}
    ~FakePortTree();
    FakePortTree(const FakePortTree &) = delete;
    FakePortTree &operator=(const FakePortTree &) = delete;

    // Starts an empty tree, removing whatever an earlier run left.
    bool create();
    bool addPort(const FakePort &port);
    // Writes the allow-list, or removes it when `text` is null.
    bool setAllowList(const QByteArray &text);

    QString root() const { return m_root; }
    QString allowListPath() const { return m_root + "/devices"; }
    QString devicePath(const char *tty) const { return m_root + "/dev/" + tty; }
    // The controlling side of the n-th port added.
    int master(int n) const { return m_masters.at(n); }

private:
    QString m_root;
    QList<int> m_masters;
};
