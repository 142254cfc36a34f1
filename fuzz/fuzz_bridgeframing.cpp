// The bridge's framing of received bytes into replies. The input's first byte
// sets the read's size; the rest arrives in pieces whose lengths the input's
// bytes also choose. Cutting frames as the bytes come must lose, repeat or
// reorder nothing, and no frame is longer than the read's size.
#include "framing.h"
#include "fuzzcheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t limit = std::size_t(data[0]) + 1;
    const uint8_t *stream = data + 1;
    const std::size_t streamSize = size - 1;

    std::vector<unsigned char> buffered;
    std::vector<unsigned char> delivered;
    std::size_t arrived = 0;
    while (arrived < streamSize) {
        // A piece as long as the byte that starts it says (at least one byte).
        const std::size_t piece = std::min<std::size_t>(streamSize - arrived, std::size_t(stream[arrived] % 17) + 1);
        buffered.insert(buffered.end(), stream + arrived, stream + arrived + piece);
        arrived += piece;
        for (;;) {
            const std::size_t frame = ovusb::completeFrameLength(buffered.data(), buffered.size(), limit);
            if (frame == 0)
                break;
            FUZZ_CHECK(frame <= limit && frame <= buffered.size());
            const auto end = std::find(buffered.begin(), buffered.begin() + std::ptrdiff_t(frame), ovusb::kReplyEnd);
            // A frame ends at its first ';', or is a full read without one.
            FUZZ_CHECK(end == buffered.begin() + std::ptrdiff_t(frame) - 1 || (end == buffered.begin() + std::ptrdiff_t(frame) && frame == limit));
            delivered.insert(delivered.end(), buffered.begin(), buffered.begin() + std::ptrdiff_t(frame));
            buffered.erase(buffered.begin(), buffered.begin() + std::ptrdiff_t(frame));
        }
        // What waits for more holds no ';' and is shorter than a read.
        FUZZ_CHECK(buffered.size() < limit);
        FUZZ_CHECK(std::find(buffered.begin(), buffered.end(), ovusb::kReplyEnd) == buffered.end());
    }
    delivered.insert(delivered.end(), buffered.begin(), buffered.end());
    FUZZ_CHECK(delivered.size() == streamSize);
    FUZZ_CHECK(streamSize == 0 || std::memcmp(delivered.data(), stream, streamSize) == 0);
    return 0;
}
