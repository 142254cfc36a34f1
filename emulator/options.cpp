#include "options.h"

#include "consolecommand.h"
#include "readerstate.h"
#include "registry.h"
#include "settingrules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <tuple>

namespace {

// A serial number becomes part of a file name and of a reply: keep it to
// characters that are safe in both.
constexpr std::size_t kMaxSerialBytes = 64;
constexpr std::size_t kMaxVersionBytes = 32;
// Longer than any command name the reader knows.
constexpr std::size_t kMaxCommandNameBytes = 32;
// The tool keeps 63 bytes of a reply's value.
constexpr std::size_t kMaxAnswerValueBytes = 63;
// Longer delays make no sense against a tool that waits three seconds.
constexpr uint64_t kMaxReplyDelayMs = 60000;

bool isSafeText(const std::string &text, std::size_t maxBytes, const char *extra)
{
    return !text.empty() && text.size() <= maxBytes
           && std::all_of(text.begin(), text.end(), [&](unsigned char c) {
                  // The character is taken as unsigned because isalnum is undefined for negative
                  // values other than EOF, which a plain char above 0x7F can be.
                  return std::isalnum(c) || std::strchr(extra, c) != nullptr;
              });
}


using Setter = std::function<bool(EmulatorOptions &, const std::string &)>;
// The options that take a value, by name; a setter is false for a value the
// option does not take.
using Setters = std::map<std::string, Setter>;

// Which reader it is, and where it keeps its state and takes commands.
void addIdentityOptions(Setters &valued)
{
    valued["--serial"] = [](EmulatorOptions &options, const std::string &v) {
        options.serial = v;
        options.serialGiven = true;
        return isUsableSerial(v);
    };
    valued["--version"] = [](EmulatorOptions &options, const std::string &v) {
        options.version = v;
        return isSafeText(v, kMaxVersionBytes, "._- ");
    };
    valued["--vid-pid"] = [](EmulatorOptions &options, const std::string &v) {
        const auto ids = ovusb::parseVidPid(v);
        if (ids)
            std::tie(options.vid, options.pid) = *ids;
        options.idsGiven = true;
        return ids.has_value();
    };
    valued["--replay"] = [](EmulatorOptions &options, const std::string &v) {
        options.replayFile = v;
        return !v.empty();
    };
    valued["--state"] = [](EmulatorOptions &options, const std::string &v) {
        options.stateFile = v;
        return !v.empty();
    };
    valued["--control"] = [](EmulatorOptions &options, const std::string &v) {
        options.controlFifo = v;
        return !v.empty();
    };
}

// --answer NAME=VALUE: not for the card table's commands.
bool setOddAnswer(EmulatorOptions &options, const std::string &v)
{
    const auto equals = v.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string name = v.substr(0, equals);
    const std::string value = v.substr(equals + 1);
    if (name == "READCARD" || name == "WRITECARD")
        return false;
    options.oddAnswers[name] = value;
    // The value goes out inside a reply: no ";" or control byte, and
    // no longer than the tool reads of a reply value.
    return isSafeText(name, kMaxCommandNameBytes, "_") && value.size() <= kMaxAnswerValueBytes
           && std::none_of(value.begin(), value.end(),
                           [](unsigned char c) { return c == ';' || c < ' ' || c == 0x7f; });
}

// The faults a test asks for.
void addFaultOptions(Setters &valued)
{
    valued["--reply-delay"] = [](EmulatorOptions &options, const std::string &v) {
        const auto ms = parseUnsigned(v);
        options.replyDelayMs = int(ms.value_or(0));
        return ms && *ms <= kMaxReplyDelayMs;
    };
    valued["--corrupt-record"] = [](EmulatorOptions &options, const std::string &v) {
        const auto record = parseUnsigned(v);
        if (record)
            options.corruptRecord = std::size_t(*record);
        return record && *record >= 1 && *record <= kMaxCards;
    };
    valued["--refuse"] = [](EmulatorOptions &options, const std::string &v) {
        options.refusedCommands.insert(v);
        return isSafeText(v, kMaxCommandNameBytes, "_");
    };
    valued["--answer"] = setOddAnswer;
    valued["--drop-after-bytes"] = [](EmulatorOptions &options, const std::string &v) {
        const auto bytes = parseUnsigned(v);
        if (bytes)
            options.dropAfterBytes = std::size_t(*bytes);
        return bytes.has_value();
    };
}

// The options without a value; false when arg is none of them.
bool setFlag(const std::string &arg, EmulatorOptions &options)
{
    if (arg == "--no-stdin")
        options.readStdin = false;
    else if (arg == "--silent")
        options.silent = true;
    else if (arg == "--strict-pacing")
        options.strictPacing = true;
    else if (arg == "--help" || arg == "-h")
        options.help = true;
    else
        return false;
    return true;
}

} // namespace

bool isUsableSerial(const std::string &serial)
{
    return isSafeText(serial, kMaxSerialBytes, "._-");
}

std::string usageText(const char *program)
{
    return std::string("Usage: ") + program + " [options]\n"
           "Behaves as a proximity-card reader on a pseudo-terminal that the bridge\n"
           "library (libOVUSB.so) lists and opens.\n\n"
           "Options:\n"
           "  --serial TEXT           serial number (default OV000123; letters, digits, . _ -)\n"
           "  --version TEXT          firmware version (default 1.14)\n"
           "  --vid-pid VVVV:PPPP     USB vendor and product ID, hexadecimal (default 1209:0001)\n"
           "  --state FILE            keep saved settings and the card table in FILE\n"
           "  --control FIFO          also take commands from this named pipe (created if missing)\n"
           "  --no-stdin              ignore standard input (otherwise end of input quits)\n"
           "  --replay FILE           answer as the reader in the trace FILE did (reader-cli --trace);\n"
           "                          a command that leaves the recording is reported on standard\n"
           "                          error, and the exit code is 1 unless every recorded command came\n"
           "  --help                  print this text\n\n"
           "Fault options, for tests:\n"
           "  --reply-delay MS        send every reply MS milliseconds late\n"
           "  --silent                never reply\n"
           "  --strict-pacing         lose a card table whose blocks come before the previous\n"
           "                          block's acknowledgement went out, or within 5 ms after it\n"
           "  --drop-after-bytes N    during a card table write, unplug after N table bytes\n"
           "  --corrupt-record N      store record N (from 1) of every written table with a bit changed\n"
           "  --refuse NAME           answer every NAME=...; command with ERROR=NAME; (repeatable)\n"
           "  --answer NAME=VALUE     answer every NAME=...; command with NAME=VALUE; whatever the\n"
           "                          reader holds (repeatable; not READCARD or WRITECARD)\n\n"
           "Commands, one a line, on standard input or the control FIFO:\n"
           + kConsoleHelp;
}

bool parseOptions(int argc, char **argv, EmulatorOptions &options, std::string &error)
{
    Setters valued;
    addIdentityOptions(valued);
    addFaultOptions(valued);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> value;
        if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        if (const auto setter = valued.find(arg); setter != valued.end()) {
            if (!value && i + 1 < argc)
                value = argv[++i];
            if (!value) {
                error = arg + " needs a value";
                return false;
            }
            if (!setter->second(options, *value)) {
                error = "invalid value for " + arg + ": " + *value;
                return false;
            }
        } else if (value || !setFlag(arg, options)) {
            error = "unknown option: " + std::string(argv[i]);
            return false;
        }
    }
    return true;
}
