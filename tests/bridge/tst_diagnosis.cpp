// The diagnosis of a port from the facts the bridge gathered: which problem
// they show and the fields the tool builds its message from. No devices.
#include "diagnosis.h"

#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using ovusb::PortFacts;
using ovusb::ProcessEntry;

// Lets a test table hold PortFacts in a column. The macro has to stand at global scope, before the
// first use of the type with addColumn.
Q_DECLARE_METATYPE(PortFacts)

namespace {

constexpr const char *kAllowList = "/etc/ovusb/devices";
// crw-rw---- root:dialout, as a USB serial port comes without our rule.
constexpr mode_t kDialoutNode = S_IFCHR | 0660;
// crw------- root:root: only root may use it.
constexpr mode_t kRootOnlyNode = S_IFCHR | 0600;

// Contains neither of the two services that the diagnosis looks for, so it serves as the neutral
// process list.
const std::vector<ProcessEntry> kDesktop{{1, "systemd"}, {612, "dbus-daemon"}, {2210, "bash"}};
const std::vector<ProcessEntry> kWithModemManager{{1, "systemd"}, {812, "ModemManager"}, {2210, "bash"}};
const std::vector<ProcessEntry> kWithBrltty{{1, "systemd"}, {733, "brltty"}};

// A port with nothing wrong: left as it is, it must give no lines. The helpers below start from it
// and change just what their case is about, so a finding can be traced to those facts.
PortFacts reader()
{
    PortFacts facts;
    facts.port = "/dev/ttyACM0";
    facts.usbId = "1209:0001";
    facts.product = "Reader";
    facts.allowListPath = kAllowList;
    facts.nodeMode = kDialoutNode;
    facts.nodeGroup = "dialout";
    facts.processes = kDesktop;
    return facts;
}

// The two group flags differ when somebody has joined the group but the running session does not
// have it yet: account true and session false must lead to fix=relogin.
PortFacts refused(int error, bool accountInGroup, bool sessionInGroup, const char *udevData,
                  mode_t mode = kDialoutNode)
{
    PortFacts facts = reader();
    facts.openErrno = error;
    facts.accountInNodeGroup = accountInGroup;
    facts.inNodeGroup = sessionInGroup;
    facts.udevData = udevData;
    facts.nodeMode = mode;
    return facts;
}

// An empty holder list means that the lock was refused but nobody could be named. The line then
// carries no holder field.
PortFacts busy(std::vector<ProcessEntry> holders, std::vector<ProcessEntry> processes = kDesktop)
{
    PortFacts facts = reader();
    facts.lockRefused = true;
    facts.holders = std::move(holders);
    facts.processes = std::move(processes);
    return facts;
}

PortFacts withAllowList(PortFacts::AllowList state)
{
    PortFacts facts = reader();
    facts.port = "/dev/ttyUSB0";
    facts.usbId = "1a86:7523";
    // Tabs separate the fields and each finding is one line, so a tab or line end inside the name
    // would break the format. The expected text has '?' in place of each.
    facts.product = "USB\tSerial\n";
    facts.allowList = state;
    facts.openErrno = EACCES; // never looked at: the port is not ours
    return facts;
}

} // namespace

class TestDiagnosis : public QObject
{
    Q_OBJECT

private slots:
    void diagnosesPort_data();
    void diagnosesPort();
    void readsUdevData_data();
    void readsUdevData();
};

