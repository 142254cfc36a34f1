/*
 * Runs WriteReaderSettings and ReadReaderSettings against a scripted bridge and checks the
 * commands sent, the log lines and what the mode, address and speed widgets show afterwards. Qt
 * Test calls init() and cleanup() around every data row, so each row starts with a ready link,
 * fresh widgets and an empty log. A typical test fills the widgets, queues the bridge's replies,
 * calls one routine and compares the bridge's writes, the log and the tab's state. Replies must be
 * queued before the call, because the routine makes its exchanges within it. A last test checks
 * the station address rules without using the bridge.
 */
#include "cards/conversionerror.h"
#include "reader/readerlink.h"
#include "reader/readersettings.h"
#include "recordinglog.h"
#include "scriptedbridge.h"
#include "settings/settingrules.h"
#include "window/settingscontrols.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// The position in the box is the value on the wire: this item is index 0 and goes out as
// DEVICE_MODE=0, the next is index 1 and goes out as DEVICE_MODE=1.
const QString ModeAll = QStringLiteral("Выдавать все карты");
const QString ModeListed = QStringLiteral("Выдавать только из списка");
// Shown in place of a value while no reader has supplied one. It replaces only the text; the boxes
// keep their selected index underneath.
const QString Blanked = QStringLiteral("-----");

// What the Settings tab shows: selected indexes and shown texts.
struct TabState
{
    // Index and text are kept apart because the boxes are editable: index 1 can be selected while
    // the box shows dashes or another number, and the routines treat the two differently.
    int modeIndex = 0;
    QString modeText;
    QString address;
    int speedIndex = 1;
    QString speedText;

    // QCOMPARE needs an equality operator; the defaulted one compares all five members, so a wrong
    // text fails a row even when the index is right.
    friend bool operator==(const TabState &, const TabState &) = default;
};

// QCOMPARE finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TabState. Without it a failed comparison could not print the two states. The returned buffer is
// allocated by QTest::toString and released by Qt Test.
char *toString(const TabState &s)
{
    return QTest::toString(QStringLiteral("mode %1 \"%2\", address \"%3\", speed %4 \"%5\"")
                               .arg(s.modeIndex)
                               .arg(s.modeText, s.address)
                               .arg(s.speedIndex)
                               .arg(s.speedText));
}

} // namespace

// Lets TabState be a column type for addColumn and QFETCH. The macro specialises a Qt template, so
// it stands outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(TabState)

class tst_ReaderSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a test with its table by name: the slot with the _data suffix runs first and
    // the test then runs once per row. Renaming one of a pair means renaming the other.
    void writeCommandTexts_data();
    void writeCommandTexts();
    void writeReplies_data();
    void writeReplies();
    void readReplies_data();
    void readReplies();
    void conversionErrorEndsTheRoutine_data();
    void conversionErrorEndsTheRoutine();
    void badReplyIsARedLine_data();
    void badReplyIsARedLine();
    void writeNeedsReadyLink_data();
    void writeNeedsReadyLink();
    void saveSendsWhatWasShown_data();
    void saveSendsWhatWasShown();
    void reportedItemGoesWithTheReader();
    void stationAddress_data();
    void stationAddress();

private:
    void setTab(const TabState &state);
    TabState tab() const;
    SettingsControls &controls() { return *m_controls; }

    // Declared in order of dependence: the link uses the bridge's table and the controls use the
    // three widgets. Members are destroyed in reverse order, so users go before what they point
    // to.
    std::unique_ptr<ScriptedBridge> m_bridge;
    std::unique_ptr<ReaderLink> m_link;
    std::unique_ptr<RecordingLog> m_log;
    std::unique_ptr<QComboBox> m_mode;
    std::unique_ptr<QLineEdit> m_address;
    std::unique_ptr<QComboBox> m_speed;
    std::unique_ptr<SettingsControls> m_controls;
};

void tst_ReaderSettings::init()
{
    // The bridge comes first because the link takes its function table and its handle from it.
    m_bridge = std::make_unique<ScriptedBridge>();
    m_link = std::make_unique<ReaderLink>();
    m_link->bridge = m_bridge->table();
    m_link->DeviceHandle = ScriptedBridge::Handle();
    // Both flags are needed for a write to do anything; writeNeedsReadyLink() shows that LinkOpen
    // alone sends nothing and logs nothing.
    m_link->LinkFlags = LinkOpen | LinkReady;
    m_log = std::make_unique<RecordingLog>();

    // The controls as the window lays them out.
    m_mode = std::make_unique<QComboBox>();
    // Only an editable box can show text that differs from its selected item, which setTab()
    // relies on for the dashes.
    m_mode->setEditable(true);
    // Adding items to an empty box selects the first, so the mode starts at index 0 without a
    // further call.
    m_mode->addItems({ModeAll, ModeListed});
    m_address = std::make_unique<QLineEdit>(QStringLiteral("F0"));
    m_speed = std::make_unique<QComboBox>();
    m_speed->setEditable(true);
    // The speeds a reader can have include 38400, but the box has no item for it. That gap is what
    // the rows with 38400 exercise.
    m_speed->addItems({"9600", "19200", "57600", "115200"});
    m_speed->setCurrentIndex(1);
    // The controls get plain pointers while the fixture keeps ownership, so the widgets must
    // outlive them.
    m_controls = std::make_unique<SettingsControls>(m_mode.get(), m_address.get(), m_speed.get());
}

