// Card table writes cut off from outside: reader-cli stopped by a signal, and
// reader-cli and the window killed outright at many points of a write, each
// followed at once by another command of either program. Whatever happens,
// the reader stores no table that nobody sent: afterwards it holds exactly
// the table it had or exactly a table that went out in full.
#include "emulatorprocess.h"
#include "programrun.h"
#include "platform/tablewritemarker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr char Serial[] = "OVCUT01";
// 33 cards are 396 bytes: six full blocks and a last one of 12 bytes, so a
// write cut off before its last block lacks fewer than 20 bytes.
constexpr int Cards = 33;
constexpr quint64 FirstOld = 1000000;
constexpr quint64 FirstNew = 2000000;
// The reader acknowledges this late, so that a kill can fall between a
// block's bytes and its acknowledgement.
constexpr int ReplyDelayMs = 100;
// How long one program run may take in a test.
constexpr int RunTimeoutMs = 30000;

// The same table as windowcardwrite builds for --count and --first.
QByteArray CardFile(quint64 first)
{
    QByteArray bytes;
    for (int i = 0; i < Cards; ++i)
        bytes += "A;0021;" + QByteArray::number(first + quint64(i) * 7) + "\r\n";
    return bytes;
}

// Waits until the program writes a line containing `text` on standard error.
bool WaitForErrorLine(QProcess &process, const QByteArray &text, QByteArray &seen)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < RunTimeoutMs) {
        seen += process.readAllStandardError();
        if (seen.contains(text))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(50);
    }
    return false;
}

} // namespace

class tst_E2eInterruptedWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signalStopsTheWrite_data();
    void signalStopsTheWrite();
    void killedCliLeavesNoForeignTable_data();
    void killedCliLeavesNoForeignTable();
    void killedWindowLeavesNoForeignTable_data();
    void killedWindowLeavesNoForeignTable();

private:
    QString path(const QString &name) const { return m_runtime.filePath(name); }
    // The card lines of the reader's state file: the table it stored last.
    QByteArrayList storedTable() const;
    // The table the reader does not hold now, as a file, and its stored form.
    QString otherTableFile() const;
    QByteArrayList otherTable() const;
    ProgramRun runCli(const QStringList &arguments) const;
    // Starts reader-cli writing the other table, with its block lines on
    // standard error, and waits for the line of block `block`.
    bool startCliWrite(QProcess &process, int block, QByteArray &err) const;
    // Runs the follow-up command at once and checks that it worked; a write
    // must have stored its table.
    void followUp(const QString &command);

    QTemporaryDir m_runtime;
    EmulatorProcess m_reader;
    QByteArrayList m_old;
    QByteArrayList m_new;
};

void tst_E2eInterruptedWrites::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QVERIFY(QDir().mkpath(path("window")));
    // The emulator, the bridge and the markers of writes all live here.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(m_reader.start({"--serial", Serial, "--state", path("reader.txt"), "--reply-delay",
                            QString::number(ReplyDelayMs)}));
    for (const auto &[name, first] : {std::pair{"old.txt", FirstOld}, std::pair{"new.txt", FirstNew}}) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(CardFile(first)) > 0);
    }
    QCOMPARE(runCli({"cards", "write", path("new.txt")}).exitCode, 0);
    m_new = storedTable();
    QCOMPARE(runCli({"cards", "write", path("old.txt")}).exitCode, 0);
    m_old = storedTable();
    QCOMPARE(m_old.size(), Cards);
    QCOMPARE(m_new.size(), Cards);
    QVERIFY(m_old != m_new);
}

void tst_E2eInterruptedWrites::cleanupTestCase()
{
    m_reader.quit();
}

QByteArrayList tst_E2eInterruptedWrites::storedTable() const
{
    QFile file(path("reader.txt"));
    QByteArrayList cards;
    if (!file.open(QIODevice::ReadOnly))
        return cards;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("card="))
            cards << line;
    }
    return cards;
}

QString tst_E2eInterruptedWrites::otherTableFile() const
{
    return path(storedTable() == m_old ? "new.txt" : "old.txt");
}

QByteArrayList tst_E2eInterruptedWrites::otherTable() const
{
    return storedTable() == m_old ? m_new : m_old;
}

ProgramRun tst_E2eInterruptedWrites::runCli(const QStringList &arguments) const
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

bool tst_E2eInterruptedWrites::startCliWrite(QProcess &process, int block, QByteArray &err) const
{
    process.start(QStringLiteral(READER_CLI_PATH),
                  {"cards", "write", otherTableFile(), "--reader", Serial, "--verbose"});
    return process.waitForStarted(RunTimeoutMs)
        && WaitForErrorLine(process, QByteArray(Serial) + ": Wait ... " + QByteArray::number(block), err);
}

void tst_E2eInterruptedWrites::followUp(const QString &command)
{
    if (command == QLatin1String("info")) {
        const ProgramRun run = runCli({"info", "--reader", Serial});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QByteArray("serial   ") + Serial), run.out);
    } else if (command == QLatin1String("write")) {
        const QByteArrayList sent = otherTable();
        const ProgramRun run = runCli({"cards", "write", otherTableFile(), "--reader", Serial});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(storedTable(), sent);
    } else {
        // The window, started as a person starts it, connects: serial,
        // version and settings go to the reader.
        QProcess window;
        window.start(QStringLiteral(WINDOW_WRITE_PATH), {"--data", path("window")});
        QVERIFY(window.waitForFinished(RunTimeoutMs));
        const QByteArray out = window.readAllStandardOutput();
        QVERIFY2(window.exitCode() == 0, out + window.readAllStandardError());
        QVERIFY2(out.contains("connected"), out);
    }
}

