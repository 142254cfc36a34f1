// reader-emulator: a proximity-card reader on a pseudo-terminal, for
// demonstrations, preparing card tables without hardware, and the tests.
#include "emulator.h"
#include "options.h"
#include "statefile.h"

#include <cstdio>

namespace {

// Exit code for a command line or state file that cannot be used.
constexpr int kUsageError = 2;

} // namespace

int main(int argc, char **argv)
{
    EmulatorOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "reader-emulator: %s\nTry '%s --help'.\n", error.c_str(), argv[0]);
        return kUsageError;
    }
    if (options.help) {
        std::fputs(usageText(argv[0]).c_str(), stdout);
        return 0;
    }
    ReaderState state;
    if (!options.stateFile.empty() && !loadStateFile(options.stateFile, state, error)) {
        std::fprintf(stderr, "reader-emulator: %s\n", error.c_str());
        return kUsageError;
    }
    Emulator emulator(options, state);
    return emulator.run();
}
