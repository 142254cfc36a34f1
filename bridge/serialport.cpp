#include "serialport.h"

#include "framing.h"
#include "registryscan.h"
#include "resultcodes.h"
#include "terminaldevice.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace ovusb {

namespace {

// Line speed of a real reader's port; a pseudo-terminal ignores it.
constexpr speed_t kLineSpeed = B115200;

// What poll() takes: a time-out of some weeks is waited for in several calls.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

bool setRawMode(int fd, bool usbPort, const termios &settings)
{
    termios tio = settings;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (usbPort && (cfsetispeed(&tio, kLineSpeed) != 0 || cfsetospeed(&tio, kLineSpeed) != 0))
        return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

std::unique_ptr<SerialPort> SerialPort::open(const ListedDevice &device, int32_t &result)
{
    std::unique_ptr<SerialPort> port(new SerialPort);
    result = port->attach(device);
    if (result != Ok)
        port.reset();
    return port;
}

SerialPort::~SerialPort()
{
    detach();
}

int32_t SerialPort::reopen(const ListedDevice &device)
{
    detach();
    return attach(device);
}

int32_t SerialPort::attach(const ListedDevice &device)
{
    // Looked at before it is opened: opening some devices does something.
    struct stat named {};
    if (stat(device.devicePath.c_str(), &named) != 0 || !isReaderTerminal(named))
        return IoError;
    const int fd = ::open(device.devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY ? Busy : errno == EMFILE || errno == ENFILE ? NoDescriptors : IoError;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_rdev != named.st_rdev || !isReaderTerminal(st) || !isatty(fd)) {
        ::close(fd);
        return IoError;
    }
    // The lock first: it refuses a port that another program holds, root
    // included, and TIOCEXCL set before it would lock out that holder.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Busy;
    }
    // Exclusive use must end with this process, however it ends. The lock
    // does. TIOCEXCL belongs to the terminal, not to our file: a serial port's
    // terminal goes with its last close, which the system makes for a process
    // that dies, but a pseudo-terminal's lives on while the program playing
    // the reader holds the other side, and a flag left by a killed holder
    // would refuse every later open but root's. There the lock alone holds.
    const bool exclusive = !isPseudoTerminalSlave(st);
    termios settings {};
    if (tcgetattr(fd, &settings) != 0 || (exclusive && ioctl(fd, TIOCEXCL) != 0)
        || !setRawMode(fd, device.usbPort, settings)) {
        if (exclusive)
            ioctl(fd, TIOCNXCL);
        ::close(fd);
        return IoError;
    }
    m_exclusive = exclusive;
    m_savedSettings = settings;
    tcflush(fd, TCIFLUSH);
    m_fd = fd;
    m_received.clear();
    m_gone = false;
    m_serial = device.serial;
    m_devicePath = device.devicePath;
    m_registryLink = device.registryLink;
    return Ok;
}

void SerialPort::detach()
{
    if (m_fd < 0)
        return;
    tcsetattr(m_fd, TCSANOW, &m_savedSettings);
    if (m_exclusive)
        ioctl(m_fd, TIOCNXCL);
    flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_received.clear();
}

bool SerialPort::isGone()
{
    if (m_gone)
        return true;
    // A port whose device was pulled out reports a hang-up at once, without
    // waiting for data.
    pollfd pfd {m_fd, 0, 0};
    if (m_fd < 0 || (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
        || (!m_registryLink.empty() && !registryEntryPointsAt(m_registryLink, m_devicePath)))
        m_gone = true;
    return m_gone;
}

void SerialPort::setTimeouts(uint32_t readMs, uint32_t writeMs)
{
    m_readTimeoutMs = readMs;
    m_writeTimeoutMs = writeMs;
}

void SerialPort::dropInput()
{
    m_received.clear();
    if (m_fd >= 0)
        tcflush(m_fd, TCIFLUSH);
}

int32_t SerialPort::purge()
{
    if (isGone())
        return DeviceGone;
    dropInput();
    return Ok;
}

SerialPort::Arrival SerialPort::receive(Clock::time_point deadline, std::size_t room)
{
    pollfd pfd {m_fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, millisecondsUntil(deadline));
    if (ready < 0)
        return errno == EINTR ? Arrival::Nothing : Arrival::Gone;
    if (ready == 0)
        return Arrival::Nothing;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        m_gone = true;
        return Arrival::Gone;
    }
    unsigned char chunk[kReadChunk];
    const ssize_t count = ::read(m_fd, chunk, std::min(room, sizeof chunk));
    if (count > 0) {
        m_received.append(chunk, std::size_t(count));
        return Arrival::Data;
    }
    if (count < 0 && errno != EAGAIN && errno != EINTR) {
        m_gone = true;
        return Arrival::Gone;
    }
    return Arrival::Nothing;
}

int32_t SerialPort::readFrame(unsigned char *buffer, uint32_t size, uint32_t &received)
{
    received = 0;
    if (isGone())
        return DeviceGone;
    return m_received.readFrame(buffer, size, received, m_readTimeoutMs,
                                [this](Clock::time_point deadline, std::size_t room) { return receive(deadline, room); });
}

int32_t SerialPort::read(unsigned char *buffer, uint32_t size, uint32_t &received)
{
    received = 0;
    if (isGone())
        return DeviceGone;
    return m_received.read(buffer, size, received, m_readTimeoutMs,
                           [this](Clock::time_point deadline, std::size_t room) { return receive(deadline, room); });
}

int32_t SerialPort::write(const unsigned char *data, uint32_t size, uint32_t &written)
{
    written = 0;
    if (isGone())
        return DeviceGone;
    // A write of nothing starts no exchange. It must keep what came: the tool
    // ends a card table that fills its last 64-byte block with such a write,
    // and the reader's closing acknowledgement is already on its way.
    if (size == 0)
        return Ok;
    // A new command starts a new exchange: a late answer to an earlier one must
    // never be taken for this one's.
    dropInput();
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_writeTimeoutMs);
    while (written < size) {
        const ssize_t count = ::write(m_fd, data + written, size - written);
        if (count > 0) {
            written += uint32_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno != EAGAIN) {
            m_gone = true;
            return DeviceGone;
        }
        pollfd pfd {m_fd, POLLOUT, 0};
        const int wait = millisecondsUntil(deadline);
        if (wait == 0 || poll(&pfd, 1, wait) == 0)
            return TimedOut;
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            m_gone = true;
            return DeviceGone;
        }
    }
    return Ok;
}

} // namespace ovusb
