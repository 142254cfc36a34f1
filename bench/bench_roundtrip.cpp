// Round trip of one "NUMBER=?;" exchange through the bridge library and the
// reader emulator, next to a plain write/read echo over a pseudo-terminal, so
// that the cost the bridge and the emulator add can be seen on its own.
#include "benchusage.h"
#include "bridgeabi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExchanges = 200;
// These first exchanges run like the others, but their times are not kept, so one-off start-up
// costs stay out of the figures.
constexpr int kWarmUp = 10;
constexpr uint32_t kTimeoutMs = 3000;
// The tool's reply buffer.
constexpr uint32_t kReplyBytes = 539;
constexpr char kCommand[] = "NUMBER=?;";
// Leaves out the terminating zero: 9 bytes go over the line.
constexpr std::size_t kCommandBytes = sizeof kCommand - 1;
constexpr double kPercentile95 = 0.95;
// How often the echo thread looks whether it should stop.
constexpr int kEchoPollMs = 100;

struct Figures {
    double medianUs = 0;
    double p95Us = 0;
    int failures = 0;
};

// Takes the samples by value because it sorts them. Without samples both times stay 0 and only the
// failures are passed on.
Figures summarise(std::vector<double> samples, int failures)
{
    Figures figures;
    figures.failures = failures;
    if (samples.empty())
        return figures;
    std::sort(samples.begin(), samples.end());
    figures.medianUs = samples[samples.size() / 2];
    // With 200 samples this is index 190, and the median above is index 100. The min keeps the
    // index inside the vector.
    figures.p95Us = samples[std::min(samples.size() - 1, std::size_t(double(samples.size()) * kPercentile95))];
    return figures;
}

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The emulator as a child process; its output is drained by a thread.
struct EmulatorChild {
    pid_t pid = -1;
    int output = -1;
    std::thread drain;

