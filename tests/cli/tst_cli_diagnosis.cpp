// reader-cli run beside a copy of the bridge that looks at a fake tree: when
// no reader can be used, standard error says why, in the bridge's words that
// the window's event log shows, naming the port, the allow-list or the
// program that holds the port.
#include "fakeporttree.h"
#include "programrun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr FakePort kAdapter = {"ttyUSB0", "1-1", "1a86", "7523", nullptr, "USB Serial"};
constexpr FakePort kReader = {"ttyACM0", "1-2", "1209", "0001", "FAKEACM1", "Reader"};
constexpr int kRunTimeoutMs = 20000;

} // namespace

class tst_CliDiagnosis : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noReaderNamesThePortsLeftOut_data();
    void noReaderNamesThePortsLeftOut();
    void busyReaderNamesItsHolder();

private:
    ProgramRun runCli(const QStringList &arguments) const;
    QString notAllowedText() const;

    QTemporaryDir m_runtime;
    // reader-cli and the test bridge, side by side as an installed copy sits.
    QTemporaryDir m_programDir;
    FakePortTree m_tree{QStringLiteral(TESTROOTS_DIR)};
};

void tst_CliDiagnosis::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QVERIFY(m_programDir.isValid());
    // No emulator registers here: the fake tree's ports are all there is.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(QFile::copy(QStringLiteral(READER_CLI_PATH), m_programDir.filePath("reader-cli")));
    QVERIFY(QFile::copy(QStringLiteral(TEST_BRIDGE_PATH), m_programDir.filePath("libOVUSB.so")));
    QFile cards(m_runtime.filePath("cards.txt"));
    QVERIFY(cards.open(QIODevice::WriteOnly));
    QVERIFY(cards.write("Smith;1000;5000000001\r\n") > 0);
}

ProgramRun tst_CliDiagnosis::runCli(const QStringList &arguments) const
{
    return RunProgram(m_programDir.filePath("reader-cli"), arguments, {}, kRunTimeoutMs);
}

QString tst_CliDiagnosis::notAllowedText() const
{
    return QStringLiteral("Порт %1 (устройство 1a86:7523 «USB Serial») не открыт: его нет в списке разрешённых "
                          "устройств %2; если это считыватель, добавьте в %2 строку «1a86:7523» и переподключите его")
        .arg(m_tree.devicePath(kAdapter.tty), m_tree.allowListPath());
}

void tst_CliDiagnosis::noReaderNamesThePortsLeftOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("info") << QStringList{"info"};
    QTest::newRow("cards write --all") << QStringList{"cards", "write", m_runtime.filePath("cards.txt"), "--all"};
    QTest::newRow("watch --reader") << QStringList{"watch", "--reader", "FAKEACM1"};
}

void tst_CliDiagnosis::noReaderNamesThePortsLeftOut()
{
    QFETCH(QStringList, arguments);
    // One USB serial adapter whose IDs are not in the allow-list, nothing else.
    QVERIFY(m_tree.create());
    QVERIFY(m_tree.addPort(kAdapter));
    QVERIFY(m_tree.setAllowList("1209:0001\n"));

    const ProgramRun run = runCli(arguments);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QByteArray());
    // With nothing attached a serial asked for changes nothing: no reader at all.
    QCOMPARE(QString::fromUtf8(run.err), "reader-cli: no reader found\n" + notAllowedText() + '\n');
}

void tst_CliDiagnosis::busyReaderNamesItsHolder()
{
    QVERIFY(m_tree.create());
    QVERIFY(m_tree.addPort(kAdapter));
    QVERIFY(m_tree.addPort(kReader));
    QVERIFY(m_tree.setAllowList("1209:0001\n"));
    QProcess holder;
    holder.start(QStringLiteral(PORTHOLDER_PATH), {m_tree.devicePath(kReader.tty)});
    QVERIFY(holder.waitForReadyRead(kRunTimeoutMs));

    // Listed, but not opened: list tells it apart, names the holder and succeeds.
    const QByteArray holderName = "portholder (pid " + QByteArray::number(holder.processId()) + ')';
    const ProgramRun list = runCli({"list"});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out, "FAKEACM1  1209:0001  (in use by " + holderName + ")\n");

    const ProgramRun info = runCli({"info"});
    QCOMPARE(info.exitCode, 3);
    QCOMPARE(info.out, QByteArray());
    QCOMPARE(info.err, "reader-cli: reader FAKEACM1 is in use by " + holderName + '\n');

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(kRunTimeoutMs));
}

QTEST_GUILESS_MAIN(tst_CliDiagnosis)
#include "tst_cli_diagnosis.moc"
