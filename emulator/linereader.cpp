/*
 * Reads one chunk a call and splits it at line feeds, carrying an unfinished line in m_partial to
 * the next call.
 */
#include "linereader.h"

#include <cerrno>
#include <unistd.h>

namespace {

// No command is longer; a longer line is dropped whole.
constexpr std::size_t kMaxLineBytes = 256;
constexpr std::size_t kReadChunk = 1024;

} // namespace

LineReader::Status LineReader::read(std::vector<std::string> &lines)
{
    char chunk[kReadChunk];
    const ssize_t count = ::read(m_fd, chunk, sizeof chunk);
    if (count == 0) {
        // The last line counts even without a line end, unless it was too long.
        if (!m_partial.empty() && !m_overlong)
            lines.push_back(m_partial);
        m_partial.clear();
        return Status::Closed;
    }
    if (count < 0)
        return errno == EAGAIN || errno == EINTR ? Status::Open : Status::Closed;
    for (ssize_t i = 0; i < count; ++i) {
        const char c = chunk[i];
        if (c == '\n') {
            if (!m_overlong)
                lines.push_back(m_partial);
            m_partial.clear();
            m_overlong = false;
        } else if (c != '\r' && !m_overlong) {
            m_partial.push_back(c);
            // The 257th byte drops the line; m_overlong then skips everything up to the next line
            // feed, so its tail is not taken for a command.
            if (m_partial.size() > kMaxLineBytes) {
                m_partial.clear();
                m_overlong = true;
            }
        }
    }
    return Status::Open;
}
