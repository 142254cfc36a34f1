#pragma once

#include <cstdint>

// A reply from the reader arrives as NAME=value; in one read of at most
// MaxReplyBytes bytes. The reply buffer has one more byte for a closing NUL.
inline constexpr std::uint32_t MaxReplyBytes = 539;
inline constexpr std::uint32_t ReplyBufferBytes = MaxReplyBytes + 1;
// Each reply field is a 64-byte NUL-terminated text: at most 63 characters.
inline constexpr int ReplyFieldBytes = 64;

// ReadReply's result for a read that brought nothing, or a name and "="
// without the closing ";": callers treat any non-zero result as no reply.
inline constexpr int NoReply = -1;

struct ReplyFields
{
    char ReplyName[ReplyFieldBytes] = {};
    char ReplyValue[ReplyFieldBytes] = {};
};

// Splits the bytes of one read into name and value. buffer must have room for
// count + 1 bytes (count is at most MaxReplyBytes), since a reply without "="
// or ";" is NUL-terminated in place. Both fields are cleared first; a part
// longer than 63 characters keeps its first 63. Returns 0 for a parsed reply
// and NoReply otherwise.
int ParseReply(char *buffer, std::uint32_t count, ReplyFields &fields);

// Whether a reply of this name is the reader's refusal of the command it
// answers, "ERROR=<command name>;": a reply, but no answer to what was asked.
bool IsRefusalReply(const char *replyName);
