// reader-cli as a script runs it, each run a whole process:
//  - "cards write" of a 250-card table to an emulated reader, next to the
//    write's pacing floor (a 5 ms pause after each of its 46 full blocks).
//    The goal is on the write itself: from its first block, which the program
//    reports on standard error with --verbose, to the end of the process. The
//    whole run is printed beside it, as is the start-up up to the first block
//    next to a bare QCoreApplication program: no Qt program starts faster.
//  - "list" with no reader attached, next to the bare program, the two run
//    in turn.
// Linux only: the programs are started with posix_spawn.
#include "benchfigures.h"
#include "cards/cardimage.h"
#include "emulatorprocess.h"
#include "pacingfloor.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

using bench::Figures;
using bench::PacingFloorMs;
using bench::WriteGoalFactor;
using bench::Print;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WriteRuns = 10;
constexpr int StartRuns = 60;
constexpr int WarmUpRuns = 2;
constexpr char EmulatorSerial[] = "BENCH01";
// The start-up of "list" may take this much longer than the bare program's.
constexpr double StartGoalFactor = 1.5;

// The verbose log line before the first block of a card table write.
constexpr char FirstBlockLine[] = ": Ждите ... 0\n";

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct ProgramRun
{
    int status = -1;  // exit status; -1 when it could not be run or did not exit
    double totalMs = 0;
    double markMs = -1; // when standard error first held the mark; -1 when never
};

// Runs the program to its end, standard output thrown away. With a mark, its
// standard error is read as it comes and the moment the mark shows is noted.
ProgramRun RunProgram(const std::vector<std::string> &arguments, const char *mark = nullptr)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    int errPipe[2] = {-1, -1};
    if (mark && pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (mark)
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    ProgramRun run;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (mark) {
        close(errPipe[1]);
        std::string err;
        char buffer[4096];
        ssize_t got = 0;
        while (spawned == 0 && (got = read(errPipe[0], buffer, sizeof buffer)) > 0) {
            err.append(buffer, size_t(got));
            if (run.markMs < 0 && err.find(mark) != std::string::npos)
                run.markMs = MsBetween(start, Clock::now());
        }
        close(errPipe[0]);
    }
    if (spawned != 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return run;
    run.totalMs = MsBetween(start, Clock::now());
    run.status = WEXITSTATUS(status);
    return run;
}

struct Timings
{
    Figures whole;
    Figures toMark;   // start to the mark
    Figures fromMark; // the mark to the end
    bool valid = false;
};

// Times runs that end with the expected status (and show the mark, when one
// is given); not valid when one does not.
Timings Measure(int runs, const std::vector<std::string> &arguments, int expectedStatus,
                const char *mark = nullptr)
{
    std::vector<double> whole;
    std::vector<double> toMark;
    std::vector<double> fromMark;
    for (int i = 0; i < WarmUpRuns + runs; ++i) {
        const ProgramRun run = RunProgram(arguments, mark);
        if (run.status != expectedStatus || (mark && run.markMs < 0))
            return {};
        if (i < WarmUpRuns)
            continue;
        whole.push_back(run.totalMs);
        if (mark) {
            toMark.push_back(run.markMs);
            fromMark.push_back(run.totalMs - run.markMs);
        }
    }
    return {bench::Summarise(whole), bench::Summarise(toMark), bench::Summarise(fromMark), true};
}

// Times two programs' runs taken in turn, so that a machine busier at one
// moment than another weighs on both alike; not valid when a run does not
// end with its expected status.
std::pair<Timings, Timings> MeasureInTurn(int runs, const std::vector<std::string> &first, int firstStatus,
                                          const std::vector<std::string> &second, int secondStatus)
{
    std::vector<double> firstMs;
    std::vector<double> secondMs;
    for (int i = 0; i < WarmUpRuns + runs; ++i) {
        const ProgramRun a = RunProgram(first);
        const ProgramRun b = RunProgram(second);
        if (a.status != firstStatus || b.status != secondStatus)
            return {};
        if (i < WarmUpRuns)
            continue;
        firstMs.push_back(a.totalMs);
        secondMs.push_back(b.totalMs);
    }
    return {Timings{bench::Summarise(firstMs), {}, {}, true}, Timings{bench::Summarise(secondMs), {}, {}, true}};
}

QByteArray FullTable()
{
    QByteArray bytes;
    for (int i = 0; i < cards::MaxCards; ++i)
        bytes += ";2101;" + QByteArray::number(1234567890123ull + quint64(cards::MaxCards - i) * 7919) + "\r\n";
    return bytes;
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
    const auto [bareStart, listStart] = MeasureInTurn(StartRuns, {bare}, 0, {readerCli, "list"}, 3);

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
    const Timings writes = Measure(
        WriteRuns, {readerCli, "cards", "write", tablePath.toStdString(), "--reader", EmulatorSerial, "--verbose"}, 0,
        FirstBlockLine);

    std::printf("reader-cli, each run a whole process; %d write runs, %d start-up runs, after %d warm-up\n",
                WriteRuns, StartRuns, WarmUpRuns);
    Print("bare QCoreApplication program", bareStart.whole);
    Print("reader-cli list, no reader", listStart.whole);
    std::printf("%-44s %8.2f ms\n", "pacing floor (46 blocks x 5 ms)", PacingFloorMs);
    Print("reader-cli cards write, 250 cards: whole", writes.whole);
    Print("  start to its first block", writes.toMark);
    Print("  the write: first block to the end", writes.fromMark);
    if (!bareStart.valid || !listStart.valid || !writes.valid) {
        std::printf("FAILED: a run did not end as expected\n");
        return 1;
    }
    std::printf("whole write run / pacing floor: %.3f; start-up to the first block / bare program: %.3f\n",
                writes.whole.medianMs / PacingFloorMs, writes.toMark.medianMs / bareStart.whole.medianMs);
    const bool startMet = bench::Report("list start-up / bare program",
                                        listStart.whole.medianMs / bareStart.whole.medianMs, StartGoalFactor);
    const bool writeMet = bench::Report("cards write / pacing floor", writes.fromMark.medianMs / PacingFloorMs,
                                        WriteGoalFactor);
    return startMet && writeMet ? 0 : 1;
}
