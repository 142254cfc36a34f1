// The window while its reader thread waits on a reader: it keeps answering,
// holds back the commands that need the reader, and closes at once.
#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "reader/readerlink.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "testdatafolder.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// How often the test's own timer asks for the event loop, and the longest
// gap between two of its ticks that still counts as a live window on a
// loaded machine (a blocked loop shows a gap of a whole reply time-out).
constexpr int TickMs = 10;
constexpr int LiveGapMs = 500;
constexpr int WatchMs = 3500;
// The emulator's reply delay that makes each exchange last long enough to
// be seen, and the connect sequence's five exchanges at that pace.
constexpr int SlowReplyMs = 400;
constexpr int ConnectMs = 15000;
// Room for the teardown on top of the one exchange a close may wait for.
constexpr int TeardownMs = 2000;

QList<cards::CardRow> FullTable()
{
    QList<cards::CardRow> rows;
    for (int i = 0; i < cards::MaxCards; ++i)
        rows.append({cards::OrdinalText(i), QString(), QStringLiteral("0001"), QString::number(700000 + i * 13)});
    return rows;
}

} // namespace

class tst_E2eReaderThread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowAnswersWhileTheReaderIsSilent();
    void readerCommandsWaitForTheJob();
    void closingDuringASilentExchangeEndsWithinOneTimeout();
    void closingDuringAWriteFinishesTheWrite();

private:
    void startWindow(const QStringList &emulatorArguments);
    QPushButton *button(const char *name) const { return m_window->findChild<QPushButton *>(name); }
    // Whether the emulator was sent that command, while the window's loop runs.
    bool sent(const QByteArray &command);
    QString stateFile() const { return m_runtime->filePath(QStringLiteral("state.txt")); }

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EmulatorProcess> m_emulator;
    std::unique_ptr<RecordingPrompts> m_prompts;
    MainWindow *m_window = nullptr;
};

void tst_E2eReaderThread::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_prompts = std::make_unique<RecordingPrompts>();
    m_emulator = std::make_unique<EmulatorProcess>();
}

void tst_E2eReaderThread::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_emulator.reset();
    m_prompts.reset();
    m_runtime.reset();
}

void tst_E2eReaderThread::startWindow(const QStringList &emulatorArguments)
{
    QVERIFY2(m_emulator->start(emulatorArguments), m_emulator->errorOutput());
    m_window = new MainWindow({}, TestDataFolder());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

bool tst_E2eReaderThread::sent(const QByteArray &command)
{
    return QTest::qWaitFor([&] { return !m_emulator->waitForLine(command, 10).isNull(); }, ConnectMs);
}

void tst_E2eReaderThread::windowAnswersWhileTheReaderIsSilent()
{
    startWindow({"--silent"});
    // The connect sequence has begun: each of its replies is now waited for
    // a whole time-out.
    QVERIFY(sent("NUMBER=?;"));

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(TickMs);
    connect(&ticks, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - last);
        last = now;
    });
    clock.start();
    ticks.start();
    QTest::qWait(WatchMs);
    ticks.stop();
    QVERIFY2(longestGap < LiveGapMs, qPrintable(QString::number(longestGap)));
    // The reader thread was at work all along.
    QVERIFY(!m_window->session().idle());
}

// While the link check runs, the commands that need the reader are disabled:
// a click on one sends nothing. Once it has ended they work again.
void tst_E2eReaderThread::readerCommandsWaitForTheJob()
{
    startWindow({"--reply-delay", QString::number(SlowReplyMs)});
    QVERIFY(sent("NUMBER=?;"));
    for (const char *name : {"btSort", "Button4", "btSaveConfig"})
        QVERIFY2(!button(name)->isEnabled(), name);
    QVERIFY(!m_window->findChild<QAction *>("WriteAndVerify1")->isEnabled());
    QVERIFY(!m_window->findChild<QAction *>("CompareWithReader1")->isEnabled());
    QTest::mouseClick(button("Button4"), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(button("Button4")->isEnabled(), ConnectMs);
    QCOMPARE(m_window->findChild<QLabel *>("Panel1")->text(), QStringLiteral("OV000123"));
    QVERIFY(m_emulator->waitForLine("READCARD", 2 * SlowReplyMs).isNull());

    QTest::mouseClick(button("Button4"), Qt::LeftButton);
    QVERIFY(!m_emulator->waitForLine("READCARD").isNull());
}

void tst_E2eReaderThread::closingDuringASilentExchangeEndsWithinOneTimeout()
{
    startWindow({"--silent"});
    QVERIFY(sent("NUMBER=?;"));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    delete m_window;
    m_window = nullptr;
    QVERIFY2(clock.elapsed() < ReaderTimeoutMs + TeardownMs, qPrintable(QString::number(clock.elapsed())));
    // What was left of the connect sequence was never sent.
    QVERIFY(m_emulator->waitForLine("VERSION=?;", 10).isNull());
}

void tst_E2eReaderThread::closingDuringAWriteFinishesTheWrite()
{
    startWindow({"--state", stateFile(), "--reply-delay", "30"});
    // Connected, and the connect sequence has ended.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->findChild<QLabel *>("Panel1")->text(), QStringLiteral("OV000123"),
                              ConnectMs);
    QTRY_VERIFY_WITH_TIMEOUT(button("btSort")->isEnabled(), ConnectMs);
    m_window->cardTable().LoadRows(FullTable());
    QTest::mouseClick(button("btSort"), Qt::LeftButton);
    auto *progress = m_window->findChild<QProgressBar *>("TransferProgress");
    QVERIFY(progress);
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible() && progress->value() >= 1, ConnectMs);
    QVERIFY(progress->value() < progress->maximum());

    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    delete m_window;
    m_window = nullptr;
    QVERIFY(!m_emulator->waitForLine("card table stored").isNull());
    QFile state(stateFile());
    QVERIFY(state.open(QIODevice::ReadOnly));
    QCOMPARE(state.readAll().count("card="), cards::MaxCards);
}

QTEST_MAIN(tst_E2eReaderThread)
#include "tst_e2e_readerthread.moc"