// Releases in the reverse order of init(), so neither the controls nor the link is left pointing
// at something already destroyed.
void tst_ReaderSettings::cleanup()
{
    m_controls.reset();
    m_speed.reset();
    m_address.reset();
    m_mode.reset();
    m_log.reset();
    m_link.reset();
    m_bridge.reset();
}

// The index is set before the text in both boxes, since selecting an item also writes that item's
// text into the edit field. The other way round, a state such as index 0 with dashes would end up
// showing the item's own text.
void tst_ReaderSettings::setTab(const TabState &state)
{
    m_mode->setCurrentIndex(state.modeIndex);
    m_mode->setEditText(state.modeText);
    m_address->setText(state.address);
    m_speed->setCurrentIndex(state.speedIndex);
    m_speed->setEditText(state.speedText);
}

// For an editable box currentText() is what the edit field holds, not the selected item's text, so
// dashes or typed text are reported as the user would see them.
TabState tst_ReaderSettings::tab() const
{
    return TabState{m_mode->currentIndex(), m_mode->currentText(), m_address->text(),
                    m_speed->currentIndex(), m_speed->currentText()};
}

// The expected lists fix the order of the commands as well as their texts: mode, address, speed,
// then the save.
void tst_ReaderSettings::writeCommandTexts_data()
{
    QTest::addColumn<int>("modeIndex");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("speedIndex");
    QTest::addColumn<QByteArrayList>("sent");

    QTest::newRow("start values") << 0 << "F0" << 1
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"};
    // A one-character address is sent as it is, without a leading zero. Speed index 3 goes out as
    // the number 115200, whereas the mode goes out as its index.
    QTest::newRow("one character address, second mode") << 1 << "7" << 3
        << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=7;", "MODBUS_SPEED=115200;", "SAVECONFIG=1;"};
    // Neither an empty address nor a mode index of -1 stops the write; both are sent on. A missing
    // speed is different, see conversionErrorEndsTheRoutine_data().
    QTest::newRow("empty address, no mode selected") << -1 << "" << 0
        << QByteArrayList{"DEVICE_MODE=-1;", "MODBUS_ADDR=;", "MODBUS_SPEED=9600;", "SAVECONFIG=1;"};
    QTest::newRow("address cut to two characters") << 0 << "1A3" << 2
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=1A;", "MODBUS_SPEED=57600;", "SAVECONFIG=1;"};
    // Two of the three characters remain, and Ж is the single byte 0xC6 in Windows-1251. The
    // literal is split after \xC6 because a hexadecimal escape takes in every hex digit that
    // follows, so the 1 would become part of it.
    QTest::newRow("address in Windows-1251") << 0 << "Ж1Я" << 1
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=\xC6" "1;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"};
}

void tst_ReaderSettings::writeCommandTexts()
{
    QFETCH(int, modeIndex);
    QFETCH(QString, address);
    QFETCH(int, speedIndex);
    QFETCH(QByteArrayList, sent);

    // Only indexes are set here, so the boxes show the texts of the selected items, or nothing for
    // -1.
    m_mode->setCurrentIndex(modeIndex);
    m_address->setText(address);
    m_speed->setCurrentIndex(speedIndex);

    WriteReaderSettings(*m_link, controls(), *m_log);

    QCOMPARE(m_bridge->writes, sent);
    // There is one read for each command sent, so no exchange is left without waiting for its
    // answer.
    QCOMPARE(m_bridge->callsStartingWith(QStringLiteral("ReadNotTimeOut")).size(), sent.size());
}

