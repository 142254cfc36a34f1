/*
 * Turns one console line into a ConsoleCommand by splitting it at white space and matching the
 * words; carrying the command out is left to the caller. A blank line keeps the default kind,
 * Empty, and a line that matches nothing comes back as Invalid with a message to print.
 */
#include "consolecommand.h"

#include "settingrules.h"

#include <sstream>

const char *const kConsoleHelp =
    "  present NUMBER   a card is held at the reader (unsigned 64-bit decimal)\n"
    "  remove           no card at the reader\n"
    "  unplug           the reader goes away: registry link removed, port closed\n"
    "  plug             the reader comes back on a new port\n"
    "  mute             the reader stays attached but answers nothing, as --silent\n"
    "  unmute           the reader answers again\n"
    "  show             print the settings and the card table\n"
    "  help             print this list\n"
    "  quit             end the emulator\n";

ConsoleCommand parseConsoleCommand(const std::string &line)
{
    std::istringstream words(line);
    std::string word, argument, extra;
    // A missing word leaves its string empty, and extra catches a third one, so "present 5 6" is
    // refused as unknown instead of being taken as card 5.
    words >> word >> argument >> extra;
    ConsoleCommand command;
    if (word.empty())
        return command;
    const bool noArgument = argument.empty();
    if (word == "present" && !argument.empty() && extra.empty()) {
        if (const auto card = parseUnsigned(argument)) {
            command.kind = ConsoleCommand::Present;
            command.card = *card;
            return command;
        }
        // The command word was right, so the message names the bad number instead of falling
        // through to the unknown command below.
        command.kind = ConsoleCommand::Invalid;
        command.error = "not a card number (unsigned 64-bit decimal): " + argument;
        return command;
    }
    static const struct {
        const char *word;
        ConsoleCommand::Kind kind;
    } plain[] = {{"remove", ConsoleCommand::Remove}, {"unplug", ConsoleCommand::Unplug},
                 {"plug", ConsoleCommand::Plug},     {"mute", ConsoleCommand::Mute},
                 {"unmute", ConsoleCommand::Unmute}, {"show", ConsoleCommand::Show},
                 {"help", ConsoleCommand::Help},     {"quit", ConsoleCommand::Quit}};
    for (const auto &entry : plain) {
        // A plain command with an argument, such as "show 1", does not match and ends as unknown.
        if (word == entry.word && noArgument) {
            command.kind = entry.kind;
            return command;
        }
    }
    command.kind = ConsoleCommand::Invalid;
    command.error = "unknown command: " + line + " (try help)";
    return command;
}
