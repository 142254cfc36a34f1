// The USB serial ports the bridge lists: only those whose vendor and product
// ID stand in the allow-list. Runs against a copy of the bridge whose sysfs
// root, /dev root and allow-list path point into a fake tree that this test
// builds, with pseudo-terminals standing in for the ports.
#include "bridgeabi.h"
#include "bridgelisting.h"
#include "fakeporttree.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

constexpr uint32_t kPatientMs = 2000;

constexpr FakePort kPorts[] = {
    {"ttyUSB0", "1-1", "1209", "0001", "FAKEUSB1", nullptr},
    {"ttyACM0", "1-2", "dead", "beef", "FAKEACM1", nullptr},
    {"ttyACM1", "1-3", "1209", "0001", nullptr, nullptr},
};

} // namespace

class TestBridgeAllowList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsOnlyAllowedPorts_data();
    void listsOnlyAllowedPorts();

private:
    QTemporaryDir m_runtime;
    FakePortTree m_tree{QStringLiteral(TESTROOTS_DIR)};
};

void TestBridgeAllowList::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // An empty registry: only the fake USB ports can be listed.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(m_tree.create());
    for (const FakePort &port : kPorts)
        QVERIFY(m_tree.addPort(port));
}

void TestBridgeAllowList::listsOnlyAllowedPorts_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("allowList");
    QTest::addColumn<QList<QByteArray>>("listed");

    QTest::newRow("one allowed") << true << QByteArray("1209:0001\n")
                                 << QList<QByteArray>{"ttyACM1", "FAKEUSB1"};
    QTest::newRow("comments, blank lines, upper case")
        << true << QByteArray("# readers\n\n  DEAD:BEEF  \n")
        << QList<QByteArray>{"FAKEACM1"};
    QTest::newRow("another product of the same vendor")
        << true << QByteArray("1209:0002\n") << QList<QByteArray>{};
    QTest::newRow("malformed lines") << true << QByteArray("1209-0001\n1209\nxyzw:0001\n")
                                     << QList<QByteArray>{};
    QTest::newRow("no allow-list") << false << QByteArray() << QList<QByteArray>{};
    QTest::newRow("UTF-8 byte-order mark before the first line")
        << true << QByteArray("\xEF\xBB\xBF" "1209:0001\n") << QList<QByteArray>{"ttyACM1", "FAKEUSB1"};
    QTest::newRow("comments after the IDs")
        << true << QByteArray("1209:0001 # the readers\ndead:beef# the other one\n")
        << QList<QByteArray>{"FAKEACM1", "ttyACM1", "FAKEUSB1"};

    // Long lists are read to their end, and a line counts only as a whole.
    constexpr int kLongListBytes = 64 * 1024;
    QByteArray comments;
    while (comments.size() < kLongListBytes)
        comments += "# a comment line as long as they come in a list kept by hand\n";
    QTest::newRow("pair beyond 64 KiB") << true << comments + "dead:beef\n" << QList<QByteArray>{"FAKEACM1"};
    QByteArray padded(kLongListBytes - int(qstrlen("1209:0001")), '#');
    padded[padded.size() - 1] = '\n';
    QTest::newRow("line that a cut at 64 KiB would make a pair")
        << true << padded + "1209:00012\n" << QList<QByteArray>{};
    // Past what the bridge reads at all: refused whole, never half taken.
    QByteArray huge = "1209:0001\n";
    while (huge.size() <= 1024 * 1024)
        huge += comments;
    QTest::newRow("larger than 1 MiB") << true << huge << QList<QByteArray>{};
}

void TestBridgeAllowList::listsOnlyAllowedPorts()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, allowList);
    QFETCH(QList<QByteArray>, listed);

    QVERIFY(m_tree.setAllowList(present ? allowList : QByteArray()));

    QCOMPARE(listedSerials(), listed);

    for (const FakePort &port : kPorts) {
        const QByteArray serial = port.serial ? QByteArray(port.serial) : QByteArray(port.tty);
        VX_HANDLE handle = nullptr;
        const int32_t result = VX_OpenDevice(VX_FLAGS_DEFAULT, serial.constData(), &handle);
        if (!listed.contains(serial)) {
            QVERIFY2(result != 0, serial.constData());
            QCOMPARE(handle, nullptr);
            continue;
        }
        QCOMPARE(result, 0);
        VX_SetTimeouts(handle, kPatientMs, kPatientMs);
        uint32_t written = 0;
        QCOMPARE(VX_Write(handle, "NUMBER=?;", 9, &written), 0);
        const int master = m_tree.master(int(&port - kPorts));
        char echoed[9];
        QCOMPARE(::read(master, echoed, sizeof echoed), ssize_t(sizeof echoed));
        QCOMPARE(QByteArray(echoed, sizeof echoed), QByteArray("NUMBER=?;"));
        VX_CloseDevice(&handle);
    }
}

QTEST_GUILESS_MAIN(TestBridgeAllowList)
#include "tst_bridgeallowlist.moc"
