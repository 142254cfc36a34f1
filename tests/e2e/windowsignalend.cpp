// The window as the tool runs it, for tests that end it with a signal: the
// real main window (offscreen) connects to the attached reader, and the
// program then runs its event loop and its end as the tool's own entry does.
//
//   windowsignalend --data DIR [--type NUMBER [--enter]] [--count N] [--ask]
//
// With --type, NUMBER is typed with real key presses into the card number
// cell of the grid's entry row, after a click on it; the cell's editor stays
// open unless --enter. With --count, a table of N cards is put in the grid
// and "Сохранить карты" clicked. It prints "connected" once the reader's
// connect sequence has run, then, once its event loop runs with the handlers
// of the signals in place, "edited", "writing" or "running". With --ask it
// gives "Exit" instead, and prints "asking" once the question about the
// unsaved table is open.
#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"
#include "window/mainwindow.h"
#include "reader/readerlink.h"
#include "app/windowprogram.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int ConnectTimeoutMs = 15000;

QString Option(const QStringList &arguments, const QString &name, const QString &fallback = {})
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString typed = Option(arguments, QStringLiteral("--type"));
    const int count = Option(arguments, QStringLiteral("--count"), QStringLiteral("0")).toInt();

    MainWindow window({}, Option(arguments, QStringLiteral("--data")));
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        return 4;
    QElapsedTimer waited;
    waited.start();
    auto *write = window.findChild<QPushButton *>(QStringLiteral("btSort"));
    const auto connected = [&] { return window.session().link().hasFlag(LinkReady) && write->isEnabled(); };
    while (!connected() && waited.elapsed() < ConnectTimeoutMs)
        QTest::qWait(20);
    if (!connected()) {
        std::puts("no reader");
        std::puts(window.findChild<QTextEdit *>(QStringLiteral("mLog"))->toPlainText().toUtf8().constData());
        return 3;
    }
    std::puts("connected");
    std::fflush(stdout);

    if (!typed.isEmpty()) {
        auto *grid = window.findChild<QTableView *>(QStringLiteral("Family"));
        grid->setFocus();
        const QRect cell =
            grid->visualRect(window.cardTable().index(window.cardTable().entryRow(), cards::ColumnCardNumber));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        for (const QChar c : typed)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        if (arguments.contains(QStringLiteral("--enter")))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    if (count > 0) {
        QList<cards::CardRow> rows;
        for (int i = 0; i < count; ++i)
            rows.append({cards::OrdinalText(i), QString(), QStringLiteral("0001"), QString::number(500000 + i * 3)});
        window.cardTable().LoadRows(rows);
        QTest::mouseClick(write, Qt::LeftButton);
    }
    if (arguments.contains(QStringLiteral("--ask"))) {
        // "Exit" from the File menu: the question about the unsaved table
        // comes, a modal box, and waits there for an answer.
        QTimer::singleShot(0, &window, [&window] { window.findChild<QAction *>(QStringLiteral("Exit1"))->trigger(); });
        auto *asked = new QTimer(&window);
        QObject::connect(asked, &QTimer::timeout, asked, [asked] {
            if (!QApplication::activeModalWidget())
                return;
            asked->stop();
            std::puts("asking");
            std::fflush(stdout);
        });
        asked->start(20);
    } else {
        // Said from inside the event loop, when the signals' handlers are in place.
        QTimer::singleShot(0, &window, [&] {
            std::puts(count > 0 ? "writing" : typed.isEmpty() ? "running" : "edited");
            std::fflush(stdout);
        });
    }
    return RunWindowProgram(window);
}
