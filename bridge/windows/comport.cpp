#include "comport.h"

#include "framing.h"
#include "resultcodes.h"

#include <algorithm>

namespace ovusb {

namespace {


DWORD millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // MAXDWORD has a meaning of its own in COMMTIMEOUTS.
    return DWORD(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, MAXDWORD - 1));
}

// A read that returns as soon as one byte or more has come, with what has
// come, or after `waitMs` with nothing; a write that ends after `writeMs`.
bool setPortTimeouts(HANDLE port, DWORD waitMs, DWORD writeMs)
{
    COMMTIMEOUTS timeouts {};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = std::max<DWORD>(waitMs, 1);
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = std::max<DWORD>(writeMs, 1);
    return SetCommTimeouts(port, &timeouts) != 0;
}

// Raw 8N1 at the reader's speed: no flow control, no character of the data
// taken for a control one, no error that stops the port.
void makeRaw(DCB &dcb)
{
    dcb.BaudRate = kLineSpeed;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
}

} // namespace

std::wstring comDevicePath(const std::string &portName)
{
    return L"\\\\.\\" + std::wstring(portName.begin(), portName.end());
}

std::unique_ptr<ComPort> ComPort::open(const ListedDevice &device, int32_t &result)
{
    std::unique_ptr<ComPort> port(new ComPort);
    result = port->attach(device);
    if (result != Ok)
        port.reset();
    return port;
}

ComPort::~ComPort()
{
    detach();
}

int32_t ComPort::reopen(const ListedDevice &device)
{
    detach();
    return attach(device);
}

int32_t ComPort::attach(const ListedDevice &device)
{
    // No sharing: Windows refuses a COM port that another program has open
    // (access denied), and refuses every other program while we hold it.
    const HANDLE port = CreateFileW(comDevicePath(device.devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_BUSY ? Busy
                                                                                                       : IoError;
    }
    // Only a communications device: GetCommState fails on anything else.
    DCB saved {};
    saved.DCBlength = sizeof saved;
    if (GetFileType(port) != FILE_TYPE_CHAR || !GetCommState(port, &saved)) {
        CloseHandle(port);
        return IoError;
    }
    DCB raw = saved;
    makeRaw(raw);
    if (!SetCommState(port, &raw) || !setPortTimeouts(port, m_readTimeoutMs, m_writeTimeoutMs)) {
        SetCommState(port, &saved);
        CloseHandle(port);
        return IoError;
    }
    PurgeComm(port, PURGE_RXCLEAR);
    m_port = port;
    m_savedState = saved;
    m_haveSavedState = true;
    m_received.clear();
    m_gone = false;
    m_serial = device.serial;
    return Ok;
}

void ComPort::detach()
{
    if (m_port == INVALID_HANDLE_VALUE)
        return;
    if (m_haveSavedState)
        SetCommState(m_port, &m_savedState);
    CloseHandle(m_port);
    m_port = INVALID_HANDLE_VALUE;
    m_haveSavedState = false;
    m_received.clear();
}

bool ComPort::isGone()
{
    if (m_gone)
        return true;
    // A USB serial port whose device was pulled out fails every call on its
    // handle; ClearCommError asks without waiting for data.
    DWORD errors = 0;
    COMSTAT status {};
    if (m_port == INVALID_HANDLE_VALUE || !ClearCommError(m_port, &errors, &status))
        m_gone = true;
    return m_gone;
}

void ComPort::setTimeouts(uint32_t readMs, uint32_t writeMs)
{
    m_readTimeoutMs = readMs;
    m_writeTimeoutMs = writeMs;
}

void ComPort::dropInput()
{
    m_received.clear();
    if (m_port != INVALID_HANDLE_VALUE)
        PurgeComm(m_port, PURGE_RXCLEAR);
}

int32_t ComPort::purge()
{
    if (isGone())
        return DeviceGone;
    dropInput();
    return Ok;
}

ComPort::Arrival ComPort::receive(Clock::time_point deadline, std::size_t room)
{
    if (!setPortTimeouts(m_port, millisecondsUntil(deadline), m_writeTimeoutMs)) {
        m_gone = true;
        return Arrival::Gone;
    }
    unsigned char chunk[kReadChunk];
    DWORD count = 0;
    if (!ReadFile(m_port, chunk, DWORD(std::min(room, sizeof chunk)), &count, nullptr)) {
        m_gone = true;
        return Arrival::Gone;
    }
    if (count == 0)
        return Arrival::Nothing;
    m_received.append(chunk, count);
    return Arrival::Data;
}

int32_t ComPort::readFrame(unsigned char *buffer, uint32_t size, uint32_t &received)
{
    received = 0;
    if (isGone())
        return DeviceGone;
    return m_received.readFrame(buffer, size, received, m_readTimeoutMs,
                                [this](Clock::time_point deadline, std::size_t room) { return receive(deadline, room); });
}

int32_t ComPort::read(unsigned char *buffer, uint32_t size, uint32_t &received)
{
    received = 0;
    if (isGone())
        return DeviceGone;
    return m_received.read(buffer, size, received, m_readTimeoutMs,
                           [this](Clock::time_point deadline, std::size_t room) { return receive(deadline, room); });
}

int32_t ComPort::write(const unsigned char *data, uint32_t size, uint32_t &written)
{
    written = 0;
    if (isGone())
        return DeviceGone;
    // A write of nothing starts no exchange and keeps what came: the tool ends
    // a card table that fills its last block with such a write.
    if (size == 0)
        return Ok;
    // A new command starts a new exchange: a late answer to an earlier one
    // must never be taken for this one's.
    dropInput();
    if (!setPortTimeouts(m_port, 1, m_writeTimeoutMs)) {
        m_gone = true;
        return DeviceGone;
    }
    DWORD count = 0;
    if (!WriteFile(m_port, data, size, &count, nullptr)) {
        m_gone = true;
        return DeviceGone;
    }
    written = uint32_t(count);
    return written == size ? Ok : TimedOut;
}

} // namespace ovusb
