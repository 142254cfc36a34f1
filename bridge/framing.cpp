/*
 * Finds where the next reply ends in bytes already buffered, without consuming them.
 */
#include "framing.h"

#include <algorithm>

namespace ovusb {

std::size_t completeFrameLength(const unsigned char *data, std::size_t available, std::size_t limit)
{
    // With "AB;C" buffered, a limit of 4 gives 3, while a limit of 2 gives 2.
    const std::size_t scan = std::min(available, limit);
    const unsigned char *end = std::find(data, data + scan, kReplyEnd);
    if (end != data + scan)
        return std::size_t(end - data) + 1;
    return available >= limit ? limit : 0;
}

} // namespace ovusb