    // Returns true once the emulator has printed its "ready " line. After a false the destructor
    // still cleans up whatever had been started.
    bool start()
    {
        int pipeFds[2];
        // Close-on-exec keeps the pipe's own descriptors out of the emulator; the copy dup2 makes
        // on standard output does not carry the flag and stays open.
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            execl(EMULATOR_PATH, EMULATOR_PATH, "--no-stdin", static_cast<char *>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // copied from the parent.
            _exit(127);
        }
        // While the parent held this end open, the read below would never see the end of the pipe
        // if the emulator died before its first line.
        close(pipeFds[1]);
        output = pipeFds[0];
        std::string line;
        char c;
        while (read(output, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        if (line.rfind("ready ", 0) != 0)
            return false;
        // Keeps reading for the emulator's whole life, since a full pipe would block it in the
        // middle of a write.
        drain = std::thread([fd = output] {
            char chunk[kReplyBytes];
            while (read(fd, chunk, sizeof chunk) > 0) {
            }
        });
        return true;
    }

    ~EmulatorChild()
    {
        // The test matters: after a failed fork pid is -1, and kill with -1 signals every process
        // the user may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        // The thread ends at the end of the pipe, which comes once the emulator is gone. The
        // descriptor is closed last, so that it is not closed under a running read.
        if (drain.joinable())
            drain.join();
        if (output >= 0)
            close(output);
    }
};

Figures measureBridge()
{
    EmulatorChild emulator;
    if (!emulator.start()) {
        std::fprintf(stderr, "bench-roundtrip: the emulator did not start\n");
        // Counts the whole run as failed, which makes main exit with 1.
        return {0, 0, kExchanges};
    }
    VX_HANDLE handle = nullptr;
    if (VX_OpenDevice(VX_FLAGS_DEFAULT, "OV000123", &handle) != 0) {
        std::fprintf(stderr, "bench-roundtrip: the bridge did not open the emulator\n");
        return {0, 0, kExchanges};
    }
    VX_SetTimeouts(handle, kTimeoutMs, kTimeoutMs);
    const std::string expected = "NUMBER=OV000123;";
    std::vector<double> samples;
    int failures = 0;
    char reply[kReplyBytes];
    for (int i = 0; i < kWarmUp + kExchanges; ++i) {
        const auto start = Clock::now();
        // Both counts start at 0 in each round, so a reply that never came compares as an empty
        // string and is a failure.
        uint32_t written = 0;
        uint32_t received = 0;
        VX_Write(handle, kCommand, kCommandBytes, &written);
        VX_ReadNotTimeOut(handle, reply, kReplyBytes, &received);
        const double us = microsecondsSince(start);
        // The time is already taken, so the comparison costs nothing in the figures. A failed
        // exchange gives no sample, which keeps time-outs out of the median.
        if (std::string(reply, received) != expected)
            ++failures;
        else if (i >= kWarmUp)
            samples.push_back(us);
    }
    // Closed while the emulator still runs; its destructor stops it only when this function
    // returns.
    VX_CloseDevice(&handle);
    return summarise(samples, failures);
}

Figures measurePtyEcho()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[PATH_MAX];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        return {0, 0, kExchanges};
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio {};
    tcgetattr(slave, &tio);
    // Raw mode is essential here: a terminal in line mode holds input back until a newline, and
    // the command has none. It also turns off the terminal's own echo.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);

    std::atomic<bool> stop{false};
    // Plays the far end by sending back what it reads. It uses this function's locals by
    // reference, so it must be joined before they go away.
    std::thread echo([&] {
        char chunk[kReplyBytes];
        while (!stop) {
            pollfd pfd {master, POLLIN, 0};
            if (poll(&pfd, 1, kEchoPollMs) > 0) {
                const ssize_t count = read(master, chunk, sizeof chunk);
                if (count > 0 && write(master, chunk, std::size_t(count)) != count)
                    break;
            }
        }
    });

    std::vector<double> samples;
    int failures = 0;
    for (int i = 0; i < kWarmUp + kExchanges; ++i) {
        const auto start = Clock::now();
        std::size_t got = 0;
        char reply[kCommandBytes];
        if (write(slave, kCommand, kCommandBytes) != ssize_t(kCommandBytes)) {
            ++failures;
            continue;
        }
        // The echo may arrive in pieces: after 4 bytes the next read asks for the remaining 5 and
        // puts them behind the first. Waiting 3000 ms without data gives up on the exchange.
        while (got < kCommandBytes) {
            pollfd pfd {slave, POLLIN, 0};
            if (poll(&pfd, 1, int(kTimeoutMs)) <= 0)
                break;
            const ssize_t count = read(slave, reply + got, kCommandBytes - got);
            if (count <= 0)
                break;
            got += std::size_t(count);
        }
        const double us = microsecondsSince(start);
        // The length is tested first because reply is filled only up to got.
        if (got != kCommandBytes || std::memcmp(reply, kCommand, kCommandBytes) != 0)
            ++failures;
        else if (i >= kWarmUp)
            samples.push_back(us);
    }
    // The thread notices this within one poll of 100 ms. Both descriptors are closed only after
    // the join, as it may still be using the master.
    stop = true;
    echo.join();
    close(slave);
    close(master);
    return summarise(samples, failures);
}

void print(const char *what, const Figures &figures)
{
    std::printf("%-40s median %8.1f us   p95 %8.1f us   failed %d of %d\n", what, figures.medianUs,
                figures.p95Us, figures.failures, kExchanges);
}

} // namespace

int main(int argc, char **argv)
{
    // Called for its checks alone: with 0 operands allowed, any argument but "--" ends the program
    // here.
    bench::Operands(argc, argv, "bench-roundtrip",
                    "Usage: bench-roundtrip\n"
                    "Times one NUMBER=?; exchange through the bridge and the emulator, next to a\n"
                    "plain pseudo-terminal echo. Exits 1 when an exchange failed.\n",
                    0);
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char runtime[] = "/tmp/ovusb-bench-XXXXXX";
    if (!mkdtemp(runtime)) {
        std::perror("bench-roundtrip: mkdtemp");
        return 1;
    }
    // A registry of its own, so that no other reader is listed or opened.
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    const Figures bridge = measureBridge();
    const Figures echo = measurePtyEcho();
    print("bridge + emulator, NUMBER=?; exchange", bridge);
    print("plain pseudo-terminal echo, 9 bytes", echo);
    const std::string registry = std::string(runtime) + "/ovusb";
    // rmdir takes only empty directories, so the inner one has to go first.
    rmdir(registry.c_str());
    rmdir(runtime);
    return bridge.failures == 0 && echo.failures == 0 ? 0 : 1;
}
