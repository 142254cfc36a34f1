// Write and read of a full card table (250 cards, 3000 bytes) through the
// bridge library and the reader emulator, printed next to what bounds them:
// the write's pacing floor (a 5 ms pause after each of its 46 full blocks)
// and a plain transfer of the same 3000 bytes over a pseudo-terminal.
// Linux only: the raw transfer opens a pseudo-terminal itself.
#include "cards/cardtablemodel.h"
#include "reader/cardtransfer.h"
#include "benchfigures.h"
#include "benchusage.h"
#include "emulatorprocess.h"
#include "pacingfloor.h"
#include "platform/logsink.h"
#include "reader/readerlink.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace cards;
using bench::Figures;
using bench::FullBlocks;
using bench::PacingFloorMs;
using bench::TableBytes;
using bench::WriteGoalFactor;
using bench::Print;
using bench::Summarise;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Runs = 10;
// Runs made before the samples count; with 10 counted runs Measure calls its callable 11 times and
// keeps 10 figures.
constexpr int WarmUpRuns = 1;
constexpr int RawRuns = 50;
constexpr char EmulatorSerial[] = "OV000123";

// Stands in for the program's log window. The timed runs compare the last line with the closing
// line they expect, and main reads the count of red lines after all transfers, warm-ups included.
class CountingLog final : public LogSink
{
public:
    void ColorLog(const QString &text, int colour) override
    {
        last = text;
        if (colour == LogColour::Red)
            ++errors;
    }

    QString last;
    int errors = 0;
};

// Times a callable that returns whether it succeeded. One false, even in a warm-up, drops every
// sample and returns empty figures, which main recognises by their median of 0.
template <typename Run>
Figures Measure(int runs, Run run)
{
    std::vector<double> samples;
    for (int i = 0; i < WarmUpRuns + runs; ++i) {
        const auto start = Clock::now();
        if (!run())
            return {};
        // Fractional milliseconds, taken after the callable's own check, so whatever it does
        // besides the transfer is in the figure too.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (i >= WarmUpRuns)
            samples.push_back(ms);
    }
    return Summarise(samples);
}

// Card numbers are distinct and fall from row to row: row 0 gets 1234567890123 + 250 * 7919 =
// 1234569869873, the last row 1234567898042. The 64-bit types matter, as these values do not fit
// in 32 bits.
QList<CardRow> FullTable()
{
    QList<CardRow> rows;
    for (int i = 0; i < MaxCards; ++i) {
        rows.append(CardRow{OrdinalText(i), QString(), QStringLiteral("2101"),
                            QString::number(1234567890123ull + quint64(MaxCards - i) * 7919)});
    }
    return rows;
}

// The 46 pauses alone, as the write makes them.
bool SleepOnly()
{
    for (int k = 0; k < FullBlocks; ++k)
        PauseExactly(BlockPauseMs);
    // Measure needs a result, and pauses have no way to fail.
    return true;
}

// A pseudo-terminal pair in raw mode; TableBytes written on one side while
// the other side reads them all.
class RawPty
{
public:
    RawPty()
    {
        // O_NOCTTY keeps the terminal from becoming the process's controlling terminal; O_CLOEXEC
        // keeps it out of programs started later.
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[PATH_MAX];
        // The other side can be opened only after grantpt and unlockpt. Leaving early keeps
        // m_slave at -1, so valid() is false while the destructor still closes a master that was
        // opened.
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0
            || ptsname_r(m_master, name, sizeof name) != 0)
            return;
        m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        for (int fd : {m_master, m_slave}) {
            termios tio{};
            tcgetattr(fd, &tio);
            // Without raw mode the terminal layer could echo, hold back or translate bytes instead
            // of passing them on as they are.
            cfmakeraw(&tio);
            tcsetattr(fd, TCSANOW, &tio);
        }
    }
    ~RawPty()
    {
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }

    bool valid() const { return m_master >= 0 && m_slave >= 0; }

    // Both sides must run at once: the terminal's buffer may hold less than the table, and a
    // single thread writing it all first could then block with nobody reading.
    bool transfer()
    {
        const std::vector<char> table(TableBytes, '\x5a');
        std::thread writer([&] {
            int sent = 0;
            while (sent < TableBytes) {
                // A write may take only part of what is offered, so each turn offers the rest:
                // after 1000 of 3000 bytes, the next 2000 from offset 1000.
                const ssize_t n = write(m_slave, table.data() + sent, size_t(TableBytes - sent));
                if (n <= 0)
                    return;
                sent += int(n);
            }
        });
        std::vector<char> received(TableBytes);
        int got = 0;
        while (got < TableBytes) {
            const ssize_t n = read(m_master, received.data() + got, size_t(TableBytes - got));
            if (n <= 0)
                break;
            got += int(n);
        }
        // The thread uses the local table by reference, so it has to end before this function
        // returns.
        writer.join();
        return got == TableBytes;
    }

private:
    int m_master = -1;
    int m_slave = -1;
};

} // namespace