void tst_E2eInterruptedWrites::signalStopsTheWrite_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("block");   // its line seen...
    QTest::addColumn<int>("delayMs"); // ...and this long after
    QTest::addColumn<QString>("followUp");

    QTest::newRow("SIGTERM waiting for block 0's acknowledgement, then info")
        << int(SIGTERM) << 0 << ReplyDelayMs / 2 << "info";
    QTest::newRow("SIGINT at block 3, then a write") << int(SIGINT) << 3 << 0 << "write";
    QTest::newRow("SIGHUP 12 bytes short, then info") << int(SIGHUP) << 5 << ReplyDelayMs / 2 << "info";
    QTest::newRow("SIGINT 12 bytes short, then a write")
        << int(SIGINT) << 5 << ReplyDelayMs / 2 << "write";
}

void tst_E2eInterruptedWrites::signalStopsTheWrite()
{
    QFETCH(int, signalNumber);
    QFETCH(int, block);
    QFETCH(int, delayMs);
    QFETCH(QString, followUp);

    const QByteArrayList before = storedTable();
    QProcess writer;
    QByteArray err;
    QVERIFY2(startCliWrite(writer, block, err), err);
    QTest::qWait(delayMs);
    QElapsedTimer quiet;
    quiet.start();
    QCOMPARE(::kill(pid_t(writer.processId()), signalNumber), 0);
    QVERIFY(writer.waitForFinished(RunTimeoutMs));
    const qint64 stoppedAfterMs = quiet.elapsed();
    err += writer.readAllStandardError();

    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 128 + signalNumber);
    QVERIFY2(err.contains(QByteArray(Serial) + ": interrupted; the card table in the reader is unchanged\n"), err);
    QVERIFY2(!writer.readAllStandardOutput().contains("wrote"), err);
    // It kept quiet until the reader had left table mode.
    QVERIFY2(stoppedAfterMs >= TableModeQuietMs, QByteArray::number(stoppedAfterMs));
    QCOMPARE(storedTable(), before);

    this->followUp(followUp);
    if (followUp != QLatin1String("write"))
        QCOMPARE(storedTable(), before);
}

void tst_E2eInterruptedWrites::killedCliLeavesNoForeignTable_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("followUp");

    QTest::newRow("before block 0, then info") << 0 << 0 << "info";
    QTest::newRow("waiting for block 1, then the window") << 1 << ReplyDelayMs / 2 << "window";
    QTest::newRow("at block 3, then a write") << 3 << 0 << "write";
    QTest::newRow("12 bytes short, then info") << 5 << ReplyDelayMs / 2 << "info";
    QTest::newRow("12 bytes short, then the window") << 5 << ReplyDelayMs / 2 << "window";
    QTest::newRow("12 bytes short, then a write") << 5 << ReplyDelayMs / 2 << "write";
    QTest::newRow("at the last block, then info") << 6 << 0 << "info";
    QTest::newRow("waiting for the last acknowledgement, then info") << 6 << ReplyDelayMs / 2 << "info";
}

void tst_E2eInterruptedWrites::killedCliLeavesNoForeignTable()
{
    QFETCH(int, block);
    QFETCH(int, delayMs);
    QFETCH(QString, followUp);

    const QByteArrayList before = storedTable();
    const QByteArrayList sent = otherTable();
    QProcess writer;
    QByteArray err;
    QVERIFY2(startCliWrite(writer, block, err), err);
    QTest::qWait(delayMs);
    writer.kill();
    QVERIFY(writer.waitForFinished(RunTimeoutMs));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    this->followUp(followUp);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList stored = storedTable();
    QVERIFY2(stored == before || stored == sent || followUp == QLatin1String("write"), stored.join('\n'));
}

void tst_E2eInterruptedWrites::killedWindowLeavesNoForeignTable_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("followUp");

    QTest::newRow("before block 0, then the window") << 0 << 0 << "window";
    QTest::newRow("waiting for block 2, then info") << 2 << ReplyDelayMs / 2 << "info";
    QTest::newRow("12 bytes short, then the window") << 5 << ReplyDelayMs / 2 << "window";
    QTest::newRow("12 bytes short, then info") << 5 << ReplyDelayMs / 2 << "info";
    QTest::newRow("12 bytes short, then a write") << 5 << ReplyDelayMs / 2 << "write";
    QTest::newRow("at the last block, then the window") << 6 << 0 << "window";
}

void tst_E2eInterruptedWrites::killedWindowLeavesNoForeignTable()
{
    QFETCH(int, block);
    QFETCH(int, delayMs);
    QFETCH(QString, followUp);

    const QByteArrayList before = storedTable();
    const QByteArrayList sent = otherTable();
    QProcess window;
    window.start(QStringLiteral(WINDOW_WRITE_PATH),
                 {"--data", path("window"), "--count", QString::number(Cards), "--first",
                  QString::number(before == m_old ? FirstNew : FirstOld), "--kill-at-block", QString::number(block),
                  "--delay", QString::number(delayMs)});
    QVERIFY(window.waitForFinished(RunTimeoutMs));
    QVERIFY2(window.exitStatus() == QProcess::CrashExit, window.readAllStandardOutput());

    this->followUp(followUp);
    if (QTest::currentTestFailed())
        return;
    const QByteArrayList stored = storedTable();
    QVERIFY2(stored == before || stored == sent || followUp == QLatin1String("write"), stored.join('\n'));
}

QTEST_GUILESS_MAIN(tst_E2eInterruptedWrites)
#include "tst_e2e_interruptedwrites.moc"
