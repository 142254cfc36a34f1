// One open reader: its terminal device, held exclusively, with the receive
// buffer that the framed reads cut replies from.
#ifndef OVUSB_SERIALPORT_H
#define OVUSB_SERIALPORT_H

#include "framing.h"
#include "listeddevice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <termios.h>
#include <vector>

namespace ovusb {

// Time-outs in force until the caller sets its own.
constexpr uint32_t kDefaultTimeoutMs = 3000;

class SerialPort
{
public:
    // Opens, locks and sets up the device; null with the reason in `result` on failure.
    static std::unique_ptr<SerialPort> open(const ListedDevice &device, int32_t &result);
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Opens the device again into this object, for a reader that went away and came back.
    int32_t reopen(const ListedDevice &device);

    // One reply: bytes up to and including the first ';', or those before a pause, or `size`.
    int32_t readFrame(unsigned char *buffer, uint32_t size, uint32_t &received);
    // Exactly `size` bytes, or fewer when the read time-out ends first.
    int32_t read(unsigned char *buffer, uint32_t size, uint32_t &received);
    // Drops unread input, then writes every byte within the write time-out.
    // Writing 0 bytes sends nothing and drops nothing.
    int32_t write(const unsigned char *data, uint32_t size, uint32_t &written);
    int32_t purge();
    void setTimeouts(uint32_t readMs, uint32_t writeMs);

    // True once the reader has gone away; checks the registry entry too.
    bool isGone();
    const std::string &serial() const { return m_serial; }
    // Held by every call on this port, so that two threads cannot interleave on it.
    std::mutex &mutex() { return m_mutex; }

private:
    using Clock = ReplyBuffer::Clock;
    using Arrival = ReplyBuffer::Arrival;

    SerialPort() = default;
    int32_t attach(const ListedDevice &device);
    void detach();
    void dropInput();
    // Waits for bytes until `deadline` and appends at most `room` of them.
    Arrival receive(Clock::time_point deadline, std::size_t room);

    int m_fd = -1;
    // Whether TIOCEXCL is set on the terminal: on serial ports, not on
    // pseudo-terminals.
    bool m_exclusive = false;
    // The terminal's settings before we changed them, put back on close: the
    // device may be somebody's terminal when it is not a reader after all.
    termios m_savedSettings {};
    ReplyBuffer m_received;
    uint32_t m_readTimeoutMs = kDefaultTimeoutMs;
    uint32_t m_writeTimeoutMs = kDefaultTimeoutMs;
    std::atomic<bool> m_gone{false};
    std::string m_serial;
    std::string m_devicePath;
    std::string m_registryLink;
    std::mutex m_mutex;
};

} // namespace ovusb

#endif