// The rows show how a reply is judged. An "Ok" line appears when the reply equals what the tab
// shows; otherwise the line is missing, and for mode and address the tab takes over the reader's
// value.
void tst_ReaderSettings::writeReplies_data()
{
    QTest::addColumn<TabState>("before");
    QTest::addColumn<QByteArrayList>("replies"); // one per exchange, empty: none came
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<TabState>("after");

    const TabState start{0, ModeAll, "F0", 1, "19200"};
    const QByteArrayList echo{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"};
    const QStringList allOk{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok",
                            "Запись ModBusSpeed", "ModBusSpeed Ok", "Запись SaveConfig", "SaveConfig Ok"};

    QTest::newRow("reader echoes every value") << start << echo << allOk << start;

    // The reply 1A is compared with the full text 1A3 in the field, not with the two characters
    // sent, so there is no "ModBusAddr Ok". The field then changes to 1A, and a second save would
    // match.
    QTest::newRow("address cut for sending is never confirmed")
        << TabState{0, ModeAll, "1A3", 1, "19200"}
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=1A;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "Запись ModBusSpeed",
                       "ModBusSpeed Ok", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{0, ModeAll, "1A", 1, "19200"};

    // The same number in another case counts as a difference: f0 is not F0, so the "Ok" line is
    // missing and the field takes the reader's spelling.
    QTest::newRow("address compared with its case")
        << start << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=f0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "Запись ModBusSpeed",
                       "ModBusSpeed Ok", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{0, ModeAll, "f0", 1, "19200"};

    // The reply 1 differs from the selected index 0, so there is no "DevMode Ok" and the box moves
    // to the reader's mode.
    QTest::newRow("reader holds another mode")
        << start << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed",
                       "ModBusSpeed Ok", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{1, ModeListed, "F0", 1, "19200"};

    // Speed is the exception to taking over the reader's value: 9600 against 19200 only costs the
    // "Ok" line, and the box keeps the operator's choice.
    QTest::newRow("speed differs: box unchanged")
        << start << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=9600;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok",
                       "Запись ModBusSpeed", "Запись SaveConfig", "SaveConfig Ok"}
        << start;

    // Index 1 is the item 19200 and the reply is 19200 too, but the box shows 9600. The comparison
    // uses the shown text, so the speed is not confirmed.
    QTest::newRow("speed compared with the shown text")
        << TabState{0, ModeAll, "F0", 1, "9600"} << echo
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok",
                       "Запись ModBusSpeed", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{0, ModeAll, "F0", 1, "9600"};

    // The value in the save's reply is not looked at: SAVECONFIG=0 still gives "SaveConfig Ok".
    // Only an ERROR reply counts as a refusal.
    QTest::newRow("save answered with anything but a refusal")
        << start << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=0;"}
        << allOk << start;

    // The speed shown is dashes and yet no conversion fails, because the number sent comes from
    // the selected item (index 2) and the shown text is used only to judge a reply. Silence leaves
    // the tab as it was and does not stop the later commands.
    QTest::newRow("no reply at all")
        << TabState{1, Blanked, Blanked, 2, Blanked} << QByteArrayList{"", "", "", ""}
        << QStringList{"Запись DevMode", "Запись ModBusAddr", "Запись ModBusSpeed", "Запись SaveConfig"}
        << TabState{1, Blanked, Blanked, 2, Blanked};
}

void tst_ReaderSettings::writeReplies()
{
    QFETCH(TabState, before);
    QFETCH(QByteArrayList, replies);
    QFETCH(QStringList, log);
    QFETCH(TabState, after);

    setTab(before);
    m_bridge->queuedReplies = replies;

    WriteReaderSettings(*m_link, controls(), *m_log);

    QCOMPARE(m_log->lines, log);
    // A differing or missing reply is reported only by the absent "Ok" line; red is kept for
    // refusals and for values that cannot be right.
    QVERIFY(!m_log->colours.contains(LogColour::Red));
    // All four commands go out in every row, so neither a mismatch nor silence cuts the write
    // short.
    QCOMPARE(m_bridge->writes.size(), 4);
    QCOMPARE(tab(), after);
}