int main(int argc, char **argv)
{
    bench::Operands(argc, argv, "bench-cardtransfer",
                    "Usage: bench-cardtransfer\n"
                    "Times the write and the read of a 250-card table through the bridge and the\n"
                    "emulator, next to the write's pacing floor and a plain pseudo-terminal\n"
                    "transfer. Exits 1 when a transfer failed or the write's goal is missed.\n",
                    0);
    QCoreApplication app(argc, argv);
    QTemporaryDir runtime;
    // A registry folder of its own, so that no other emulator is found.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    ReaderLink link;
    link.bridge = LoadReaderBridge(QStringLiteral(BRIDGE_DIR));
    if (!link.bridge) {
        std::fprintf(stderr, "bench-cardtransfer: libOVUSB.so did not load\n");
        return 1;
    }
    EmulatorProcess emulator;
    // The device is opened only once the emulator has started, as the second test is skipped when
    // the first fails.
    if (!emulator.start()
        || link.bridge->OpenDevice(VX_FLAGS_DEFAULT, EmulatorSerial, &link.DeviceHandle) != 0) {
        std::fprintf(stderr, "bench-cardtransfer: the emulator could not be opened\n");
        return 1;
    }
    link.SetTimeouts(ReaderTimeoutMs, ReaderTimeoutMs);

    CardTableModel table;
    CountingLog log;
    CardTransfer transfer(link, table, log);
    const QList<CardRow> rows = FullTable();
    const QString written = QStringLiteral("Записано карт - %1").arg(MaxCards);
    // Both texts must match the transfer's closing log line to the character, including the
    // trailing space here.
    const QString read = QStringLiteral("Считано карт - %1 ").arg(MaxCards);

    const Figures sleeps = Measure(Runs, SleepOnly);
    const Figures writes = Measure(Runs, [&] {
        // Loading the rows lies inside the timed run, so its cost counts towards the write.
        table.LoadRows(rows);
        transfer.WriteCardsToReader();
        return log.last == written;
    });
    // One more paced write, timing each pause and the exchange between two
    // pauses: where the time above the floor goes.
    std::vector<double> pauseMs;
    std::vector<double> betweenMs;
    Clock::time_point lastPauseEnd;
    CardTransfer timed(link, table, log, [&](int milliseconds) {
        const auto start = Clock::now();
        // The very first pause has no earlier one to measure from; lastPauseEnd holds no real
        // moment until it ends.
        if (!pauseMs.empty())
            betweenMs.push_back(std::chrono::duration<double, std::milli>(start - lastPauseEnd).count());
        // The pause is still made in full, so this write keeps the pacing of the ordinary one.
        PauseExactly(milliseconds);
        lastPauseEnd = Clock::now();
        pauseMs.push_back(std::chrono::duration<double, std::milli>(lastPauseEnd - start).count());
    });
    for (int i = 0; i < Runs; ++i) {
        table.LoadRows(rows);
        timed.WriteCardsToReader();
    }
    // The same write with the pauses left out: what the 47 exchanges cost.
    CardTransfer unpaced(link, table, log, [](int) {});
    const Figures exchanges = Measure(Runs, [&] {
        table.LoadRows(rows);
        unpaced.WriteCardsToReader();
        return log.last == written;
    });
    // Relies on the writes above having left the full table in the emulator, since the expected
    // line names all the cards.
    const Figures reads = Measure(Runs, [&] {
        transfer.ReadCardsFromReader();
        return log.last == read;
    });
    RawPty pty;
    // Without a pseudo-terminal the row is printed from empty figures; the raw transfer takes no
    // part in the exit status.
    const Figures raw = pty.valid() ? Measure(RawRuns, [&] { return pty.transfer(); }) : Figures{};
    link.bridge->CloseDevice(&link.DeviceHandle);

    std::printf("Card table of %d cards (%d bytes), %d runs each after %d warm-up\n", MaxCards, TableBytes,
                Runs, WarmUpRuns);
    std::printf("%-44s %8.2f ms\n", "pacing floor (46 blocks x 5 ms)", PacingFloorMs);
    Print("the 46 pauses alone", sleeps);
    Print("write through bridge and emulator", writes);
    Print("write without its pauses", exchanges);
    Print("  one pause of 5 ms, as paused", Summarise(pauseMs));
    Print("  one block's exchange between two pauses", Summarise(betweenMs));
    Print("read through bridge and emulator", reads);
    Print("raw pseudo-terminal transfer of 3000 bytes", raw);
    // A zero median means Measure gave up on a failed run. Red lines count from every transfer,
    // also from the timed writes, whose closing line is not compared.
    if (log.errors > 0 || writes.medianMs == 0 || reads.medianMs == 0) {
        std::printf("FAILED: a transfer did not complete (%d red lines)\n", log.errors);
        return 1;
    }
    // With a floor of 46 * 5 = 230 ms, a median write of 253 ms gives a ratio of 1.10 to hold
    // against the goal.
    return bench::Report("write / pacing floor", writes.medianMs / PacingFloorMs, WriteGoalFactor) ? 0 : 1;
}
