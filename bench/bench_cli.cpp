// reader-cli as a script runs it, each run a whole process:
//  - "cards write" of a 250-card table to an emulated reader, next to the
//    write's pacing floor (a 5 ms pause after each of its 46 full blocks).
//    The goal is on the write itself: from its first block, which the program
//    reports on standard error with --verbose, to the end of the process. The
//    whole run is printed beside it, as is the start-up up to the first block
//    next to a bare QCoreApplication program: no Qt program starts faster.
//  - the same write with --trace, every exchange recorded line by line: the
//    trace may not slow the write noticeably.
//  - the same write with the snapshot each write first takes of the reader
//    (its table and settings read and kept in a file) and with --no-snapshot,
//    the two run in turn; and the disk that 100 snapshots of 250 cards take.
//    In the benchmark's own process: the look for a git work tree each
//    snapshot's save makes where there is none, and where there is one the
//    commit of each of 100 snapshots and the repository's size after them.
//  - "list" with no reader attached, next to the bare program, the two run
//    in turn.
//  - "cards write --all --verify" of a 250-card table to 1, 8 and 32
//    emulated readers at once, and to 8 of which one never answers: the
//    readers are served side by side, so 32 take little longer than one, and
//    a silent reader costs its reply time-out once, not after the others.
// Every write goes with --force: the same table goes each run, and a reader
// that holds it already would otherwise be skipped.
// The first argument, when given, is the reader-cli to measure (another
// build's, to compare); its bridge must sit beside it.
// Linux only: the programs are started with posix_spawn.
#include "benchfigures.h"
#include "benchusage.h"
#include "cards/cardimage.h"
#include "emulatorprocess.h"
#include "pacingfloor.h"
#include "reader/readersnapshot.h"
#include "reader/snapshotgit.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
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

// Runs of each size of the scaling table.
constexpr int ScaleRuns = 5;
constexpr int ScaleReaderCounts[] = {1, 8, 32};
// 32 readers may take this much longer than one.
constexpr double ScaleGoalFactor = 1.5;
// The write with --trace may take this much longer than without.
constexpr double TraceGoalFactor = 1.1;
// The readers of the silent-reader run, one of which never answers.
constexpr int SilentAmong = 8;
// The reply time-out reader-cli sets, as the window does: the most a silent
// reader may add to a run of several.
constexpr double ReplyTimeoutMs = 3000;

// A write with its snapshot may take this much longer than one without.
constexpr double SnapshotGoalFactor = 1.3;
// The snapshots whose disk use is measured: as many as a reader keeps.
constexpr int KeptSnapshots = snapshots::KeptCount;

// The verbose log line before the first block of a card table write.
constexpr char FirstBlockLine[] = ": Wait ... 0\n";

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

// Emulated readers with serials of their own, registered in a runtime folder
// of their own, for as long as the object lives.
class ReaderBench
{
public:
    // `silent` of them never answer.
    bool start(int count, int silent = 0)
    {
        if (!m_runtime.isValid())
            return false;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        for (int i = 0; i < count; ++i) {
            QStringList arguments{"--serial", QStringLiteral("SCALE%1").arg(i + 1, 2, 10, QLatin1Char('0'))};
            if (i < silent)
                arguments << "--silent";
            m_readers.push_back(std::make_unique<EmulatorProcess>());
            if (!m_readers.back()->start(arguments))
                return false;
        }
        return true;
    }

private:
    QTemporaryDir m_runtime;
    std::vector<std::unique_ptr<EmulatorProcess>> m_readers;
};

// `cards write --all --verify` to `count` readers, `silent` of them silent.
Timings MeasureWriteAll(const std::string &readerCli, const std::string &tablePath, int count, int silent = 0)
{
    ReaderBench readers;
    if (!readers.start(count, silent))
        return {};
    return Measure(ScaleRuns, {readerCli, "cards", "write", tablePath, "--all", "--verify", "--force"}, silent > 0 ? 1 : 0);
}

// Bytes in the files and on the disk (allocated blocks) of the snapshots of
// a 250-card table, as many as a reader keeps, saved in a folder of their own.
struct DiskUse
{
    qint64 fileBytes = 0;
    qint64 diskBytes = 0;
    int files = 0;
};