void tst_ReaderSettings::readReplies_data()
{
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<TabState>("after");

    const QStringList allOk{"Чтение DevMode", "DevMode Ok", "Чтение ModBusAddr", "ModBusAddr Ok",
                            "Чтение ModBusSpeed", "ModBusSpeed Ok"};

    QTest::newRow("reader's values")
        << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=2B;", "MODBUS_SPEED=115200;"} << allOk
        << TabState{1, ModeListed, "2B", 3, "115200"};
    // Indexes 0 and 1 are selected already and only the dashes are wrong, so the read must renew
    // the text even where the selection stays the same.
    QTest::newRow("already selected items are shown again")
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;"} << allOk
        << TabState{0, ModeAll, "F0", 1, "19200"};
    // A speed of the reader's that none of the box's items is: an item of
    // its own, selected, and a black line.
    QTest::newRow("speed matching no item gets an item of its own")
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=38400;"}
        << allOk + QStringList{"ModBusSpeed: скорость 38400 не из обычных пунктов списка; она показана, пока подключён этот считыватель"}
        << TabState{0, ModeAll, "F0", 4, "38400"};
    // Numbers may have leading blanks and may be hexadecimal with a $ sign: $E100 is 14 * 4096 +
    // 256 = 57600, which is item 2. A trailing blank is refused, as the row "write: mode reply not
    // a number" shows.
    QTest::newRow("speed in hexadecimal and with blanks")
        << QByteArrayList{"DEVICE_MODE= 1;", "MODBUS_ADDR=2B;", "MODBUS_SPEED=$E100;"} << allOk
        << TabState{1, ModeListed, "2B", 2, "57600"};
    // A value that was not answered keeps its dashes and its old index, so the operator can see
    // that nothing was read.
    QTest::newRow("no reply at all") << QByteArrayList{"", "", ""}
        << QStringList{"Чтение DevMode", "Чтение ModBusAddr", "Чтение ModBusSpeed"}
        << TabState{0, Blanked, Blanked, 1, Blanked};
    // The three queries do not depend on each other: the address is taken over although the mode
    // before it and the speed after it stay silent.
    QTest::newRow("only the address answers") << QByteArrayList{"", "MODBUS_ADDR=7;", ""}
        << QStringList{"Чтение DevMode", "Чтение ModBusAddr", "ModBusAddr Ok", "Чтение ModBusSpeed"}
        << TabState{0, Blanked, "7", 1, Blanked};
}

void tst_ReaderSettings::readReplies()
{
    QFETCH(QByteArrayList, replies);
    QFETCH(QStringList, log);
    QFETCH(TabState, after);

    // The tab as the supervisor leaves it when the reader has gone away.
    setTab(TabState{0, Blanked, Blanked, 1, Blanked});
    m_bridge->queuedReplies = replies;

    ReadReaderSettings(*m_link, controls(), *m_log);

    // A read sends three queries and no save. The extra parentheses keep the commas inside the
    // braces from being taken as separators of the macro's arguments.
    QCOMPARE(m_bridge->writes,
             (QByteArrayList{"DEVICE_MODE=?;", "MODBUS_ADDR=?;", "MODBUS_SPEED=?;"}));
    QCOMPARE(m_log->lines, log);
    QVERIFY(!m_log->colours.contains(LogColour::Red));
    QCOMPARE(tab(), after);
}

// Covers the one kind of bad number that leaves the routine as an exception: the operator's own
// selection. A bad number in a reader's reply becomes a red line instead, see
// badReplyIsARedLine_data().
void tst_ReaderSettings::conversionErrorEndsTheRoutine_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("speedIndex");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QByteArrayList>("sent");

    // The operator's own choice that is no number stops the write before the
    // speed goes out, and so before the save.
    QTest::newRow("write: no speed selected")
        << true << -1 << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;"}
        << "'''' is not a valid integer value"
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed"}
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;"};
}

