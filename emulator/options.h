// The emulator's command line.
#ifndef EMULATOR_OPTIONS_H
#define EMULATOR_OPTIONS_H

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

struct EmulatorOptions {
    std::string serial = "OV000123";
    std::string version = "1.14";
    uint16_t vid = 0x1209;
    uint16_t pid = 0x0001;
    std::string stateFile;   // empty: nothing is kept between runs
    std::string controlFifo; // empty: commands from standard input only
    bool readStdin = true;   // --no-stdin: for running in the background
    int replyDelayMs = 0;
    bool silent = false;
    bool strictPacing = false; // table blocks only after their acknowledgement and pause
    std::optional<std::size_t> dropAfterBytes;
    std::optional<std::size_t> corruptRecord; // from 1
    std::set<std::string> refusedCommands;    // answered "ERROR=<name>;"
    std::map<std::string, std::string> oddAnswers; // NAME -> VALUE: answered "NAME=VALUE;"
    std::string replayFile;   // --replay: answer as the trace recorded
    bool serialGiven = false; // --serial given: not taken from the trace
    bool idsGiven = false;    // --vid-pid given: not taken from the trace
    bool help = false;
};

// A serial number the emulator can use: part of a file name and of a reply.
bool isUsableSerial(const std::string &serial);

// False with a message when the command line is not valid.
bool parseOptions(int argc, char **argv, EmulatorOptions &options, std::string &error);

std::string usageText(const char *program);

#endif
