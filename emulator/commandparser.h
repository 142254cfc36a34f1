// Cuts the bytes that come from the tool into commands, each ending with ';'.
// Commands may come split across reads or several in one read; a command
// longer than any the reader knows is kept only in part, so that a stream
// of garbage cannot grow memory without bound.
#ifndef EMULATOR_COMMANDPARSER_H
#define EMULATOR_COMMANDPARSER_H

#include <cstddef>
#include <optional>
#include <string>

// Longer than the longest command ("MODBUS_SPEED=115200;") with room to spare.
constexpr std::size_t kMaxCommandBytes = 64;

struct ParsedCommand {
    std::string text;       // without the ';' and without leading blanks or line ends
    bool truncated = false; // more than kMaxCommandBytes came; `text` holds the first ones
};

class CommandParser
{
public:
    // Takes one byte; a command when it was the ';' that ends one.
    std::optional<ParsedCommand> push(unsigned char byte);
    void clear();

private:
    std::string m_text;
    bool m_truncated = false;
};

#endif