// Each row has one bad reply among good ones, so it shows both the red line and that the other
// values are still handled. A reply that cannot be used leaves its widget alone; a readable but
// impossible value is shown on a read.
void tst_ReaderSettings::badReplyIsARedLine_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QStringList>("log"); // red lines start with "! "
    QTest::addColumn<TabState>("after");

    // The same state the test sets before each call, so a row that expects it says that the tab
    // did not change.
    const TabState start{0, ModeAll, "F0", 1, "19200"};
    // An empty value is not taken as 0: the mode keeps its selection and the read goes on to the
    // address and the speed.
    QTest::newRow("read: empty mode")
        << false << QByteArrayList{"DEVICE_MODE=;", "MODBUS_ADDR=2B;", "MODBUS_SPEED=57600;"}
        << QStringList{"Чтение DevMode", "! DevMode: ответ считывателя не число: «»", "Чтение ModBusAddr",
                       "ModBusAddr Ok", "Чтение ModBusSpeed", "ModBusSpeed Ok"}
        << TabState{0, ModeAll, "2B", 2, "57600"};
    QTest::newRow("read: speed not a number")
        << false << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=fast;"}
        << QStringList{"Чтение DevMode", "DevMode Ok", "Чтение ModBusAddr", "ModBusAddr Ok", "Чтение ModBusSpeed",
                       "! ModBusSpeed: ответ считывателя не число: «fast»"}
        << TabState{1, ModeListed, "F0", 1, "19200"};
    // What the reader reports that no reader holds is shown as it is, with
    // a red line that says so; a save then sends it back (below).
    QTest::newRow("read: mode neither 0 nor 1")
        << false << QByteArrayList{"DEVICE_MODE=2;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;"}
        << QStringList{"Чтение DevMode", "DevMode Ok", "! DevMode: считыватель сообщил режим 2, а режимы считывателя — 0 и 1",
                       "Чтение ModBusAddr", "ModBusAddr Ok", "Чтение ModBusSpeed", "ModBusSpeed Ok"}
        << TabState{2, "Режим 2", "F0", 1, "19200"};
    // The number is not used as an index, where -1 would clear the selection. Like mode 2, it gets
    // an added item after the two usual ones, hence index 2 with the text "Режим -1".
    QTest::newRow("read: negative mode")
        << false << QByteArrayList{"DEVICE_MODE=-1;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;"}
        << QStringList{"Чтение DevMode", "DevMode Ok", "! DevMode: считыватель сообщил режим -1, а режимы считывателя — 0 и 1",
                       "Чтение ModBusAddr", "ModBusAddr Ok", "Чтение ModBusSpeed", "ModBusSpeed Ok"}
        << TabState{2, "Режим -1", "F0", 1, "19200"};
    // The reply is a valid number, so "ModBusSpeed Ok" comes first and the red line follows. 38400
    // gets an added item in the same way but only a black line, because it is among the speeds a
    // reader can have.
    QTest::newRow("read: speed no reader has")
        << false << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=12345;"}
        << QStringList{"Чтение DevMode", "DevMode Ok", "Чтение ModBusAddr", "ModBusAddr Ok", "Чтение ModBusSpeed",
                       "ModBusSpeed Ok",
                       "! ModBusSpeed: считыватель сообщил скорость 12345, а скорости считывателя — 9600, 19200, 38400, 57600, 115200"}
        << TabState{0, ModeAll, "F0", 4, "12345"};
    // For an address "Ok" means only that a reply arrived; its form is checked afterwards. The
    // empty text replaces F0 in the field.
    QTest::newRow("read: empty address")
        << false << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=;", "MODBUS_SPEED=19200;"}
        << QStringList{"Чтение DevMode", "DevMode Ok", "Чтение ModBusAddr", "ModBusAddr Ok",
                       "! ModBusAddr: считыватель сообщил адрес «», а не одну или две шестнадцатеричные цифры",
                       "Чтение ModBusSpeed", "ModBusSpeed Ok"}
        << TabState{0, ModeAll, "", 1, "19200"};
    // The address comes as Windows-1251 text: 0xA8 is "Ё".
    QTest::newRow("read: address not hexadecimal")
        << false << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=\xA8" "1;", "MODBUS_SPEED=19200;"}
        << QStringList{"Чтение DevMode", "DevMode Ok", "Чтение ModBusAddr", "ModBusAddr Ok",
                       "! ModBusAddr: считыватель сообщил адрес «Ё1», а не одну или две шестнадцатеричные цифры",
                       "Чтение ModBusSpeed", "ModBusSpeed Ok"}
        << TabState{0, ModeAll, "Ё1", 1, "19200"};
    // The cut to two characters applies to sending only. A reported address is shown in full, here
    // all three digits, so the operator sees what the reader holds.
    QTest::newRow("read: address of three digits")
        << false << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=1A3;", "MODBUS_SPEED=19200;"}
        << QStringList{"Чтение DevMode", "DevMode Ok", "Чтение ModBusAddr", "ModBusAddr Ok",
                       "! ModBusAddr: считыватель сообщил адрес «1A3», а не одну или две шестнадцатеричные цифры",
                       "Чтение ModBusSpeed", "ModBusSpeed Ok"}
        << TabState{0, ModeAll, "1A3", 1, "19200"};
    // On a write the reported 2 differs from the 0 that was sent, so the red line stands in place
    // of "DevMode Ok" rather than after it. The added item is selected as on a read.
    QTest::newRow("write: the reader holds a mode neither 0 nor 1")
        << true << QByteArrayList{"DEVICE_MODE=2;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "! DevMode: считыватель сообщил режим 2, а режимы считывателя — 0 и 1",
                       "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed", "ModBusSpeed Ok",
                       "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{2, "Режим 2", "F0", 1, "19200"};
    // As with any differing speed on a write, the box stays at 19200: no item is added for 100,
    // unlike on a read.
    QTest::newRow("write: the reader holds a speed no reader has")
        << true << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=100;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed",
                       "! ModBusSpeed: считыватель сообщил скорость 100, а скорости считывателя — 9600, 19200, 38400, 57600, 115200",
                       "Запись SaveConfig", "SaveConfig Ok"}
        << start;
    // A refusal names the setting after ERROR= in place of a value. It is logged in red and the
    // box keeps what it showed.
    QTest::newRow("read: mode refused")
        << false << QByteArrayList{"ERROR=DEVICE_MODE;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;"}
        << QStringList{"Чтение DevMode", "! DevMode: считыватель отказал (ERROR=DEVICE_MODE)", "Чтение ModBusAddr",
                       "ModBusAddr Ok", "Чтение ModBusSpeed", "ModBusSpeed Ok"}
        << start;
    QTest::newRow("read: address refused")
        << false << QByteArrayList{"DEVICE_MODE=0;", "ERROR=MODBUS_ADDR;", "MODBUS_SPEED=19200;"}
        << QStringList{"Чтение DevMode", "DevMode Ok", "Чтение ModBusAddr",
                       "! ModBusAddr: считыватель отказал (ERROR=MODBUS_ADDR)", "Чтение ModBusSpeed",
                       "ModBusSpeed Ok"}
        << start;
    // The blank after the digit makes this text no number, and the message quotes it with the
    // blank kept. The mode stays at 0 instead of moving to 1.
    QTest::newRow("write: mode reply not a number")
        << true << QByteArrayList{"DEVICE_MODE=1 ;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "! DevMode: ответ считывателя не число: «1 »", "Запись ModBusAddr",
                       "ModBusAddr Ok", "Запись ModBusSpeed", "ModBusSpeed Ok", "Запись SaveConfig",
                       "SaveConfig Ok"}
        << start;
    // A refused setting does not hold back the save, so the values the reader did accept are still
    // stored.
    QTest::newRow("write: speed refused, the save still goes")
        << true << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "ERROR=MODBUS_SPEED;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed",
                       "! ModBusSpeed: считыватель отказал (ERROR=MODBUS_SPEED)", "Запись SaveConfig",
                       "SaveConfig Ok"}
        << start;
    // The reader would lose the settings at its next start: never "SaveConfig Ok".
    QTest::newRow("write: save refused")
        << true << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "ERROR=SAVECONFIG;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed",
                       "ModBusSpeed Ok", "Запись SaveConfig", "! SaveConfig: считыватель отказал (ERROR=SAVECONFIG)"}
        << start;
    QTest::newRow("write: empty speed reply")
        << true << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed",
                       "! ModBusSpeed: ответ считывателя не число: «»", "Запись SaveConfig", "SaveConfig Ok"}
        << start;
}

