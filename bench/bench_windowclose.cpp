// How long the window's process lives on after its window was closed while
// no write runs: from the close to the process's end, as its parent sees it,
// over several runs, against an emulated reader that is healthy, slow
// (every reply 1500 ms late, the window closed during a card poll) or
// silent (closed while the first command of the connect sequence waits).
//
//   bench-windowclose [RUNS]      (default 10 a case)
//
// Each run is this program started again as a child ("--child CASE"): it
// shows the window offscreen with the build's bridge library, waits until
// the reader is connected and its connect sequence has ended (the silent
// reader: until the window has begun waiting for it) and a moment more,
// then closes the window as the close box does and ends as the tool does
// (RunWindowProgram). The child prints the monotonic time of the close; the parent
// takes the time at which it saw the child end.
#include "benchfigures.h"
#include "benchusage.h"
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "reader/readerbridge.h"
#include "app/windowprogram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

constexpr int ConnectMs = 15000;
// After the connect sequence: a few card polls go by, as they do while a
// user works.
constexpr int SettleMs = 1300;

double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

int Child(int argc, char *argv[], bool connects)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir data;
    MainWindow window([] { return LoadReaderBridge(QStringLiteral(BRIDGE_DIR)); }, data.path());
    window.show();
    auto *serial = window.findChild<QLabel *>("Panel1");
    auto *write = window.findChild<QPushButton *>("btSort");
    if (connects
        && !QTest::qWaitFor([&] { return serial->text() == QStringLiteral("BENCH01") && write->isEnabled(); },
                            ConnectMs))
        return 3;
    QTest::qWait(SettleMs);
    QTimer::singleShot(0, &window, [&window] {
        std::printf("closing %.3f\n", MonotonicMs());
        std::fflush(stdout);
        window.close();
    });
    // The loop and the end as the tool's own entry runs them.
    return RunWindowProgram(window);
}

struct Case
{
    const char *name;
    QStringList emulatorArguments;
    bool connects;
};

const QList<Case> Cases{
    {"healthy", {}, true},
    {"slow", {"--reply-delay", "1500"}, true},
    {"silent", {"--silent"}, false},
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--child") {
        for (const Case &c : Cases) {
            if (QByteArray(argv[2]) == c.name)
                return Child(argc, argv, c.connects);
        }
        return 2;
    }
    const std::vector<std::string> operands = bench::Operands(argc, argv, "bench-windowclose",
        "Usage: bench-windowclose [RUNS]\n"
        "Measures how long the window's process lives on after its window was closed\n"
        "while no write runs, against an emulated reader that is healthy, slow or\n"
        "silent; RUNS runs a case (default 10).\n",
        1);
    int runs = 10;
    if (!operands.empty()) {
        char *end = nullptr;
        const long asked = std::strtol(operands.front().c_str(), &end, 10);
        if (*end != '\0' || asked < 1 || asked > 1000) {
            std::fprintf(stderr, "bench-windowclose: RUNS is a whole number from 1 to 1000, not %s\n",
                         operands.front().c_str());
            return 2;
        }
        runs = int(asked);
    }
    QCoreApplication app(argc, argv);
    for (const Case &c : Cases) {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        EmulatorProcess emulator;
        if (!emulator.start(QStringList{"--serial", "BENCH01"} + c.emulatorArguments)) {
            std::printf("the emulator did not start\n");
            return 1;
        }
        std::vector<double> lingers;
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--child", QString::fromLatin1(c.name)});
            if (!child.waitForStarted() || !child.waitForReadyRead(ConnectMs + 5000)) {
                std::printf("%s, run %d: the window did not connect\n", c.name, run + 1);
                return 1;
            }
            const QByteArray line = child.readLine().trimmed();
            child.waitForFinished(30000);
            const double ended = MonotonicMs();
            const double closing = line.mid(line.indexOf(' ') + 1).toDouble();
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || closing <= 0) {
                std::printf("%s, run %d: the window ended badly (%d): %s\n", c.name, run + 1, child.exitCode(),
                            line.constData());
                return 1;
            }
            lingers.push_back(ended - closing);
        }
        std::printf("%s reader:\n", c.name);
        bench::Print("  close to process end", bench::Summarise(lingers));
        std::fflush(stdout);
    }
    return 0;
}
