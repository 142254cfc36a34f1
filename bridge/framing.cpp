/*
 * Finds where the next reply ends in the buffered bytes and hands bytes out from the front of the
 * buffer as new ones join at its end.
 */
#include "framing.h"

#include <algorithm>

namespace ovusb {

std::size_t completeFrameLength(const unsigned char *data, std::size_t available, std::size_t limit)
{
    // With a limit of 4, a ';' at index 4 is not searched for, and the result is 4.
    const std::size_t scan = std::min(available, limit);
    const unsigned char *end = std::find(data, data + scan, kReplyEnd);
    if (end != data + scan)
        return std::size_t(end - data) + 1;
    return available >= limit ? limit : 0;
}

void ReplyBuffer::append(const unsigned char *data, std::size_t count)
{
    m_bytes.insert(m_bytes.end(), data, data + count);
    m_lastByteAt = Clock::now();
}

void ReplyBuffer::deliver(unsigned char *buffer, std::size_t count, uint32_t &received)
{
    std::copy_n(m_bytes.begin(), count, buffer);
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(count));
    received = uint32_t(count);
}

} // namespace ovusb