// A snapshot of a reader holding a full table, as a write keeps it.
snapshots::ReaderSnapshot FullTableSnapshot()
{
    snapshots::ReaderSnapshot snapshot;
    snapshot.serial = EmulatorSerial;
    snapshot.cause = QStringLiteral("cards write");
    snapshot.mode = 1;
    snapshot.address = QStringLiteral("F0");
    snapshot.speed = 19200;
    for (int i = 0; i < cards::MaxCards; ++i)
        snapshot.records.append({1234567890123ull + quint64(i) * 7919, 1089});
    return snapshot;
}

DiskUse MeasureSnapshotDiskUse()
{
    QTemporaryDir folder;
    DiskUse use;
    if (!folder.isValid())
        return use;
    snapshots::ReaderSnapshot snapshot = FullTableSnapshot();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < KeptSnapshots; ++i) {
        snapshot.time = start.addSecs(i);
        if (snapshots::SaveSnapshot(folder.path(), snapshot, QStringLiteral("cards-write")).failure)
            return {};
    }
    const QDir readerFolder(folder.filePath(QString::fromLatin1(EmulatorSerial)));
    for (const QFileInfo &file : readerFolder.entryInfoList(QDir::Files)) {
        struct stat st {};
        if (stat(QFile::encodeName(file.filePath()).constData(), &st) != 0)
            return {};
        use.fileBytes += st.st_size;
        use.diskBytes += qint64(st.st_blocks) * 512;
        ++use.files;
    }
    return use;
}

// What git adds to a snapshot's save (snapshotgit.h), in this process: the
// look for a work tree where there is none, which every write pays, and
// where the folder is a repository the commit of each of as many snapshots
// as a reader keeps, and what the repository then holds.
struct GitCost
{
    bool built = false;
    Figures look;   // per look, in ms
    Figures commit; // per commit, in ms
    qint64 gitBytes = 0;
    int commits = 0;
    bool valid = false;
};

constexpr int GitLooks = 1000;

