// How one framed read cuts the received byte stream into replies.
#ifndef OVUSB_FRAMING_H
#define OVUSB_FRAMING_H

#include "resultcodes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovusb {

// Every reply of the reader ends with this byte.
constexpr unsigned char kReplyEnd = ';';
// A framed read ends when the reader has been quiet this long after its last byte.
constexpr std::chrono::milliseconds kReplyPause{100};
// Bytes taken from the port in one read call.
constexpr std::size_t kReadChunk = 4096;

// The length of the reply that the first `available` buffered bytes already
// complete: up to and including the first ';' within `limit` bytes, or `limit`
// when that many bytes are there without one. 0 when more bytes are needed.
std::size_t completeFrameLength(const unsigned char *data, std::size_t available, std::size_t limit);

// The bytes a port has received and its caller has not taken yet, and the two
// ways a caller takes them: one reply, or a given number of bytes. Each port
// brings only how bytes arrive, as a call
//     Arrival receive(Clock::time_point deadline, std::size_t room)
// that waits until `deadline` for bytes and append()s at most `room` of them.
class ReplyBuffer
{
public:
    using Clock = std::chrono::steady_clock;
    enum class Arrival { Data, Nothing, Gone };

    // One reply: bytes up to and including the first ';', or those before a
    // pause, or `size`.
    template<typename Receive>
    int32_t readFrame(unsigned char *buffer, uint32_t size, uint32_t &received, uint32_t timeoutMs, Receive &&receive)
    {
        received = 0;
        if (size == 0)
            return Ok;
        // One deadline for the whole call: a reply that trickles in without
        // end is cut off there, so a babbling device holds the caller no
        // longer than a silent one.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const std::size_t frame = completeFrameLength(m_bytes.data(), m_bytes.size(), size);
            if (frame > 0) {
                deliver(buffer, frame, received);
                return Ok;
            }
            const auto waitEnd = m_bytes.empty() ? deadline : std::min(m_lastByteAt + kReplyPause, deadline);
            if (Clock::now() >= waitEnd)
                break;
            if (receive(waitEnd, room(size)) == Arrival::Gone)
                return DeviceGone;
        }
        if (m_bytes.empty())
            return TimedOut;
        deliver(buffer, std::min<std::size_t>(m_bytes.size(), size), received);
        return Ok;
    }

    // Exactly `size` bytes, or fewer when the time-out ends first; bytes that
    // have come already are taken even when the time is up.
    template<typename Receive>
    int32_t read(unsigned char *buffer, uint32_t size, uint32_t &received, uint32_t timeoutMs, Receive &&receive)
    {
        received = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_bytes.size() < size) {
            if (receive(deadline, room(size)) == Arrival::Gone)
                return DeviceGone;
            if (m_bytes.size() < size && Clock::now() >= deadline)
                break;
        }
        deliver(buffer, std::min<std::size_t>(m_bytes.size(), size), received);
        return received == size ? Ok : TimedOut;
    }

    void append(const unsigned char *data, std::size_t count);
    void clear() { m_bytes.clear(); }

private:
    // Never more than the caller asked for: a device that floods the line
    // cannot grow the buffer past what the caller takes.
    std::size_t room(std::size_t wanted) const { return wanted > m_bytes.size() ? wanted - m_bytes.size() : 1; }
    void deliver(unsigned char *buffer, std::size_t count, uint32_t &received);

    std::vector<unsigned char> m_bytes;
    Clock::time_point m_lastByteAt;
};

} // namespace ovusb

#endif