void tst_ReaderSettings::badReplyIsARedLine()
{
    QFETCH(bool, write);
    QFETCH(QByteArrayList, replies);
    QFETCH(QStringList, log);
    QFETCH(TabState, after);

    setTab(TabState{0, ModeAll, "F0", 1, "19200"});
    m_bridge->queuedReplies = replies;

    // Neither routine stops: every later step still runs.
    if (write)
        WriteReaderSettings(*m_link, controls(), *m_log);
    else
        ReadReaderSettings(*m_link, controls(), *m_log);

    // Marking red lines with a prefix lets one comparison check text, colour and order together.
    QStringList shown;
    for (const RecordingLog::Line &line : m_log->entries())
        shown << (line.colour == LogColour::Red ? QStringLiteral("! ") : QString()) + line.text;
    QCOMPARE(shown, log);
    // Each row queues one reply per exchange, three for a read and four for a write, so equal
    // counts mean that no exchange was skipped or added.
    QCOMPARE(m_bridge->writes.size(), replies.size());
    QCOMPARE(tab(), after);
}

void tst_ReaderSettings::conversionErrorEndsTheRoutine()
{
    QFETCH(bool, write);
    QFETCH(int, speedIndex);
    QFETCH(QByteArrayList, replies);
    QFETCH(QString, message);
    QFETCH(QStringList, log);
    QFETCH(QByteArrayList, sent);

    // Only the speed is changed; mode and address keep the values from init(), which is why the
    // replies before the failure are confirmed.
    m_speed->setCurrentIndex(speedIndex);
    m_bridge->queuedReplies = replies;

    // Stays empty if nothing is thrown, and the comparison with the expected message then fails.
    QString caught;
    try {
        if (write)
            WriteReaderSettings(*m_link, controls(), *m_log);
        else
            ReadReaderSettings(*m_link, controls(), *m_log);
    } catch (const cards::ConversionError &error) {
        caught = error.message();
    }

    QCOMPARE(caught, message);
    // The log ends with "Запись ModBusSpeed": a step announces itself before it converts its
    // value, so the operator can see which setting failed.
    QCOMPARE(m_log->lines, log);
    QCOMPARE(m_bridge->writes, sent);
}