// An expected line is the kind of problem followed by tab-separated key=value fields. The order of
// the lines counts too, as the lists are compared item by item.
void TestDiagnosis::diagnosesPort_data()
{
    QTest::addColumn<PortFacts>("facts");
    QTest::addColumn<QStringList>("lines");

    const QString port = "port=/dev/ttyACM0\tid=1209:0001\tproduct=Reader";
    const char *taggedUdev = "S:serial/by-id/usb-Reader\nG:uaccess\nG:seat\nQ:uaccess\nE:ID_MM_DEVICE_IGNORE=1\n";
    const char *untaggedUdev = "S:serial/by-id/usb-Reader\nE:ID_VENDOR_ID=1209\n";

    QTest::newRow("usable port") << reader() << QStringList{};
    QTest::newRow("not in the allow-list, product made safe")
        << withAllowList(PortFacts::AllowList::NotListed)
        << QStringList{"notallowed\tport=/dev/ttyUSB0\tid=1a86:7523\tproduct=USB?Serial?\tallowlist=/etc/ovusb/devices"};
    QTest::newRow("no allow-list")
        << withAllowList(PortFacts::AllowList::Missing)
        << QStringList{"noallowlist\tport=/dev/ttyUSB0\tid=1a86:7523\tproduct=USB?Serial?\tallowlist=/etc/ovusb/devices"};

    QTest::newRow("no access, no rule: install the rule or join the group")
        << refused(EACCES, false, false, untaggedUdev) << QStringList{"noaccess\t" + port + "\tgroup=dialout\tfix=rule"};
    QTest::newRow("EPERM as EACCES")
        << refused(EPERM, false, false, "") << QStringList{"noaccess\t" + port + "\tgroup=dialout\tfix=rule"};
    // With mode 0600 the group has no rights on the port, so joining it would not help. The group
    // field stays empty although the facts name dialout.
    QTest::newRow("no access, group of no use: the rule only")
        << refused(EACCES, false, false, "", kRootOnlyNode) << QStringList{"noaccess\t" + port + "\tgroup=\tfix=rule"};
    QTest::newRow("account joined the group after logging in")
        << refused(EACCES, true, false, untaggedUdev) << QStringList{"noaccess\t" + port + "\tgroup=dialout\tfix=relogin"};
    // The tag shows that the rule is already in place, so advising to install it would be useless.
    // What remains is the group.
    QTest::newRow("tagged uaccess, yet no access: not at the seat")
        << refused(EACCES, false, false, taggedUdev) << QStringList{"noaccess\t" + port + "\tgroup=dialout\tfix=group"};
    QTest::newRow("tag only among current tags")
        << refused(EACCES, false, false, "Q:uaccess\n") << QStringList{"noaccess\t" + port + "\tgroup=dialout\tfix=group"};
    // The word stands in a property line here, not in a G: or Q: line, so searching the whole text
    // for it would give the wrong advice.
    QTest::newRow("tag named in a property is no tag")
        << refused(EACCES, false, false, "E:TAGS=:uaccess:\n") << QStringList{"noaccess\t" + port + "\tgroup=dialout\tfix=rule"};

    QTest::newRow("busy, holder known") << busy({{4242, "minicom"}})
                                        << QStringList{"busy\t" + port + "\tholder=4242/minicom"};
    QTest::newRow("busy, two holders") << busy({{4242, "minicom"}, {4250, "screen"}})
                                       << QStringList{"busy\t" + port + "\tholder=4242/minicom\tholder=4250/screen"};
    QTest::newRow("busy, holder hidden") << busy({}) << QStringList{"busy\t" + port};
    // The open itself failed here and no lock was refused, yet the finding is the same kind,
    // without a holder.
    PortFacts ebusy = reader();
    ebusy.openErrno = EBUSY;
    QTest::newRow("busy by TIOCEXCL") << ebusy << QStringList{"busy\t" + port};

    QTest::newRow("busy by ModemManager, port not marked")
        << busy({{812, "ModemManager"}}, kWithModemManager)
        << QStringList{"busy\t" + port + "\tholder=812/ModemManager", "modemmanager\t" + port};
    PortFacts marked = busy({}, kWithModemManager);
    // This data sets ID_MM_DEVICE_IGNORE to 1, so the running ModemManager is not blamed and only
    // the busy line is left.
    marked.udevData = taggedUdev;
    QTest::newRow("ModemManager, port marked to be ignored") << marked << QStringList{"busy\t" + port};
    PortFacts notIgnored = reader();
    notIgnored.processes = kWithModemManager;
    // The value decides, not the presence of the key: 0 counts as not marked. The warning also
    // comes when the port opens without trouble.
    notIgnored.udevData = "E:ID_MM_DEVICE_IGNORE=0\n";
    QTest::newRow("ModemManager, mark says 0") << notIgnored << QStringList{"modemmanager\t" + port};

    PortFacts vanished = reader();
    // A vanished port has no device path any more, so its line names the reader by ID and product
    // alone.
    vanished.port.clear();
    vanished.vanished = true;
    vanished.processes = kWithBrltty;
    QTest::newRow("vanished while brltty runs") << vanished << QStringList{"brltty\tid=1209:0001\tproduct=Reader"};
    // The row above stored its own copy of the facts, so the variable can be changed for the next
    // one.
    vanished.processes = kDesktop;
    QTest::newRow("vanished without brltty") << vanished << QStringList{};
}

void TestDiagnosis::diagnosesPort()
{
    QFETCH(PortFacts, facts);
    QFETCH(QStringList, lines);

    QStringList diagnosed;
    for (const std::string &line : ovusb::diagnosePort(facts))
        diagnosed << QString::fromStdString(line);
    QCOMPARE(diagnosed, lines);
}

void TestDiagnosis::readsUdevData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("uaccess");
    QTest::addColumn<QByteArray>("ignore");

    QTest::newRow("empty") << QByteArray() << false << QByteArray();
    QTest::newRow("tags and properties")
        << QByteArray("I:1234\nG:seat\nG:uaccess\nE:ID_MM_DEVICE_IGNORE=1\n") << true << QByteArray("1");
    // Both longer names merely begin with the wanted ones and must not match. The real property
    // comes last without a line end, and its 0 must still be found.
    QTest::newRow("longer key, no line end")
        << QByteArray("G:uaccessx\nE:ID_MM_DEVICE_IGNORE_X=1\nE:ID_MM_DEVICE_IGNORE=0") << false << QByteArray("0");
}

void TestDiagnosis::readsUdevData()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, uaccess);
    QFETCH(QByteArray, ignore);

    QCOMPARE(ovusb::udevHasTag(data.toStdString(), "uaccess"), uaccess);
    // A missing property comes back as an empty string, which the first row expects.
    QCOMPARE(QByteArray::fromStdString(ovusb::udevProperty(data.toStdString(), "ID_MM_DEVICE_IGNORE")), ignore);
}

QTEST_GUILESS_MAIN(TestDiagnosis)
#include "tst_diagnosis.moc"
