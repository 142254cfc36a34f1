#include "commandparser.h"

namespace {

constexpr unsigned char kCommandEnd = ';';

// Blanks and line ends that a person typing in a terminal program leaves
// between commands.
bool isLeadingFiller(unsigned char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

} // namespace

std::optional<ParsedCommand> CommandParser::push(unsigned char byte)
{
    if (byte == kCommandEnd) {
        ParsedCommand command{m_text, m_truncated};
        clear();
        return command;
    }
    if (m_text.empty() && !m_truncated && isLeadingFiller(byte))
        return std::nullopt;
    if (m_text.size() < kMaxCommandBytes)
        m_text.push_back(char(byte));
    else
        m_truncated = true;
    return std::nullopt;
}

void CommandParser::clear()
{
    m_text.clear();
    m_truncated = false;
}
