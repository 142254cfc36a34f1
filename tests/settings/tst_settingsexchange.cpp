// The settings exchange on plain values, as reader-cli drives it: each step
// says whether the reader confirmed it, and the values follow the reader.
#include "reader/readerlink.h"
#include "reader/readersettings.h"
#include "recordinglog.h"
#include "scriptedbridge.h"
#include "settings/settingsvalues.h"

#include <QTest>

// Runs the settings steps against a scripted bridge, so each outcome follows from the replies a
// test queues beforehand. Every test builds its own Fixture, queues replies, calls the step and
// then checks the result, the values or the bytes the bridge recorded. The three write steps share
// one table-driven test whose rows carry the step itself as a function pointer.
class tst_SettingsExchange : public QObject
{
    Q_OBJECT

private slots:
    void writeSteps_data();
    void writeSteps();
    void readIntoValues();
    void saveNeedsAReply();
};

namespace {

struct Fixture
{
    // Sets the handle and both flags by hand, so the steps find an open, ready link without any
    // connection sequence having run.
    Fixture()
    {
        link.bridge = bridge.table();
        link.DeviceHandle = ScriptedBridge::Handle();
        link.LinkFlags = LinkOpen | LinkReady;
    }
    ScriptedBridge bridge;
    ReaderLink link;
    RecordingLog log;
};

using WriteStep = SettingStep (*)(ReaderLink &, SettingsStore &, LogSink &);

} // namespace

// Needed for a table column of this pointer type, and has to stand at global scope because the
// macro specialises a Qt template.
Q_DECLARE_METATYPE(WriteStep)

void tst_SettingsExchange::writeSteps_data()
{
    QTest::addColumn<WriteStep>("step");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("modeAfter");
    QTest::addColumn<QString>("addressAfter");

    // Typed constants, because streaming a bare function name into a row would deduce a function
    // type instead of the column's WriteStep.
    const WriteStep mode = WriteDeviceMode;
    const WriteStep address = WriteModbusAddr;
    const WriteStep speed = WriteModbusSpeed;
    QTest::newRow("mode echoed") << mode << QByteArray("DEVICE_MODE=1;") << QByteArray("DEVICE_MODE=1;")
                                 << true << 1 << "3C";
    QTest::newRow("mode refused: values take the reader's")
        << mode << QByteArray("DEVICE_MODE=0;") << QByteArray("DEVICE_MODE=1;") << false << 0 << "3C";
    QTest::newRow("mode: no reply") << mode << QByteArray() << QByteArray("DEVICE_MODE=1;") << false << 1
                                    << "3C";
    QTest::newRow("address echoed") << address << QByteArray("MODBUS_ADDR=3C;")
                                    << QByteArray("MODBUS_ADDR=3C;") << true << 1 << "3C";
    // 3C and 3c are the same number, yet the step compares text: the result is unconfirmed and the
    // values end up with the reader's "3c".
    QTest::newRow("address echoed in another case is not confirmed")
        << address << QByteArray("MODBUS_ADDR=3c;") << QByteArray("MODBUS_ADDR=3C;") << false << 1 << "3c";
    QTest::newRow("speed echoed") << speed << QByteArray("MODBUS_SPEED=57600;")
                                  << QByteArray("MODBUS_SPEED=57600;") << true << 1 << "3C";
    QTest::newRow("speed refused") << speed << QByteArray("MODBUS_SPEED=9600;")
                                   << QByteArray("MODBUS_SPEED=57600;") << false << 1 << "3C";
}

void tst_SettingsExchange::writeSteps()
{
    QFETCH(WriteStep, step);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, sent);
    QFETCH(bool, confirmed);
    QFETCH(int, modeAfter);
    QFETCH(QString, addressAfter);

    Fixture f;
    f.bridge.queuedReplies = {reply};
    SettingsValues values;
    // These are the values asked for; the refusing rows answer with others (0, 3c, 9600), so an
    // overwritten value shows.
    values.mode = 1;
    values.address = QStringLiteral("3C");
    values.speed = QStringLiteral("57600");

    // Only Ok counts as confirmed, so a refusal and a missing reply look alike here;
    // saveNeedsAReply tells them apart.
    QCOMPARE(step(f.link, values, f.log) == SettingStep::Ok, confirmed);
    QCOMPARE(f.bridge.writes, QByteArrayList{sent});
    QCOMPARE(values.mode, modeAfter);
    QCOMPARE(values.address, addressAfter);
    // The values keep the speed asked for: the caller reports the refusal.
    QCOMPARE(values.speed, QStringLiteral("57600"));
    // An unconfirmed step logs one line, whether the reply was different or empty.
    QCOMPARE(f.log.lines.size(), confirmed ? 2 : 1);
}

void tst_SettingsExchange::readIntoValues()
{
    Fixture f;
    f.bridge.queuedReplies = {"DEVICE_MODE=1;", "MODBUS_ADDR=2B;", "MODBUS_SPEED=38400;"};
    SettingsValues values;

    ReadReaderSettings(f.link, values, f.log);

    QCOMPARE(values.mode, 1);
    QCOMPARE(values.address, QStringLiteral("2B"));
    // Any speed the reader holds is shown, not only those a list offers.
    QCOMPARE(values.speed, QStringLiteral("38400"));
}

void tst_SettingsExchange::saveNeedsAReply()
{
    // One fixture serves all three saves: assigning queuedReplies replaces the queue, while writes
    // keeps growing, hence three equal entries at the end.
    Fixture f;
    f.bridge.queuedReplies = {""};
    QCOMPARE(SaveReaderConfig(f.link, f.log), SettingStep::NoReply);
    f.bridge.queuedReplies = {"SAVECONFIG=1;"};
    QCOMPARE(SaveReaderConfig(f.link, f.log), SettingStep::Ok);
    f.bridge.queuedReplies = {"ERROR=SAVECONFIG;"};
    QCOMPARE(SaveReaderConfig(f.link, f.log), SettingStep::Refused);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(f.bridge.writes, (QByteArrayList{"SAVECONFIG=1;", "SAVECONFIG=1;", "SAVECONFIG=1;"}));
}

QTEST_GUILESS_MAIN(tst_SettingsExchange)
#include "tst_settingsexchange.moc"
