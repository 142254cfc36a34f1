/*
 * Builds a throwaway folder tree that looks like the kernel's USB serial port entries, with
 * pseudo-terminals as the ports. create() has to come first, as it clears the root; addPort() then
 * adds the entries and a link to a terminal. The master ends stay open in a shared list until the
 * destructor closes them and removes the tree.
 */
#include "fakeporttree.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A short write counts as a failure too, and an existing file is replaced.
bool WriteFileBytes(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

FakePortTree::~FakePortTree()
{
    for (int master : std::as_const(m_masters))
        ::close(master);
    QDir(m_root).removeRecursively();
}

bool FakePortTree::create()
{
    QDir(m_root).removeRecursively();
    return QDir().mkpath(m_root + "/dev");
}

bool FakePortTree::addPort(const FakePort &port)
{
    // As the kernel lays it out: class/tty/<tty>/device leads to the tty's node
    // under the USB interface, whose parent is the USB device with the IDs;
    // bus/usb/devices lists the USB device.
    const QString usb = m_root + "/sys/devices/pci0000:00/usb1/" + port.usbDevice;
    // For device "1-2" and tty "ttyUSB0" this ends in "1-2/1-2:1.0/ttyUSB0".
    const QString node = usb + '/' + port.usbDevice + ":1.0/" + port.tty;
    const QString classEntry = m_root + "/sys/class/tty/" + port.tty;
    const QString busFolder = m_root + "/sys/bus/usb/devices";
    if (!QDir().mkpath(node) || !QDir().mkpath(classEntry) || !QDir().mkpath(busFolder)
        || !QFile::link(node, classEntry + "/device") || !QFile::link(usb, busFolder + '/' + port.usbDevice)
        || !WriteFileBytes(usb + "/idVendor", QByteArray(port.vid) + '\n')
        || !WriteFileBytes(usb + "/idProduct", QByteArray(port.pid) + '\n')
        || (port.serial && !WriteFileBytes(usb + "/serial", QByteArray(port.serial) + '\n'))
        || (port.product && !WriteFileBytes(usb + "/product", QByteArray(port.product) + '\n')))
        return false;

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[PATH_MAX];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        return false;
    termios tio {};
    tcgetattr(master, &tio);
    // Raw mode turns off echo and line-end translation, so binary data passes unchanged.
    cfmakeraw(&tio);
    tcsetattr(master, TCSANOW, &tio);
    m_masters.append(master);
    return QFile::link(QString::fromLocal8Bit(name), devicePath(port.tty));
}

bool FakePortTree::setAllowList(const QByteArray &text)
{
    // A null text leaves no file at all, while an empty but non-null one creates an empty file.
    QFile::remove(allowListPath());
    return text.isNull() || WriteFileBytes(allowListPath(), text);
}
