// The window ended by SIGTERM or SIGHUP (a logout, a shutdown, kill), as a
// process: it ends with status 0, keeps an unsaved edit in a file of its own,
// writes CR.ini, and a table write that runs goes out whole first.
#include "emulatorprocess.h"
#include "filebytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int RunTimeoutMs = 30000;
constexpr int Cards = 250;
// Well inside the write of 250 cards at the emulator's pace below (about 40
// blocks of 30 ms and more).
constexpr int SecondSignalAfterMs = 300;

// Reads the process's output until a line holds text; false when it ended first.
bool WaitForLine(QProcess &process, const QByteArray &text, QByteArray &seen)
{
    QElapsedTimer waited;
    waited.start();
    while (!seen.contains(text) && waited.elapsed() < RunTimeoutMs) {
        if (process.state() == QProcess::NotRunning)
            break;
        process.waitForReadyRead(100);
        seen += process.readAllStandardOutput();
    }
    return seen.contains(text);
}

} // namespace

class tst_E2eSignalEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void signalEndsTheWindowWell_data();
    void signalEndsTheWindowWell();
    void signalDuringAWriteLetsItFinish();

private:
    QString data(const QString &name = {}) const { return m_runtime->filePath(QStringLiteral("window/") + name); }
    QStringList keptFiles() const
    {
        return QDir(data()).entryList({QStringLiteral("CardList-unsaved-*.txt")}, QDir::Files);
    }

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EmulatorProcess> m_reader;
};

void tst_E2eSignalEnd::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    QVERIFY(QDir().mkpath(data()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_reader = std::make_unique<EmulatorProcess>();
    // Each acknowledgement a little late, so that a write lasts long enough to be
    // ended in its middle.
    QVERIFY(m_reader->start({"--serial", "SIG00001", "--state", m_runtime->filePath(QStringLiteral("reader.txt")),
                             "--reply-delay", "30"}));
}

void tst_E2eSignalEnd::cleanup()
{
    m_reader->quit();
    m_reader.reset();
    m_runtime.reset();
}

void tst_E2eSignalEnd::signalEndsTheWindowWell_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QStringList>("edit"); // the helper's arguments for it
    QTest::addColumn<QString>("kept");     // the card number in the kept file; none kept when empty
    QTest::newRow("SIGTERM, a cell still being edited") << int(SIGTERM) << QStringList{"--type", "4242"} << "4242";
    QTest::newRow("SIGHUP, the edit entered") << int(SIGHUP) << QStringList{"--type", "77001", "--enter"} << "77001";
    QTest::newRow("SIGTERM, nothing changed") << int(SIGTERM) << QStringList{} << QString();
    QTest::newRow("SIGTERM while Exit asks about the unsaved table")
        << int(SIGTERM) << QStringList{"--type", "31337", "--enter", "--ask"} << "31337";
}

void tst_E2eSignalEnd::signalEndsTheWindowWell()
{
    QFETCH(int, signalNumber);
    QFETCH(QStringList, edit);
    QFETCH(QString, kept);
    QProcess window;
    window.start(QStringLiteral(WINDOW_SIGNAL_PATH), QStringList{"--data", data()} + edit);
    QByteArray out;
    const QByteArray ready = edit.contains("--ask") ? "asking" : edit.isEmpty() ? "running" : "edited";
    QVERIFY2(WaitForLine(window, ready, out), out + window.readAllStandardError());

    QCOMPARE(::kill(pid_t(window.processId()), signalNumber), 0);
    QVERIFY(window.waitForFinished(RunTimeoutMs));
    QVERIFY2(window.exitStatus() == QProcess::NormalExit, "ended by the signal");
    QCOMPARE(window.exitCode(), 0);

    const QStringList files = keptFiles();
    if (kept.isEmpty()) {
        QCOMPARE(files, QStringList());
    } else {
        QCOMPARE(files.size(), 1);
        QCOMPARE(ReadAll(data(files.first())), QByteArray(";0000;") + kept.toLatin1() + "\r\n");
    }
    // The window state of a first run.
    QVERIFY2(ReadAll(data(QStringLiteral("CR.ini"))).contains("MainForm=0,0,"), ReadAll(data("CR.ini")));
}

// A write that has begun goes out whole before the window ends, even when a
// second signal follows (a logout sends SIGHUP, then SIGTERM): the reader
// holds every card of it, and the process still ends well.
void tst_E2eSignalEnd::signalDuringAWriteLetsItFinish()
{
    QProcess window;
    window.start(QStringLiteral(WINDOW_SIGNAL_PATH), {"--data", data(), "--count", QString::number(Cards)});
    QByteArray out;
    QVERIFY2(WaitForLine(window, "writing", out), out + window.readAllStandardError());
    QVERIFY(!m_reader->waitForLine("WRITECARD=0,").isNull());

    QCOMPARE(::kill(pid_t(window.processId()), SIGHUP), 0);
    // While the end waits for the write.
    QVERIFY(!window.waitForFinished(SecondSignalAfterMs));
    QCOMPARE(::kill(pid_t(window.processId()), SIGTERM), 0);
    QVERIFY(window.waitForFinished(RunTimeoutMs));
    QVERIFY2(window.exitStatus() == QProcess::NormalExit, "ended by the signal");
    QCOMPARE(window.exitCode(), 0);
    QVERIFY(!m_reader->waitForLine("card table stored").isNull());
    QCOMPARE(ReadAll(m_runtime->filePath(QStringLiteral("reader.txt"))).count("card="), Cards);
}

QTEST_GUILESS_MAIN(tst_E2eSignalEnd)

#include "tst_e2e_signalend.moc"
