// What the bridge tells through VX_GetDiagnostics about the USB serial ports it
// saw: a port not in the allow-list, no allow-list at all, a port whose lock
// another process holds. Runs against a copy of the bridge whose system paths
// lead into a fake tree, with pseudo-terminals standing in for the ports.
#include "bridgeabi.h"
#include "bridgelisting.h"
#include "fakeporttree.h"

#include <QProcess>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr FakePort kAdapter = {"ttyUSB0", "1-1", "1a86", "7523", nullptr, "USB Serial"};
constexpr FakePort kReader = {"ttyACM0", "1-2", "1209", "0001", "FAKEACM1", "Reader"};
// Long enough for a helper process to start and take its lock.
constexpr int kStartMs = 5000;

QByteArray diagnostics()
{
    uint32_t length = 0;
    if (VX_GetDiagnostics(nullptr, 0, &length) != 0)
        return "(length call failed)";
    QByteArray text(qsizetype(length) + 1, '\0');
    if (VX_GetDiagnostics(text.data(), uint32_t(text.size()), &length) != 0)
        return "(text call failed)";
    text.chop(1);
    return text;
}

} // namespace

class TestBridgeDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void portsLeftOut_data();
    void portsLeftOut();
    void busyPortNamesItsHolder();
    void unreadableAllowListIsNamed_data();
    void unreadableAllowListIsNamed();
    void textNeedsRoomForItsEnd();

private:
    QByteArray line(const char *kind, const FakePort &port, const QByteArray &tail) const;

    QTemporaryDir m_runtime;
    FakePortTree m_tree{QStringLiteral(TESTROOTS_DIR)};
};

void TestBridgeDiagnostics::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // An empty registry: only the fake USB ports can be listed.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(m_tree.create());
    QVERIFY(m_tree.addPort(kAdapter));
    QVERIFY(m_tree.addPort(kReader));
}

QByteArray TestBridgeDiagnostics::line(const char *kind, const FakePort &port, const QByteArray &tail) const
{
    return QByteArray(kind) + "\tport=" + QFile::encodeName(m_tree.devicePath(port.tty)) + "\tid=" + port.vid + ':'
        + port.pid + "\tproduct=" + port.product + tail + '\n';
}

// Lines come in the order of the ports' names, as the listing takes them.
void TestBridgeDiagnostics::portsLeftOut_data()
{
    QTest::addColumn<QByteArray>("allowList");
    QTest::addColumn<QList<QByteArray>>("listed");
    QTest::addColumn<QByteArray>("lines");

    const QByteArray allowList = "\tallowlist=" + QFile::encodeName(m_tree.allowListPath());
    QTest::newRow("adapter not in the allow-list")
        << QByteArray("1209:0001\n") << QList<QByteArray>{"FAKEACM1"} << line("notallowed", kAdapter, allowList);
    QTest::newRow("allow-list without a valid line")
        << QByteArray("1209-0001\n") << QList<QByteArray>{}
        << line("notallowed", kReader, allowList) + line("notallowed", kAdapter, allowList);
    QTest::newRow("no allow-list")
        << QByteArray() << QList<QByteArray>{}
        << line("noallowlist", kReader, allowList) + line("noallowlist", kAdapter, allowList);
    QTest::newRow("byte-order mark and a comment after the ID: the line counts")
        << QByteArray("\xEF\xBB\xBF" "1209:0001 # the reader\n") << QList<QByteArray>{"FAKEACM1"}
        << line("notallowed", kAdapter, allowList);
    QTest::newRow("both allowed, both usable")
        << QByteArray("1209:0001\n1a86:7523\n") << QList<QByteArray>{"FAKEACM1", "ttyUSB0"} << QByteArray();
}

void TestBridgeDiagnostics::portsLeftOut()
{
    QFETCH(QByteArray, allowList);
    QFETCH(QList<QByteArray>, listed);
    QFETCH(QByteArray, lines);

    QVERIFY(m_tree.setAllowList(allowList));
    QCOMPARE(listedSerials(), listed);
    QCOMPARE(diagnostics(), lines);
}

