// How one framed read cuts the received byte stream into replies.
#ifndef OVUSB_FRAMING_H
#define OVUSB_FRAMING_H

#include <cstddef>

namespace ovusb {

// Every reply of the reader ends with this byte.
constexpr unsigned char kReplyEnd = ';';

// The length of the reply that the first `available` buffered bytes already
// complete: up to and including the first ';' within `limit` bytes, or `limit`
// when that many bytes are there without one. 0 when more bytes are needed.
std::size_t completeFrameLength(const unsigned char *data, std::size_t available, std::size_t limit);

} // namespace ovusb

#endif
