// reader-emulator: a proximity-card reader on a pseudo-terminal, for
// demonstrations, preparing card tables without hardware, and the tests.
#include "emulator.h"
#include "options.h"
#include "statefile.h"
#include "tracereplay.h"

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Exit code for a command line or state file that cannot be used.
constexpr int kUsageError = 2;

} // namespace

int main(int argc, char **argv)
{
    // A write past the file size limit (ulimit -f) fails as a full disk does:
    // the state file stays as it was and the emulator goes on.
    std::signal(SIGXFSZ, SIG_IGN);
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
    if (!options.replayFile.empty()) {
        auto replay = std::make_unique<TraceReplay>();
        if (!replay->load(options.replayFile, options.serialGiven ? options.serial : std::string(), error)) {
            std::fprintf(stderr, "reader-emulator: %s\n", error.c_str());
            return kUsageError;
        }
        if (!isUsableSerial(replay->serial())) {
            std::fprintf(stderr, "reader-emulator: the trace's reader serial \"%s\" cannot be used; give --serial\n",
                         replay->serial().c_str());
            return kUsageError;
        }
        options.serial = replay->serial();
        if (!options.idsGiven && replay->vid() && replay->pid()) {
            options.vid = *replay->vid();
            options.pid = *replay->pid();
        }
        Emulator emulator(options, std::move(replay));
        return emulator.run();
    }
    ReaderState state;
    // A write cut short by kill -9 leaves its temporary file behind.
    if (!options.stateFile.empty())
        removeStaleStateTemporaries(options.stateFile);
    if (!options.stateFile.empty() && !loadStateFile(options.stateFile, state, error)) {
        std::fprintf(stderr, "reader-emulator: %s\n", error.c_str());
        return kUsageError;
    }
    Emulator emulator(options, state);
    return emulator.run();
}
