// Our OVUSB.dll without a device: the announcements a test names its COM
// ports in, the IDs and serial numbers Windows gives USB serial ports, and the
// entry points' contract (counts, capacity, null and made-up handles).
#include "bridgeabi.h"
#include "comlisting.h"

#include <QScopeGuard>
#include <QTest>

#include <cstring>

namespace {

struct Announced {
    QString name;
    uint16_t vid;
    uint16_t pid;
    QByteArray serial;
};

} // namespace

Q_DECLARE_METATYPE(QList<Announced>)

class TestWindowsBridge : public QObject
{
    Q_OBJECT

private slots:
    void announcedPorts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<Announced>>("expected");
        QTest::newRow("one") << QByteArray("COM9=1209:0001:OV000123")
                             << QList<Announced>{{"COM9", 0x1209, 0x0001, "OV000123"}};
        QTest::newRow("two, any case, spaces")
            << QByteArray("com12=1a86:7523:AB ; COM3=1209:0001:X")
            << QList<Announced>{{"COM12", 0x1a86, 0x7523, "AB"}, {"COM3", 0x1209, 0x0001, "X"}};
        QTest::newRow("serial cut to 21 bytes")
            << QByteArray("COM255=1209:0001:ABCDEFGHIJKLMNOPQRSTUVWXYZ")
            << QList<Announced>{{"COM255", 0x1209, 0x0001, "ABCDEFGHIJKLMNOPQRSTU"}};
        // A name that is no COM port would open some other device.
        QTest::newRow("not COM ports")
            << QByteArray("COM0=1209:0001:A;COM256=1209:0001:B;LPT1=1209:0001:C;CON=1209:0001:D;"
                          "COM09=1209:0001:E;..\\COM9=1209:0001:F;COM9x=1209:0001:G")
            << QList<Announced>{};
        QTest::newRow("malformed")
            << QByteArray("COM9;COM9=1209:0001:;COM9=zzzz:0001:A;COM9=12345:0001:B;=1209:0001:C;COM9=1209:A")
            << QList<Announced>{};
        QTest::newRow("empty") << QByteArray() << QList<Announced>{};
    }
    void announcedPorts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<Announced>, expected);
        const std::vector<ovusb::ListedDevice> ports = ovusb::parseAnnouncedPorts(text.toStdString());
        QCOMPARE(ports.size(), std::size_t(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(QString::fromStdString(ports[i].devicePath), expected[i].name);
            QCOMPARE(ports[i].vid, expected[i].vid);
            QCOMPARE(ports[i].pid, expected[i].pid);
            QCOMPARE(QByteArray::fromStdString(ports[i].serial), expected[i].serial);
            QVERIFY(!ports[i].usbPort);
        }
    }

    void instanceIds_data()
    {
        QTest::addColumn<QByteArray>("instanceId");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<uint>("vid");
        QTest::addColumn<uint>("pid");
        QTest::addColumn<QByteArray>("serial");
        QTest::newRow("USB with a serial number") << QByteArray("USB\\VID_1209&PID_0001\\OV000123") << true << 0x1209u
                                                  << 0x0001u << QByteArray("OV000123");
        // Windows makes one up for a device without a serial number: "5&...".
        QTest::newRow("made-up instance") << QByteArray("USB\\VID_1A86&PID_7523\\5&2E7D1A3&0&2") << true << 0x1a86u
                                          << 0x7523u << QByteArray();
        QTest::newRow("lower case") << QByteArray("usb\\vid_1a86&pid_7523\\abc") << true << 0x1a86u << 0x7523u
                                    << QByteArray("abc");
        QTest::newRow("composite interface") << QByteArray("USB\\VID_2341&PID_0043&MI_00\\6&1234ABCD&0&0000") << true
                                             << 0x2341u << 0x0043u << QByteArray();
        QTest::newRow("FTDI's bus") << QByteArray("FTDIBUS\\VID_0403+PID_6001+A12345BA\\0000") << true << 0x0403u
                                    << 0x6001u << QByteArray("A12345BA");
        QTest::newRow("serial cut to 21 bytes")
            << QByteArray("USB\\VID_1209&PID_0001\\0123456789ABCDEFGHIJKLMN") << true << 0x1209u << 0x0001u
            << QByteArray("0123456789ABCDEFGHIJK");
        QTest::newRow("built-in port") << QByteArray("ACPI\\PNP0501\\0") << false << 0u << 0u << QByteArray();
        QTest::newRow("short ID") << QByteArray("USB\\VID_12&PID_0001\\X") << false << 0u << 0u << QByteArray();
        QTest::newRow("cut off") << QByteArray("USB\\VID_1209&PID_00") << false << 0u << 0u << QByteArray();
    }
    void instanceIds()
    {
        QFETCH(QByteArray, instanceId);
        QFETCH(bool, usb);
        const auto ids = ovusb::parseInstanceId(instanceId.toStdString());
        QCOMPARE(ids.has_value(), usb);
        if (!usb)
            return;
        QTEST(uint(ids->vid), "vid");
        QTEST(uint(ids->pid), "pid");
        QTEST(QByteArray::fromStdString(ids->serial), "serial");
    }

    // The listing as the tool makes it: the count with a null list, then a
    // list of that capacity. An announcement outlives its port (a Wine
    // mapping removed, an adapter pulled out): a COM port that the system
    // does not have is not listed. (tests/windows/wine-e2e.sh lists one that
    // it has.)
    void announcedPortsThatAreNotThereAreNotListed()
    {
        qunsetenv(ovusb::kAnnounceVariable);
        uint32_t before = 0;
        QCOMPARE(VX_GetListDevices(VX_FLAGS_DEFAULT, nullptr, &before), 0);
        qputenv(ovusb::kAnnounceVariable, "COM203=1209:0003:GONE;COM204=1209:0004:GONE2");
        const auto unset = qScopeGuard([] { qunsetenv(ovusb::kAnnounceVariable); });
        uint32_t count = 0;
        QCOMPARE(VX_GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count), 0);
        QCOMPARE(count, before);
        std::vector<BridgeDeviceEntry> entries(count + 1);
        uint32_t filled = uint32_t(entries.size());
        QCOMPARE(VX_GetListDevices(VX_FLAGS_DEFAULT, entries.data(), &filled), 0);
        QCOMPARE(filled, count);
        for (uint32_t i = 0; i < filled; ++i)
            QVERIFY(QByteArray(entries[i].serial) != "GONE" && QByteArray(entries[i].serial) != "GONE2");
        // A capacity of none fills none; a null count is refused.
        uint32_t none = 0;
        QCOMPARE(VX_GetListDevices(VX_FLAGS_DEFAULT, entries.data(), &none), 0);
        QCOMPARE(none, 0u);
        QVERIFY(VX_GetListDevices(VX_FLAGS_DEFAULT, entries.data(), nullptr) != 0);
        VX_HANDLE handle = nullptr;
        QVERIFY(VX_OpenDevice(VX_FLAGS_DEFAULT, "GONE", &handle) != 0);
        QVERIFY(handle == nullptr);
    }

    // A port that is announced but not there is not opened, and leaves no handle.
    void missingPortIsNotOpened()
    {
        qputenv(ovusb::kAnnounceVariable, "COM203=1209:0001:OVMISSING");
        VX_HANDLE handle = reinterpret_cast<VX_HANDLE>(1);
        QVERIFY(VX_OpenDevice(VX_FLAGS_DEFAULT, "OVMISSING", &handle) != 0);
        handle = nullptr;
        QVERIFY(VX_OpenDevice(VX_FLAGS_DEFAULT, "NOT-LISTED", &handle) != 0);
        QVERIFY(handle == nullptr);
        qunsetenv(ovusb::kAnnounceVariable);
    }

    void nullAndMadeUpHandlesDeliverNothing_data()
    {
        QTest::addColumn<quintptr>("handle");
        QTest::newRow("null") << quintptr(0);
        QTest::newRow("never given") << quintptr(0x7777);
    }
    void nullAndMadeUpHandlesDeliverNothing()
    {
        QFETCH(quintptr, handle);
        VX_HANDLE h = reinterpret_cast<VX_HANDLE>(handle);
        unsigned char buffer[8] = {};
        uint32_t got = 99;
        QVERIFY(VX_Read(h, buffer, sizeof buffer, &got) != 0);
        QCOMPARE(got, 0u);
        got = 99;
        QVERIFY(VX_ReadNotTimeOut(h, buffer, sizeof buffer, &got) != 0);
        QCOMPARE(got, 0u);
        got = 99;
        QVERIFY(VX_Write(h, "NUMBER=?;", 9, &got) != 0);
        QCOMPARE(got, 0u);
        QVERIFY(VX_Purge(h, 0) != 0);
        QVERIFY(VX_SetTimeouts(h, 100, 100) != 0);
        VX_HANDLE closing = h;
        QVERIFY(VX_CloseDevice(&closing) != 0);
        QVERIFY(closing == nullptr);
    }

    void diagnosticsBufferContract()
    {
        uint32_t length = 99;
        QCOMPARE(VX_GetDiagnostics(nullptr, 0, &length), 0);
        std::vector<char> text(length + 1, 'x');
        uint32_t again = 0;
        QCOMPARE(VX_GetDiagnostics(text.data(), uint32_t(text.size()), &again), 0);
        QCOMPARE(again, length);
        QCOMPARE(std::strlen(text.data()), std::size_t(length));
        if (length > 0) {
            char small[1] = {'x'};
            QVERIFY(VX_GetDiagnostics(small, 1, &again) != 0);
            QCOMPARE(small[0], '\0');
        }
    }
};

QTEST_GUILESS_MAIN(TestWindowsBridge)
#include "tst_windowsbridge.moc"