void tst_ReaderSettings::writeNeedsReadyLink_data()
{
    // False takes the function table away from the link, which is a different state from a link
    // whose flags are not set.
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("log");

    // An empty log is part of the expectation: without both flags the write returns before its
    // first line. With the flags set but no table, the steps announce themselves and get no
    // answer.
    QTest::newRow("no reader") << true << 0 << QStringList{};
    QTest::newRow("reader open, not yet ready") << true << int(LinkOpen) << QStringList{};
    // Cannot happen through the supervisor; with nothing to call nothing answers.
    QTest::newRow("ready but no bridge") << false << int(LinkOpen | LinkReady)
        << QStringList{"Запись DevMode", "Запись ModBusAddr", "Запись ModBusSpeed", "Запись SaveConfig"};
}

void tst_ReaderSettings::writeNeedsReadyLink()
{
    QFETCH(bool, loaded);
    QFETCH(int, flags);
    QFETCH(QStringList, log);

    if (!loaded)
        m_link->bridge = nullptr;
    // The column is an int for the sake of the data table; LinkFlags is narrower, hence the cast.
    m_link->LinkFlags = quint8(flags);
    const TabState before{1, ModeListed, "3C", 2, "57600"};
    setTab(before);
    // This is the text that mode index 1 would send. With an answer on hand, a command that did go
    // out would show up in the log as well as in the calls.
    m_bridge->replies.insert("DEVICE_MODE=1;", "DEVICE_MODE=1;");

    WriteReaderSettings(*m_link, controls(), *m_log);

    QCOMPARE(m_log->lines, log);
    // Checks every kind of call, not just writes, so the bridge is not even asked to read.
    QVERIFY(m_bridge->calls.isEmpty());
    QCOMPARE(tab(), before);
}

// Every value a save sends is what the user chose or what the reader had:
// a mode or speed that none of the boxes' items is goes back as it came.
void tst_ReaderSettings::saveSendsWhatWasShown_data()
{
    QTest::addColumn<QByteArrayList>("read");   // the reader's replies to the three queries
    // The mark for "none" is -2 because -1 is a valid index for a combo box and means that no item
    // is selected.
    QTest::addColumn<int>("chosenMode");        // the item the user then picks, -2 for none
    QTest::addColumn<int>("chosenSpeed");
    QTest::addColumn<QByteArrayList>("sent");   // what the save then sends

    // 38400 gets the added item at index 4. An untouched save must send that item's number and not
    // fall back to a usual speed.
    const QByteArrayList at38400{"DEVICE_MODE=1;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=38400;"};
    QTest::newRow("speed of no item, untouched") << at38400 << -2 << -2
        << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=38400;", "SAVECONFIG=1;"};
    QTest::newRow("speed of no item, another chosen") << at38400 << -2 << 1
        << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"};
    QTest::newRow("speed no reader has, untouched")
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=12345;"} << -2 << -2
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=12345;", "SAVECONFIG=1;"};
    // The added item sits at index 2 but stands for mode 5. Sending the index, as is right for the
    // two usual items, would change the reader's mode to 2.
    const QByteArrayList mode5{"DEVICE_MODE=5;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=9600;"};
    QTest::newRow("mode of no item, untouched") << mode5 << -2 << -2
        << QByteArrayList{"DEVICE_MODE=5;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=9600;", "SAVECONFIG=1;"};
    QTest::newRow("mode of no item, another chosen") << mode5 << 0 << -2
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=9600;", "SAVECONFIG=1;"};
    QTest::newRow("usual values") << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=115200;"}
        << -2 << -2 << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=115200;", "SAVECONFIG=1;"};
}

void tst_ReaderSettings::saveSendsWhatWasShown()
{
    QFETCH(QByteArrayList, read);
    QFETCH(int, chosenMode);
    QFETCH(int, chosenSpeed);
    QFETCH(QByteArrayList, sent);

    m_bridge->queuedReplies = read;
    ReadReaderSettings(*m_link, controls(), *m_log);
    if (chosenMode != -2)
        m_mode->setCurrentIndex(chosenMode);
    if (chosenSpeed != -2)
        m_speed->setCurrentIndex(chosenSpeed);
    // The read has recorded its three queries; without clearing them the list would not match the
    // save's commands alone.
    m_bridge->writes.clear();
    // Drops any reply left from the read, so that the save cannot take it for an answer of its
    // own.
    m_bridge->queuedReplies = {};

    WriteReaderSettings(*m_link, controls(), *m_log);

    QCOMPARE(m_bridge->writes, sent);
}

