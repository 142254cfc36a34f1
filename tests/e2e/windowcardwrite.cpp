// The window's card table write, for tests that end it from outside: the real
// main window (offscreen) connects to the attached reader as a person starts
// it, the card grid is filled, and "Сохранить карты" is clicked.
//
//   windowcardwrite --data DIR [--count N --first NUMBER] [--kill-at-block K [--delay MS]]
//                   [--then-save-settings] [--then-wait-unplug] [--log-folder DIR]
//
// Without --count it only connects. With --kill-at-block it ends itself with
// SIGKILL, as kill -9 does, when the progress line of block K appears, or MS
// milliseconds after it. It prints "connected" once the reader's connect
// sequence has run, and the last log line once the write has ended. With
// --then-save-settings the card poll is held off, so that the window's next
// command after the write is "Сохранить настройки" with mode 1, address 3C
// and speed 57600; then it prints the log lines of that save. With
// --then-wait-unplug it prints "written" after the write and then waits for
// the reader to be taken away (at most UnplugTimeoutMs), printing "gone" once
// the window has closed it; exit 1 when it never goes. --log-folder keeps the
// window's event log file (events.log) in DIR, as the tool keeps it in its
// state folder.
#include "cards/cardtablemodel.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

// How long the reader may take to connect.
constexpr int ConnectTimeoutMs = 15000;
// How long --then-wait-unplug waits for the reader to be taken away.
constexpr int UnplugTimeoutMs = 30000;

QString Option(const QStringList &arguments, const QString &name, const QString &fallback = {})
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

void KillSelf()
{
    kill(getpid(), SIGKILL);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int count = Option(arguments, QStringLiteral("--count"), QStringLiteral("0")).toInt();
    const quint64 first = Option(arguments, QStringLiteral("--first"), QStringLiteral("1000000")).toULongLong();
    const int killAtBlock = Option(arguments, QStringLiteral("--kill-at-block"), QStringLiteral("-1")).toInt();
    const int delayMs = Option(arguments, QStringLiteral("--delay"), QStringLiteral("0")).toInt();

    MainWindow window({}, Option(arguments, QStringLiteral("--data")), Option(arguments, QStringLiteral("--log-folder")));
    window.show();
    QElapsedTimer waited;
    waited.start();
    // A first check that could not open the reader (on a loaded machine it may
    // run while a killed writer's port is still being let go) is followed by
    // the window's own retry of a listed reader it could not open.
    // The reader commands come back once the connect sequence has run.
    auto *write = window.findChild<QPushButton *>(QStringLiteral("btSort"));
    const auto connected = [&] { return window.session().link().hasFlag(LinkReady) && write->isEnabled(); };
    while (!connected() && waited.elapsed() < ConnectTimeoutMs)
        QTest::qWait(20);
    auto *log = window.findChild<QTextEdit *>(QStringLiteral("mLog"));
    if (!connected()) {
        // The log says why, for the test that started us.
        std::puts("no reader");
        std::puts(log->toPlainText().toUtf8().constData());
        return 1;
    }
    std::puts("connected");
    std::fflush(stdout);
    if (count == 0)
        return 0;

    QList<cards::CardRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.append(cards::CardRow{cards::OrdinalText(i), QStringLiteral("Фамилия"), QStringLiteral("0021"),
                                   QString::number(first + quint64(i) * 7)});
    }
    window.cardTable().LoadRows(rows);

    if (killAtBlock >= 0) {
        const QString line = QStringLiteral("Ждите ... %1 ").arg(killAtBlock);
        QObject::connect(log, &QTextEdit::textChanged, log, [log, line, delayMs, fired = false]() mutable {
            if (fired || !log->toPlainText().contains(line))
                return;
            fired = true;
            if (delayMs == 0)
                KillSelf();
            std::thread([delayMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                KillSelf();
            }).detach();
        });
    }
    const bool thenSaveSettings = arguments.contains(QStringLiteral("--then-save-settings"));
    if (thenSaveSettings) {
        // No poll after the write: a poll would be the first command after it.
        QTimer &poll = window.session().supervisor().Timer2;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 500) {
            if (poll.isActive() || !window.session().idle()) {
                poll.stop();
                quiet.restart();
            }
            QTest::qWait(20);
        }
    }
    // The write runs on the reader thread; the button is back once it has ended.
    QTest::mouseClick(write, Qt::LeftButton);
    while (!write->isEnabled())
        QTest::qWait(20);
    QStringList lines = log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::puts(lines.isEmpty() ? "" : lines.last().toUtf8().constData());
    if (thenSaveSettings) {
        const qsizetype before = lines.size();
        window.findChild<QComboBox *>(QStringLiteral("cbDevMode"))->setCurrentIndex(1);
        window.findChild<QLineEdit *>(QStringLiteral("edModBusAddr"))->setText(QStringLiteral("3C"));
        auto *speed = window.findChild<QComboBox *>(QStringLiteral("cbModBusSpeed"));
        speed->setCurrentIndex(speed->findText(QStringLiteral("57600")));
        auto *save = window.findChild<QPushButton *>(QStringLiteral("btSaveConfig"));
        QTest::mouseClick(save, Qt::LeftButton);
        while (!save->isEnabled() || !window.session().idle())
            QTest::qWait(20);
        lines = log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::puts("settings:");
        for (qsizetype i = qMin(before, lines.size()); i < lines.size(); ++i)
            std::puts(lines.at(i).toUtf8().constData());
    }
    if (arguments.contains(QStringLiteral("--then-wait-unplug"))) {
        std::puts("written");
        std::fflush(stdout);
        // The link check that finds the reader gone clears LinkOpen first and
        // LinkReady at the end of its disconnect; its log lines reach the
        // window (and events.log) once it has ended.
        const auto connectedStill = [&] {
            return window.session().link().hasFlag(LinkOpen) || window.session().link().hasFlag(LinkReady)
                   || !window.session().idle();
        };
        QElapsedTimer unplugged;
        unplugged.start();
        while (connectedStill() && unplugged.elapsed() < UnplugTimeoutMs)
            QTest::qWait(20);
        if (connectedStill()) {
            std::puts("still open");
            return 1;
        }
        QTest::qWait(100);
        std::puts("gone");
    }
    return 0;
}