GitCost MeasureGitCost()
{
    GitCost cost;
    cost.built = snapshots::GitBuilt();
    QTemporaryDir plain;
    QTemporaryDir shared;
    if (!plain.isValid() || !shared.isValid())
        return cost;
    snapshots::ReaderSnapshot snapshot = FullTableSnapshot();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    snapshot.time = start;
    const snapshots::SavedSnapshot unshared = snapshots::SaveSnapshot(plain.path(), snapshot, QStringLiteral("cards-write"));
    if (unshared.failure)
        return cost;
    std::vector<double> looks;
    for (int i = 0; i < GitLooks; ++i) {
        const Clock::time_point from = Clock::now();
        const snapshots::GitCommitted git = snapshots::CommitSnapshot(plain.path(), unshared.path, {}, QStringLiteral("x"));
        looks.push_back(MsBetween(from, Clock::now()));
        if (git.inWorkTree)
            return cost; // the temporary folder lies in a work tree: no figure
    }
    cost.look = bench::Summarise(looks);
    if (!cost.built) {
        cost.valid = true;
        return cost;
    }
    if (snapshots::InitSnapshotRepository(shared.path()).outcome != snapshots::GitInitialized::Outcome::Made)
        return cost;
    std::vector<double> commits;
    for (int i = 0; i < KeptSnapshots; ++i) {
        snapshot.time = start.addSecs(i);
        const snapshots::SavedSnapshot saved = snapshots::SaveSnapshot(shared.path(), snapshot, QStringLiteral("cards-write"));
        const Clock::time_point from = Clock::now();
        const snapshots::GitCommitted git = snapshots::CommitSnapshot(
            shared.path(), saved.path, saved.removed,
            snapshots::SnapshotCommitMessage(snapshot.serial, QStringLiteral("cards-write"), QStringLiteral("0"), snapshot.time));
        commits.push_back(MsBetween(from, Clock::now()));
        if (saved.failure || !git.committed)
            return cost;
    }
    cost.commit = bench::Summarise(commits);
    cost.commits = KeptSnapshots;
    QDirIterator files(QDir(shared.path()).filePath(QStringLiteral(".git")), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        cost.gitBytes += files.fileInfo().size();
    }
    cost.valid = true;
    return cost;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> operands = bench::Operands(argc, argv, "bench-cli",
        "Usage: bench-cli [READER-CLI]\n"
        "Measures reader-cli as a script runs it, each run a whole process: a 250-card\n"
        "write next to the write's pacing floor, with --trace, with its snapshot and\n"
        "without (and what git adds to a snapshot), its start-up next to a bare Qt Core\n"
        "program, and cards write --all --verify to 1, 8 and 32 emulated readers and\n"
        "to 8 with one silent. READER-CLI is another build's reader-cli to measure,\n"
        "its bridge beside it (default: this build's). Exits 1 when a goal is missed.\n",
        1);
    QCoreApplication app(argc, argv);
    // reader-cli in English, whose block lines the timing waits for.
    qputenv("LANG", "C.UTF-8");
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    const std::string readerCli = operands.empty() ? READER_CLI_PATH : operands.front();
    const std::string bare = BARE_QCORE_PATH;

    // The snapshots every write keeps go to a data folder of the run's own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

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
        WriteRuns, {readerCli, "cards", "write", tablePath.toStdString(), "--reader", EmulatorSerial, "--verbose", "--force"}, 0,
        FirstBlockLine);
    const std::string tracePath = runtime.filePath(QStringLiteral("trace.jsonl")).toStdString();
    const Timings tracedWrites = Measure(WriteRuns,
                                         {readerCli, "--trace", tracePath, "cards", "write", tablePath.toStdString(),
                                          "--reader", EmulatorSerial, "--verbose", "--force"},
                                         0, FirstBlockLine);
    QFile trace(QString::fromStdString(tracePath));
    const qint64 traceBytes = trace.size();
    const qsizetype traceLines = trace.open(QIODevice::ReadOnly) ? trace.readAll().count('\n') : 0;

    // The same write with the snapshot before it and without, in turn.
    const std::vector<std::string> plainWrite{readerCli, "cards", "write", tablePath.toStdString(), "--reader",
                                              EmulatorSerial, "--force"};
    std::vector<std::string> unsnapshottedWrite = plainWrite;
    unsnapshottedWrite.push_back("--no-snapshot");
    const auto [withSnapshot, withoutSnapshot] = MeasureInTurn(WriteRuns, plainWrite, 0, unsnapshottedWrite, 0);
    const DiskUse disk = MeasureSnapshotDiskUse();
    const GitCost git = MeasureGitCost();

    std::printf("reader-cli, each run a whole process; %d write runs, %d start-up runs, after %d warm-up\n",
                WriteRuns, StartRuns, WarmUpRuns);
    Print("bare QCoreApplication program", bareStart.whole);
    Print("reader-cli list, no reader", listStart.whole);
    std::printf("%-44s %8.2f ms\n", "pacing floor (46 blocks x 5 ms)", PacingFloorMs);
    Print("reader-cli cards write, 250 cards: whole", writes.whole);
    Print("  start to its first block", writes.toMark);
    Print("  the write: first block to the end", writes.fromMark);
    Print("the same with --trace: whole", tracedWrites.whole);
    Print("  the write: first block to the end", tracedWrites.fromMark);
    std::printf("its trace: %lld lines, %lld bytes\n", qlonglong(traceLines), qlonglong(traceBytes));
    if (!bareStart.valid || !listStart.valid || !writes.valid || !tracedWrites.valid) {
        std::printf("FAILED: a run did not end as expected\n");
        return 1;
    }
    std::printf("whole write run / pacing floor: %.3f; start-up to the first block / bare program: %.3f\n",
                writes.whole.medianMs / PacingFloorMs, writes.toMark.medianMs / bareStart.whole.medianMs);
    const bool startMet = bench::Report("list start-up / bare program",
                                        listStart.whole.medianMs / bareStart.whole.medianMs, StartGoalFactor);
    const bool writeMet = bench::Report("cards write / pacing floor", writes.fromMark.medianMs / PacingFloorMs,
                                        WriteGoalFactor);
    const bool traceMet = bench::Report("cards write with --trace / without",
                                        tracedWrites.fromMark.medianMs / writes.fromMark.medianMs, TraceGoalFactor);

    std::printf("\ncards write, 250 cards, whole runs in turn\n");
    Print("with its snapshot", withSnapshot.whole);
    Print("with --no-snapshot", withoutSnapshot.whole);
    if (!withSnapshot.valid || !withoutSnapshot.valid || disk.files != KeptSnapshots) {
        std::printf("FAILED: a write or a snapshot did not end as expected\n");
        return 1;
    }
    const bool snapshotMet = bench::Report("write with its snapshot / without",
                                           withSnapshot.whole.medianMs / withoutSnapshot.whole.medianMs,
                                           SnapshotGoalFactor);
    std::printf("%d snapshots of 250 cards: %lld bytes in files (%lld each), %lld bytes on disk\n", disk.files,
                static_cast<long long>(disk.fileBytes), static_cast<long long>(disk.fileBytes / disk.files),
                static_cast<long long>(disk.diskBytes));
    if (!git.valid) {
        std::printf("FAILED: the snapshots' git look or commits did not end as expected\n");
        return 1;
    }
    std::printf("the git look of a snapshot's save, no repository, %d looks%s\n", GitLooks,
                git.built ? "" : " (this build has no git)");
    std::printf("%-44s median %8.1f us   min %8.1f us   max %8.1f us\n", "  per look", git.look.medianMs * 1000,
                git.look.minMs * 1000, git.look.maxMs * 1000);
    if (git.built) {
        Print("a commit of each snapshot, in a repository", git.commit);
        std::printf("%d commits of 250-card snapshots: %lld bytes in .git\n", git.commits,
                    static_cast<long long>(git.gitBytes));
    }

    // Readers side by side. The table file stays in the first runtime folder.
    std::printf("\ncards write --all --verify, 250 cards; %d runs each after %d warm-up\n", ScaleRuns, WarmUpRuns);
    std::vector<Timings> scale;
    for (const int count : ScaleReaderCounts) {
        scale.push_back(MeasureWriteAll(readerCli, tablePath.toStdString(), count));
        const std::string what = std::to_string(count) + (count == 1 ? " reader" : " readers");
        Print(what.c_str(), scale.back().whole);
    }
    const Timings withSilent = MeasureWriteAll(readerCli, tablePath.toStdString(), SilentAmong, 1);
    const std::string silentWhat = std::to_string(SilentAmong) + " readers, 1 of them silent";
    Print(silentWhat.c_str(), withSilent.whole);
    bool scaleValid = withSilent.valid;
    for (const Timings &timings : scale)
        scaleValid = scaleValid && timings.valid;
    if (!scaleValid) {
        std::printf("FAILED: a write to several readers did not end as expected\n");
        return 1;
    }
    std::printf("%-44s", "readers");
    for (const int count : ScaleReaderCounts)
        std::printf(" %9d", count);
    std::printf("\n%-44s", "median, ms");
    for (const Timings &timings : scale)
        std::printf(" %9.0f", timings.whole.medianMs);
    std::printf("\n%-44s", "median / one reader's");
    for (const Timings &timings : scale)
        std::printf(" %9.2f", timings.whole.medianMs / scale.front().whole.medianMs);
    std::printf("\n");
    const bool scaleMet = bench::Report("32 readers / 1 reader",
                                        scale.back().whole.medianMs / scale.front().whole.medianMs, ScaleGoalFactor);
    static_assert(ScaleReaderCounts[1] == SilentAmong, "the silent reader's run is set against as many readers");
    const double silentCostMs = withSilent.whole.medianMs - scale[1].whole.medianMs;
    std::printf("a silent reader among %d costs %.0f ms\n", SilentAmong, silentCostMs);
    const bool silentMet =
        bench::Report("silent reader's cost / one reply time-out", silentCostMs / ReplyTimeoutMs, 1.0);
    return startMet && writeMet && traceMet && snapshotMet && scaleMet && silentMet ? 0 : 1;
}
