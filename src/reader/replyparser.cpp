#include "reader/replyparser.h"

#include <algorithm>
#include <cstring>

namespace {

// The reply name of a command the reader refuses.
constexpr char RefusalReplyName[] = "ERROR";

void CopyField(char (&field)[ReplyFieldBytes], const char *from, std::size_t length)
{
    const std::size_t kept = std::min<std::size_t>(length, ReplyFieldBytes - 1);
    std::memcpy(field, from, kept);
    field[kept] = '\0';
}

} // namespace

int ParseReply(char *buffer, std::uint32_t count, ReplyFields &fields)
{
    std::memset(fields.ReplyName, 0, sizeof fields.ReplyName);
    std::memset(fields.ReplyValue, 0, sizeof fields.ReplyValue);
    count = std::min(count, MaxReplyBytes);
    if (count == 0)
        return NoReply;

    bool sawEquals = false;
    std::uint32_t valueStart = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (buffer[i] == '=') {
            // Everything before the last "=" seen so far is the name.
            CopyField(fields.ReplyName, buffer, i);
            sawEquals = true;
            valueStart = i + 1;
        } else if (buffer[i] == ';') {
            CopyField(fields.ReplyValue, buffer + valueStart, i - valueStart);
            return 0;
        }
    }
    if (sawEquals)
        return NoReply;
    // No "=" and no ";": the whole text, up to its first NUL, is the name.
    buffer[count] = '\0';
    CopyField(fields.ReplyName, buffer, std::strlen(buffer));
    return 0;
}

bool IsRefusalReply(const char *replyName)
{
    return std::strcmp(replyName, RefusalReplyName) == 0;
}
