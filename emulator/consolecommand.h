// The emulator's own commands, one a line, from standard input or the control FIFO.
#ifndef EMULATOR_CONSOLECOMMAND_H
#define EMULATOR_CONSOLECOMMAND_H

#include <cstdint>
#include <string>

struct ConsoleCommand {
    enum Kind { Present, Remove, Unplug, Plug, Mute, Unmute, Show, Help, Quit, Empty, Invalid };
    Kind kind = Empty;
    uint64_t card = 0;  // for Present
    std::string error;  // for Invalid
};

ConsoleCommand parseConsoleCommand(const std::string &line);

// The commands as --help and "help" list them.
extern const char *const kConsoleHelp;

#endif