void TestBridgeDiagnostics::busyPortNamesItsHolder()
{
    QVERIFY(m_tree.setAllowList("1209:0001\n"));
    QProcess holder;
    holder.start(QStringLiteral(PORTHOLDER_PATH), {m_tree.devicePath(kReader.tty)});
    QVERIFY(holder.waitForReadyRead(kStartMs));
    QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));

    QCOMPARE(listedSerials(), QList<QByteArray>{"FAKEACM1"});
    VX_HANDLE handle = nullptr;
    QVERIFY(VX_OpenDevice(VX_FLAGS_DEFAULT, "FAKEACM1", &handle) != 0);
    const QByteArray holderField = "\tholder=" + QByteArray::number(holder.processId()) + "/portholder";
    const QByteArray allowList = "\tallowlist=" + QFile::encodeName(m_tree.allowListPath());
    const QByteArray busy =
        line("busy", kReader, "\tserial=FAKEACM1" + holderField) + line("notallowed", kAdapter, allowList);
    QCOMPARE(diagnostics(), busy);
    // Another listing, as another thread's open makes, keeps the refused open's line.
    QCOMPARE(listedSerials(), QList<QByteArray>{"FAKEACM1"});
    QCOMPARE(diagnostics(), busy);

    // Once the holder lets go, the port opens and its line goes.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(kStartMs));
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "FAKEACM1", &handle), 0);
    QCOMPARE(diagnostics(), line("notallowed", kAdapter, allowList));
    VX_CloseDevice(&handle);
}

void TestBridgeDiagnostics::unreadableAllowListIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("named pipe") << "fifo" << QByteArray("not a regular file");
    QTest::newRow("folder") << "folder" << QByteArray("not a regular file");
    QTest::newRow("no permission to read") << "unreadable" << QByteArray(std::strerror(EACCES));
}

// An allow-list that exists but cannot be read is not "missing": the line
// names it and the reason, and a pipe does not stop the listing.
void TestBridgeDiagnostics::unreadableAllowListIsNamed()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    if (kind == QLatin1String("unreadable") && geteuid() == 0)
        QSKIP("root reads every file");
    QVERIFY(m_tree.setAllowList(QByteArray()));
    const QByteArray path = QFile::encodeName(m_tree.allowListPath());
    if (kind == QLatin1String("fifo"))
        QCOMPARE(mkfifo(path.constData(), 0644), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(m_tree.allowListPath()));
    else
        QVERIFY(m_tree.setAllowList("1209:0001\n") && chmod(path.constData(), 0) == 0);

    QCOMPARE(listedSerials(), QList<QByteArray>{});
    const QByteArray tail = "\tallowlist=" + path + "\treason=" + reason;
    QCOMPARE(diagnostics(), line("unreadableallowlist", kReader, tail) + line("unreadableallowlist", kAdapter, tail));

    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().rmdir(m_tree.allowListPath()));
    else
        QVERIFY(QFile::remove(m_tree.allowListPath()));
}

void TestBridgeDiagnostics::textNeedsRoomForItsEnd()
{
    QVERIFY(m_tree.setAllowList("1209:0001\n"));
    listedSerials();
    uint32_t length = 0;
    QCOMPARE(VX_GetDiagnostics(nullptr, 0, &length), 0);
    QVERIFY(length > 0);

    QByteArray exact(qsizetype(length), 'x');
    uint32_t told = 0;
    QVERIFY(VX_GetDiagnostics(exact.data(), length, &told) != 0);
    QCOMPARE(told, length);
    QCOMPARE(exact.at(0), '\0');

    QByteArray roomy(qsizetype(length) + 1, 'x');
    QCOMPARE(VX_GetDiagnostics(roomy.data(), length + 1, &told), 0);
    QCOMPARE(qstrlen(roomy.constData()), length);
    QVERIFY(VX_GetDiagnostics(nullptr, 0, nullptr) != 0);
}

QTEST_GUILESS_MAIN(TestBridgeDiagnostics)
#include "tst_bridgediagnostics.moc"
