// One open reader on Windows: its COM port, held exclusively, with the
// receive buffer that the framed reads cut replies from. The same contract as
// the Linux bridge's serial port.
#ifndef OVUSB_COMPORT_H
#define OVUSB_COMPORT_H

#include "framing.h"
#include "listeddevice.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ovusb {

// Time-outs in force until the caller sets its own.
constexpr uint32_t kDefaultTimeoutMs = 3000;
// Line speed of a reader's port: 8 data bits, no parity, one stop bit.
constexpr DWORD kLineSpeed = 115200;

class ComPort
{
public:
    // Opens the port with no sharing and sets it up; null with the reason in
    // `result` (Busy when another program holds it) on failure.
    static std::unique_ptr<ComPort> open(const ListedDevice &device, int32_t &result);
    ~ComPort();
    ComPort(const ComPort &) = delete;
    ComPort &operator=(const ComPort &) = delete;

    int32_t reopen(const ListedDevice &device);

    int32_t readFrame(unsigned char *buffer, uint32_t size, uint32_t &received);
    int32_t read(unsigned char *buffer, uint32_t size, uint32_t &received);
    int32_t write(const unsigned char *data, uint32_t size, uint32_t &written);
    int32_t purge();
    void setTimeouts(uint32_t readMs, uint32_t writeMs);

    bool isGone();
    const std::string &serial() const { return m_serial; }
    std::mutex &mutex() { return m_mutex; }

private:
    using Clock = ReplyBuffer::Clock;
    using Arrival = ReplyBuffer::Arrival;

    ComPort() = default;
    int32_t attach(const ListedDevice &device);
    void detach();
    void dropInput();
    // Waits for bytes until `deadline` and appends at most `room` of them.
    Arrival receive(Clock::time_point deadline, std::size_t room);

    HANDLE m_port = INVALID_HANDLE_VALUE;
    // The port's settings before ours, put back on close.
    DCB m_savedState {};
    bool m_haveSavedState = false;
    ReplyBuffer m_received;
    uint32_t m_readTimeoutMs = kDefaultTimeoutMs;
    uint32_t m_writeTimeoutMs = kDefaultTimeoutMs;
    bool m_gone = false;
    std::string m_serial;
    std::mutex m_mutex;
};

// "\\.\COM12": the name every COM port opens by, whatever its number.
std::wstring comDevicePath(const std::string &portName);

} // namespace ovusb

#endif