// The item of a reported value is there while that reader is: the next
// reader's read and the blanking at a disconnect take it away, and the box
// selects what it had selected before.
void tst_ReaderSettings::reportedItemGoesWithTheReader()
{
    // Both values lie outside the usual items, so each box grows by one: the speeds from 4 to 5,
    // the modes from 2 to 3.
    m_bridge->queuedReplies = {"DEVICE_MODE=2;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=38400;"};
    ReadReaderSettings(*m_link, controls(), *m_log);
    QCOMPARE(m_speed->count(), 5);
    QCOMPARE(m_mode->count(), 3);

    // Usual values from the next read must remove both added items, not merely select other ones.
    // Index 0 in each box then becomes the selection to return to.
    m_bridge->queuedReplies = {"DEVICE_MODE=0;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=9600;"};
    ReadReaderSettings(*m_link, controls(), *m_log);
    QCOMPARE(tab(), (TabState{0, ModeAll, "0A", 0, "9600"}));
    QCOMPARE(m_speed->count(), 4);
    QCOMPARE(m_mode->count(), 2);

    // 57601 is one away from a usual speed and still gets an item of its own: speeds are matched
    // exactly, not to the nearest item.
    m_bridge->queuedReplies = {"DEVICE_MODE=7;", "MODBUS_ADDR=0A;", "MODBUS_SPEED=57601;"};
    ReadReaderSettings(*m_link, controls(), *m_log);
    QCOMPARE(tab(), (TabState{2, "Режим 7", "0A", 4, "57601"}));
    controls().ForgetReportedValues();
    QCOMPARE(m_speed->count(), 4);
    QCOMPARE(m_mode->count(), 2);
    // Index 0 was selected before the last read added its items at 4 and 2, so both boxes return
    // to it.
    QCOMPARE(m_speed->currentIndex(), 0);
    QCOMPARE(m_mode->currentIndex(), 0);
}

// An address text as the reader gets it (its first two characters) is a
// station's address from 01 to F7; anything else is asked about first.
void tst_ReaderSettings::stationAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("question"); // a part of it, empty: none asked

    // The kinds are held as int, so the table and QCOMPARE need no metatype or printing support
    // for the enum.
    const int station = int(StationAddress::Station);
    const int notHex = int(StationAddress::NotHex);
    const int broadcast = int(StationAddress::Broadcast);
    const int reserved = int(StationAddress::Reserved);
    QTest::newRow("01") << "01" << station << "";
    QTest::newRow("1") << "1" << station << "";
    // F7 is 247, the last station address; F8, which is 248, already belongs to the reserved
    // range. The two rows together fix that boundary.
    QTest::newRow("F7") << "F7" << station << "";
    QTest::newRow("f7 in lower case") << "f7" << station << "";
    QTest::newRow("1A3 cut to 1A") << "1A3" << station << "";
    QTest::newRow("00") << "00" << broadcast << "Адрес 00 — широковещательный";
    // The question repeats the address as it was typed, so "0" is not padded to "00" although both
    // are the broadcast address.
    QTest::newRow("0") << "0" << broadcast << "Адрес 0 — широковещательный";
    QTest::newRow("F8") << "F8" << reserved << "Адрес F8 зарезервирован (F8–FF).";
    QTest::newRow("ff") << "ff" << reserved << "Адрес ff зарезервирован";
    QTest::newRow("empty") << "" << notHex << "Адрес «» — не шестнадцатеричное число";
    QTest::newRow("G1") << "G1" << notHex << "Адрес «G1» — не шестнадцатеричное число";
    // The dashes of a blanked field lead to a question too. Only "--" would be sent, and the text
    // tells the operator about the cut.
    QTest::newRow("-----") << "-----" << notHex << "Из «-----» считыватель получит только «--».";
    QTest::newRow("0012 cut to 00") << "0012" << broadcast << "Из «0012» считыватель получит только «00».";
    // The cut comes before the check: F80 is judged as F8 and found reserved, just as 1A3 above
    // passes as 1A.
    QTest::newRow("F80 cut to F8") << "F80" << reserved << "Адрес F8 зарезервирован";
}

void tst_ReaderSettings::stationAddress()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(QString, question);

    QCOMPARE(int(CheckStationAddress(SentAddressText(typed))), kind);
    // Takes the text as typed, not the cut one, because the question may have to quote both.
    const QString asked = SettingsControls::AddressQuestionText(typed);
    // Every string contains the empty string, so the check below would pass for a question that
    // should not have been asked. Comparing emptiness first rules that out.
    QCOMPARE(asked.isEmpty(), question.isEmpty());
    QVERIFY2(asked.contains(question), qPrintable(asked));
    // Each question ends with the same sentence giving the valid range, whatever kind of address
    // led to it.
    if (!question.isEmpty())
        QVERIFY(asked.contains(QStringLiteral("Адрес станции Modbus — от 01 до F7. Отправить настройки с этим адресом?")));
}

// Supplies main() with the application object that the combo boxes and the line edit need. The moc
// output is included below because the class with Q_OBJECT is defined in this source file, not in
// a header.
QTEST_MAIN(tst_ReaderSettings)
#include "tst_readersettings.moc"
