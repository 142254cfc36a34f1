// A write to a reader that answers slowly, inside the reply time-out, fails:
// the reader leaves table mode before it has acknowledged the command, and
// table bytes that come after stay in its input with no end. Whoever sends
// the next command, it is answered as itself.
#include "emulatorprocess.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// How long one program run may take in a test.
constexpr int RunTimeoutMs = 30000;
// A reader that answers this late, inside the reply time-out, leaves table
// mode before it has acknowledged the command: the first block comes after.
constexpr int SlowReplyDelayMs = 1500;
constexpr char SlowSerial[] = "OVSLOW1";

} // namespace

class tst_E2eSlowReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void slowReaderFailedWriteSpoilsNoCommand_data();
    void slowReaderFailedWriteSpoilsNoCommand();

private:
    QString path(const QString &name) const { return m_runtime.filePath(name); }
    ProgramRun runCli(const QStringList &arguments) const
    {
        return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
    }

    QTemporaryDir m_runtime;
};

void tst_E2eSlowReader::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The emulator, the bridge and the markers of writes all live here.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

// A write to a slow reader fails: its table mode runs out before it has
// acknowledged the command, and the first block reaches it as the start of a
// command with no end. Whether the writer gives up (reader-cli, the window)
// or is killed, the next program's settings go through whole.
void tst_E2eSlowReader::slowReaderFailedWriteSpoilsNoCommand_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("semicolonInTable");

    QTest::newRow("reader-cli gives up") << "cli" << false;
    QTest::newRow("reader-cli gives up, a ';' in the table") << "cli" << true;
    QTest::newRow("the window gives up") << "window" << false;
    QTest::newRow("reader-cli killed while the block waits") << "killed" << false;
    QTest::newRow("reader-cli killed, a ';' in the table") << "killed" << true;
}

void tst_E2eSlowReader::slowReaderFailedWriteSpoilsNoCommand()
{
    QFETCH(QString, writer);
    QFETCH(bool, semicolonInTable);

    QVERIFY(QDir().mkpath(path("slow-window")));
    QFile::remove(path("slow.txt"));
    EmulatorProcess reader;
    QVERIFY(reader.start({"--serial", SlowSerial, "--state", path("slow.txt"), "--reply-delay",
                          QString::number(SlowReplyDelayMs)}));
    // 16 cards: three full blocks. Card numbers from 1000000 hold no ';'
    // (0x3B) in any byte; 0x3B3B3B is three of them.
    const quint64 first = 1000000;
    QByteArray cards;
    for (int i = 0; i < 16; ++i)
        cards += "A;0000;" + QByteArray::number(semicolonInTable && i == 1 ? 0x3B3B3Bull : first + quint64(i)) + "\r\n";
    QFile file(path("slow-cards.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(cards) == cards.size());
    file.close();

    if (writer == QLatin1String("window")) {
        // The window's own next command is the settings save.
        QProcess window;
        window.start(QStringLiteral(WINDOW_WRITE_PATH), {"--data", path("slow-window"), "--count", "16", "--first",
                                                         QString::number(first), "--then-save-settings"});
        QVERIFY(window.waitForFinished(2 * RunTimeoutMs));
        const QByteArray out = window.readAllStandardOutput();
        QVERIFY2(out.contains("Таблица карт в считывателе не изменена\nsettings:\n"), out + window.readAllStandardError());
        const QByteArray settingsLog = out.mid(out.indexOf("settings:\n"));
        QVERIFY2(settingsLog.endsWith("SaveConfig Ok\n") && !settingsLog.contains("ERROR"), out);
        QFile state(path("slow.txt"));
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QByteArray saved = state.readAll();
        QVERIFY2(saved.contains("\nmode=1\naddress=3C\nspeed=57600\n"), saved);
        QVERIFY(reader.quit());
        return;
    } else if (writer == QLatin1String("killed")) {
        QProcess cli;
        cli.start(QStringLiteral(READER_CLI_PATH), {"cards", "write", path("slow-cards.txt"), "--reader", SlowSerial});
        QVERIFY(cli.waitForStarted(RunTimeoutMs));
        QVERIFY(!reader.waitForLine("table write abandoned", RunTimeoutMs).isNull());
        // The first block goes out when the late acknowledgement of the
        // command comes, half a second after the reader left table mode;
        // its own acknowledgement is awaited in vain.
        QTest::qWait(SlowReplyDelayMs - 500);
        cli.kill();
        QVERIFY(cli.waitForFinished(RunTimeoutMs));
        QCOMPARE(cli.exitStatus(), QProcess::CrashExit);
    } else {
        const ProgramRun run = runCli({"cards", "write", path("slow-cards.txt"), "--reader", SlowSerial});
        QVERIFY2(run.exitCode != 0, run.err);
        QVERIFY2(run.err.contains("not written"), run.err);
    }

    const ProgramRun settings = runCli({"settings", "--reader", SlowSerial, "--mode", "1", "--address", "3C",
                                        "--speed", "57600", "--save"});
    QCOMPARE(settings.out, QByteArray("mode 1: ok\naddress 3C: ok\nspeed 57600: ok\nsave: ok\n"));
    QCOMPARE(settings.exitCode, 0);
    QFile state(path("slow.txt"));
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QByteArray saved = state.readAll();
    QVERIFY2(saved.contains("\nmode=1\naddress=3C\nspeed=57600\n"), saved);
    QVERIFY(reader.quit());
}

QTEST_GUILESS_MAIN(tst_E2eSlowReader)
#include "tst_e2e_slowreader.moc"
