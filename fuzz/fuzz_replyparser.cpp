// One read's bytes through the reply parse, as ReaderLink::ReadReply hands
// them over: at most MaxReplyBytes bytes in a buffer one byte longer.
#include "fuzzcheck.h"
#include "reader/replyparser.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::uint32_t count = std::uint32_t(std::min<size_t>(size, MaxReplyBytes));
    // Exactly the room the parse may use, so that AddressSanitizer sees any byte beyond it.
    std::vector<char> buffer(count + 1, '\x7f');
    std::memcpy(buffer.data(), data, count);

    ReplyFields fields;
    std::memset(&fields, 0x55, sizeof fields);
    const int result = ParseReply(buffer.data(), count, fields);

    FUZZ_CHECK(result == 0 || result == NoReply);
    FUZZ_CHECK(std::memchr(fields.ReplyName, '\0', ReplyFieldBytes) != nullptr);
    FUZZ_CHECK(std::memchr(fields.ReplyValue, '\0', ReplyFieldBytes) != nullptr);
    if (result != 0) {
        FUZZ_CHECK(fields.ReplyValue[0] == '\0');
        return 0;
    }
    // The name is the start of the reply, and neither field runs past the ';'.
    const std::size_t nameLength = std::strlen(fields.ReplyName);
    FUZZ_CHECK(std::memcmp(fields.ReplyName, data, nameLength) == 0);
    FUZZ_CHECK(std::memchr(fields.ReplyValue, ';', std::strlen(fields.ReplyValue)) == nullptr);
    return 0;
}
