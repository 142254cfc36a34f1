// The window's longest event-loop stall over 20 s against an emulated reader:
// silent, answering just inside and just outside the 3000 ms time-out,
// healthy, and while 250-card tables are written one after another. Each is
// printed next to the time-out as a ratio; the goal is a stall of at most
// 100 ms (0.033 of the time-out) in every case.
//
//   bench-windowstall            all five cases
//   bench-windowstall silent     one case (silent, late, too-late, healthy, write)
//
// The window runs offscreen in this process with the bridge library of the
// build; a timer asks for the event loop every 5 ms and the longest gap
// between two of its ticks is the stall.
#include "benchfigures.h"
#include "benchusage.h"
#include "cards/cardimage.h"
#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "reader/readerbridge.h"
#include "reader/readerlink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int WatchMs = 20000;
constexpr int TickMs = 5;
constexpr double GoalMs = 100;

struct Case
{
    const char *name;
    QStringList emulatorArguments;
    bool writes;
};

QList<cards::CardRow> FullTable()
{
    QList<cards::CardRow> rows;
    for (int i = 0; i < cards::MaxCards; ++i)
        rows.append({cards::OrdinalText(i), QString(), QStringLiteral("0001"), QString::number(900000 + i * 7)});
    return rows;
}

// The longest gap between two ticks over WatchMs from the window's creation;
// -1 when the emulator did not start.
qint64 LongestStall(const Case &c, int *writesDone, qint64 *endedAt)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EmulatorProcess emulator;
    if (!emulator.start(c.emulatorArguments))
        return -1;
    QTemporaryDir data;
    auto *window = new MainWindow([] { return LoadReaderBridge(QStringLiteral(BRIDGE_DIR)); }, data.path());
    window->show();

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(TickMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last > longest) {
            longest = now - last;
            *endedAt = now;
        }
        last = now;
    });
    // A new write as soon as the last one has ended and the reader is in use.
    QTimer writer;
    writer.setInterval(TickMs);
    auto *write = window->findChild<QPushButton *>("btSort");
    auto *serial = window->findChild<QLabel *>("Panel1");
    QObject::connect(&writer, &QTimer::timeout, [&] {
        if (!write->isEnabled() || serial->text() != QStringLiteral("BENCH01"))
            return;
        if (window->cardTable().entryCount() == 0)
            window->cardTable().LoadRows(FullTable());
        ++*writesDone;
        write->click();
    });
    clock.start();
    ticks.start();
    if (c.writes)
        writer.start();
    QTimer::singleShot(WatchMs, qApp, &QApplication::quit);
    QApplication::exec();
    ticks.stop();
    writer.stop();
    delete window;
    return longest;
}

} // namespace

constexpr const char *Usage =
    "Usage: bench-windowstall [CASE]\n"
    "The window's longest event-loop stall over 20 s against an emulated reader,\n"
    "as a ratio of the reply time-out, in each case or in CASE alone: silent,\n"
    "late, too-late, healthy, write. Exits 1 when a goal is missed.\n";

int main(int argc, char *argv[])
{
    const std::vector<std::string> operands = bench::Operands(argc, argv, "bench-windowstall", Usage, 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList base{"--serial", "BENCH01"};
    const QList<Case> cases{
        {"silent", base + QStringList{"--silent"}, false},
        {"late", base + QStringList{"--reply-delay", "2900"}, false},
        {"too-late", base + QStringList{"--reply-delay", "3100"}, false},
        {"healthy", base, false},
        {"write", base, true},
    };
    const QString only = operands.empty() ? QString() : QString::fromStdString(operands.front());
    const auto named = [&](const Case &c) { return only == QLatin1String(c.name); };
    if (!only.isEmpty() && std::none_of(cases.begin(), cases.end(), named)) {
        std::fprintf(stderr, "bench-windowstall: no case %s\n%s", qPrintable(only), Usage);
        return 2;
    }
    bool allMet = true;
    for (const Case &c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name))
            continue;
        int writes = 0;
        qint64 endedAt = 0;
        const qint64 stall = LongestStall(c, &writes, &endedAt);
        if (stall < 0) {
            std::printf("%-10s the emulator did not start\n", c.name);
            allMet = false;
            continue;
        }
        std::printf("%-10s longest stall %6lld ms over %d s (ended %lld ms in)%s\n", c.name,
                    static_cast<long long>(stall), WatchMs / 1000, static_cast<long long>(endedAt),
                    c.writes ? qPrintable(QStringLiteral(", %1 writes begun").arg(writes)) : "");
        allMet &= bench::Report("  stall / time-out", double(stall) / ReaderTimeoutMs, GoalMs / ReaderTimeoutMs);
        std::fflush(stdout);
    }
    return allMet ? 0 : 1;
}
