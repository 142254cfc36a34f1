// reader-cli run beside a copy of the bridge that looks at a fake tree: when
// no reader can be used, standard error says why, in the bridge's words that
// the window's event log shows, naming the port, the allow-list or the
// program that holds the port.
#include "fakeporttree.h"
#include "programrun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    void controlCharactersReachNoOutputRaw();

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
                          "устройств %2; если это считыватель, выполните «sudo reader-cli allow 1a86:7523» "
                          "(строка в %2 и правило udev) и переподключите его")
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

namespace {

// Every byte below a space but the line feed, DEL, and every C1 or bidi
// control character of the text read as UTF-8: what a terminal acts on.
QByteArray RawControls(const QByteArray &output)
{
    QByteArray found;
    for (const char c : output) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7f)
            found += c;
    }
    const QString text = QString::fromUtf8(output);
    for (const QChar c : text) {
        if ((c.unicode() >= 0x80 && c.unicode() <= 0x9f) || (c.unicode() >= 0x202a && c.unicode() <= 0x202e)
            || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069))
            found += QString(c).toUtf8();
    }
    return found;
}

} // namespace

// A serial number from sysfs, a process name from /proc and a card file's
// lines that carry terminal commands, C1 controls and a bidi override: every
// output of reader-cli shows them escaped, JSON as JSON escapes, none raw.
void tst_CliDiagnosis::controlCharactersReachNoOutputRaw()
{
    constexpr FakePort oddReader = {"ttyACM0", "1-2", "1209", "0001", "\x1b]2;PWNED\x07\x9b" "X", "Reader"};
    QVERIFY(m_tree.create());
    QVERIFY(m_tree.addPort(oddReader));
    QVERIFY(m_tree.setAllowList("1209:0001\n"));

    // The port answers nothing: listed with no version.
    const ProgramRun list = runCli({"list"});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out, QByteArray("\\x1b]2;PWNED\\x07\\u009bX  1209:0001  (no reply)\n"));
    const ProgramRun json = runCli({"list", "--json"});
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(RawControls(json.out), QByteArray());
    QVERIFY2(json.out.contains("\\u001b]2;PWNED\\u0007\\u009bX"), json.out);
    // The value read back is the serial itself.
    QCOMPARE(QJsonDocument::fromJson(json.out).array().at(0)["serial"].toString(),
             QString::fromLatin1("\x1b]2;PWNED\x07\x9b" "X"));

    const QString oddName = QString::fromUtf8("hold\xe2\x80\xae\xc2\x85");
    const QString holderPath = m_programDir.filePath(oddName);
    QVERIFY(QFile::link(QStringLiteral(PORTHOLDER_PATH), holderPath));
    QProcess holder;
    holder.start(holderPath, {m_tree.devicePath(oddReader.tty)});
    QVERIFY(holder.waitForReadyRead(kRunTimeoutMs));
    const ProgramRun info = runCli({"info"});
    QCOMPARE(info.exitCode, 3);
    QCOMPARE(RawControls(info.err), QByteArray());
    QVERIFY2(info.err.contains(QStringLiteral("занят программой hold\\u202e\\u0085 (pid %1)")
                                   .arg(holder.processId()).toUtf8()),
             info.err);
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(kRunTimeoutMs));

    QFile cards(m_runtime.filePath("odd.txt"));
    QVERIFY(cards.open(QIODevice::WriteOnly));
    QVERIFY(cards.write("A;2101;\x1b]0;PWNED\x07\r\nB;0001;12\xe2\x80\xae" "34\r\n") > 0);
    cards.close();
    const ProgramRun write = runCli({"cards", "write", cards.fileName(), "--all"});
    QCOMPARE(write.exitCode, 2);
    QCOMPARE(RawControls(write.err), QByteArray());
    QVERIFY2(write.err.contains("\\x1b]0;PWNED\\x07"), write.err);
}

QTEST_GUILESS_MAIN(tst_CliDiagnosis)
#include "tst_cli_diagnosis.moc"
