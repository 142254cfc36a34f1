// reader-cli as a script runs it, each run a whole process:
//  - "cards write" of a 250-card table to an emulated reader, next to the
//    write's pacing floor (a 5 ms pause after each of its 46 full blocks);
//  - "list" with no reader attached, next to a bare QCoreApplication program.
// Linux only: the programs are started with posix_spawn.
#include "cards/cardimage.h"
#include "cards/cardtransfer.h"
#include "emulatorprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WriteRuns = 10;
constexpr int StartRuns = 40;
constexpr int WarmUpRuns = 2;
constexpr char EmulatorSerial[] = "BENCH01";
// The goals: the write within this factor of its pacing floor, the start-up
// of "list" within this factor of the bare program's.
constexpr double WriteGoalFactor = 1.10;
constexpr double StartGoalFactor = 1.5;

constexpr int TableBytes = cards::MaxCards * cards::CardRecordSize;
constexpr int FullBlocks = TableBytes / cards::TransferBlockSize;
constexpr double PacingFloorMs = FullBlocks * cards::BlockPauseMs;

struct Figures
{
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
};

// Runs the program to its end with its output thrown away; its exit status,
// or -1 when it could not be run.
int RunProgram(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Times runs of the program that end with the expected status; nothing when one does not.
Figures Measure(int runs, const std::vector<std::string> &arguments, int expectedStatus)
{
    std::vector<double> samples;
    for (int i = 0; i < WarmUpRuns + runs; ++i) {
        const auto start = Clock::now();
        if (RunProgram(arguments) != expectedStatus)
            return {};
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (i >= WarmUpRuns)
            samples.push_back(ms);
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.front(), samples.back()};
}

void Print(const char *what, const Figures &f)
{
    std::printf("%-44s median %8.2f ms   min %8.2f ms   max %8.2f ms\n", what, f.medianMs, f.minMs, f.maxMs);
}

QByteArray FullTable()
{
    QByteArray bytes;
    for (int i = 0; i < cards::MaxCards; ++i)
        bytes += ";2101;" + QByteArray::number(1234567890123ull + quint64(cards::MaxCards - i) * 7919) + "\r\n";
    return bytes;
}

bool Report(const char *what, double factor, double goal)
{
    std::printf("%s: %.3f (goal <= %.2f): %s\n", what, factor, goal, factor <= goal ? "met" : "MISSED");
    return factor <= goal;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string readerCli = READER_CLI_PATH;
    const std::string bare = BARE_QCORE_PATH;

    // No reader: a registry folder of its own that stays empty.
    QTemporaryDir empty;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(empty.path()));
    const Figures bareStart = Measure(StartRuns, {bare}, 0);
    const Figures listStart = Measure(StartRuns, {readerCli, "list"}, 3);

    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EmulatorProcess emulator;
    if (!emulator.start({"--serial", EmulatorSerial})) {
        std::fprintf(stderr, "bench-cli: the emulator did not start\n");
        return 1;
    }
    const QString tablePath = runtime.filePath(QStringLiteral("cards.txt"));
    QFile table(tablePath);
    if (!table.open(QIODevice::WriteOnly) || table.write(FullTable()) < 0 || !table.flush()) {
        std::fprintf(stderr, "bench-cli: the card file could not be written\n");
        return 1;
    }
    const Figures writes = Measure(
        WriteRuns, {readerCli, "cards", "write", tablePath.toStdString(), "--reader", EmulatorSerial}, 0);

    std::printf("reader-cli, each run a whole process; %d write runs, %d start-up runs, after %d warm-up\n",
                WriteRuns, StartRuns, WarmUpRuns);
    Print("bare QCoreApplication program", bareStart);
    Print("reader-cli list, no reader", listStart);
    std::printf("%-44s %8.2f ms\n", "pacing floor (46 blocks x 5 ms)", PacingFloorMs);
    Print("reader-cli cards write, 250 cards", writes);
    if (bareStart.medianMs == 0 || listStart.medianMs == 0 || writes.medianMs == 0) {
        std::printf("FAILED: a run did not end as expected\n");
        return 1;
    }
    const bool startMet = Report("list start-up / bare program", listStart.medianMs / bareStart.medianMs,
                                 StartGoalFactor);
    const bool writeMet = Report("cards write / pacing floor", writes.medianMs / PacingFloorMs, WriteGoalFactor);
    return startMet && writeMet ? 0 : 1;
}
