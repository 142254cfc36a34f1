/*
 * Runs the reader's settings exchange against real Settings tab controls, with a scripted bridge
 * in place of the device. A test queues replies, calls WriteReaderSettings or ReadReaderSettings,
 * then compares the commands sent, the log lines and what the tab shows. A write goes mode,
 * address, speed, save, and a read asks for the first three in the same order. The bridge, link,
 * log and controls are shared members built anew for each row, so no row sees another's replies or
 * texts.
 */
#include "cards/conversionerror.h"
#include "readerlink.h"
#include "readersettings.h"
#include "recordinglog.h"
#include "scriptedbridge.h"
#include "settingscontrols.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// The order of the two modes matters: init() adds them as items 0 and 1, and the item's index is
// the number sent, so this one goes out as "DEVICE_MODE=0;".
const QString ModeAll = QStringLiteral("Выдавать все карты");
const QString ModeListed = QStringLiteral("Выдавать только из списка");
const QString Blanked = QStringLiteral("-----");

// What the Settings tab shows: selected indexes and shown texts.
struct TabState
{
    // Index and text are kept apart because an editable box can show a text that is not its
    // selected item, for example index 1 with "-----".
    int modeIndex = 0;
    QString modeText;
    QString address;
    int speedIndex = 1;
    QString speedText;

    // Compares all five members, so a QCOMPARE of two states also catches a right text over a
    // wrong index.
    friend bool operator==(const TabState &, const TabState &) = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints both states on a
// mismatch. The caller frees the returned text, as with QTest::toString.
char *toString(const TabState &s)
{
    return QTest::toString(QStringLiteral("mode %1 \"%2\", address \"%3\", speed %4 \"%5\"")
                               .arg(s.modeIndex)
                               .arg(s.modeText, s.address)
                               .arg(s.speedIndex)
                               .arg(s.speedText));
}

} // namespace

// Lets a state be stored in a test data column and fetched back. The macro has to stand outside
// any namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(TabState)

class tst_ReaderSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after every row of a data-driven test, not just
    // once per function.
    void init();
    void cleanup();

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

private:
    void setTab(const TabState &state);
    TabState tab() const;
    // Valid between init() and cleanup() only, as the object behind it is replaced for each row.
    SettingsControls &controls() { return *m_controls; }

    std::unique_ptr<ScriptedBridge> m_bridge;
    std::unique_ptr<ReaderLink> m_link;
    std::unique_ptr<RecordingLog> m_log;
    std::unique_ptr<QComboBox> m_mode;
    std::unique_ptr<QLineEdit> m_address;
    std::unique_ptr<QComboBox> m_speed;
    // Built from plain pointers to the three widgets above, so it is created after them and
    // released before them.
    std::unique_ptr<SettingsControls> m_controls;
};

void tst_ReaderSettings::init()
{
    m_bridge = std::make_unique<ScriptedBridge>();
    m_link = std::make_unique<ReaderLink>();
    m_link->bridge = m_bridge->table();
    m_link->DeviceHandle = ScriptedBridge::Handle();
    // A write needs the ready flag as well as the open one; writeNeedsReadyLink shows that
    // LinkOpen alone sends nothing.
    m_link->LinkFlags = LinkOpen | LinkReady;
    m_log = std::make_unique<RecordingLog>();

    // The controls as the window lays them out.
    m_mode = std::make_unique<QComboBox>();
    // Without this the box could not show "-----" or any other text that is not an item, and
    // setEditText in setTab() would have no effect.
    m_mode->setEditable(true);
    m_mode->addItems({ModeAll, ModeListed});
    m_address = std::make_unique<QLineEdit>(QStringLiteral("F0"));
    m_speed = std::make_unique<QComboBox>();
    m_speed->setEditable(true);
    // Rows name speeds by their place in this list: 0 is 9600, 1 is 19200, 2 is 57600 and 3 is
    // 115200.
    m_speed->addItems({"9600", "19200", "57600", "115200"});
    m_speed->setCurrentIndex(1);
    m_controls = std::make_unique<SettingsControls>(m_mode.get(), m_address.get(), m_speed.get());
}

void tst_ReaderSettings::cleanup()
{
    // Reverse order of init(): the user of the widgets goes before the widgets, and the link
    // before the bridge whose table it points to.
    m_controls.reset();
    m_speed.reset();
    m_address.reset();
    m_mode.reset();
    m_log.reset();
    m_link.reset();
    m_bridge.reset();
}

void tst_ReaderSettings::setTab(const TabState &state)
{
    // The index has to be set before the text, here and for the speed: selecting an item writes
    // that item's text into the edit field and would overwrite a text such as "-----" set earlier.
    m_mode->setCurrentIndex(state.modeIndex);
    m_mode->setEditText(state.modeText);
    m_address->setText(state.address);
    m_speed->setCurrentIndex(state.speedIndex);
    m_speed->setEditText(state.speedText);
}

TabState tst_ReaderSettings::tab() const
{
    // Reads the texts as shown and not those of the selected items, so a box left with a foreign
    // text is noticed.
    return TabState{m_mode->currentIndex(), m_mode->currentText(), m_address->text(),
                    m_speed->currentIndex(), m_speed->currentText()};
}

// The commands as bytes. No replies are queued for these rows, so they also show that an
// unanswered command does not hold back the next one.
void tst_ReaderSettings::writeCommandTexts_data()
{
    QTest::addColumn<int>("modeIndex");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("speedIndex");
    QTest::addColumn<QByteArrayList>("sent");

    QTest::newRow("start values") << 0 << "F0" << 1
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"};
    QTest::newRow("one character address, second mode") << 1 << "7" << 3
        << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=7;", "MODBUS_SPEED=115200;", "SAVECONFIG=1;"};
    // An unselected box has index -1, which is sent as it is, and an empty address still gives a
    // command with nothing between "=" and ";".
    QTest::newRow("empty address, no mode selected") << -1 << "" << 0
        << QByteArrayList{"DEVICE_MODE=-1;", "MODBUS_ADDR=;", "MODBUS_SPEED=9600;", "SAVECONFIG=1;"};
    QTest::newRow("address cut to two characters") << 0 << "1A3" << 2
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=1A;", "MODBUS_SPEED=57600;", "SAVECONFIG=1;"};
    // Cut to two characters, "Ж1Я" becomes "Ж1", and "Ж" is the single byte 0xC6. The literal is
    // split because "\xC61" would be read as one longer hexadecimal escape.
    QTest::newRow("address in Windows-1251") << 0 << "Ж1Я" << 1
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=\xC6" "1;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"};
}

void tst_ReaderSettings::writeCommandTexts()
{
    QFETCH(int, modeIndex);
    QFETCH(QString, address);
    QFETCH(int, speedIndex);
    QFETCH(QByteArrayList, sent);

    m_mode->setCurrentIndex(modeIndex);
    m_address->setText(address);
    m_speed->setCurrentIndex(speedIndex);

    WriteReaderSettings(*m_link, controls(), *m_log);

    QCOMPARE(m_bridge->writes, sent);
    // One read for each command: four writes must be followed by four attempts to get a reply,
    // even when none comes.
    QCOMPARE(m_bridge->callsStartingWith(QStringLiteral("ReadNotTimeOut")).size(), sent.size());
}

// In these rows a step logs its "Запись" line first and adds the "Ok" line when the reply confirms
// the value. A missing "Ok" is the sign of a value that was not confirmed.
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

    // The reply "1A" is compared with the full "1A3" in the field and not with the two characters
    // sent, so there is no "Ok" line. The field then takes the reader's "1A".
    QTest::newRow("address cut for sending is never confirmed")
        << TabState{0, ModeAll, "1A3", 1, "19200"}
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=1A;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "Запись ModBusSpeed",
                       "ModBusSpeed Ok", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{0, ModeAll, "1A", 1, "19200"};

    // "f0" and "F0" are the same hexadecimal number but different texts, so the step stays
    // unconfirmed, and the field still takes the reader's spelling.
    QTest::newRow("address compared with its case")
        << start << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=f0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "Запись ModBusSpeed",
                       "ModBusSpeed Ok", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{0, ModeAll, "f0", 1, "19200"};

    // The reply 1 differs from the selected 0: no "Ok" line, the box moves to item 1, and the
    // three later steps run as usual.
    QTest::newRow("reader holds another mode")
        << start << QByteArrayList{"DEVICE_MODE=1;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed",
                       "ModBusSpeed Ok", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{1, ModeListed, "F0", 1, "19200"};

    // The box has items 0 and 1, so index 2 selects nothing: the index becomes -1 and the text is
    // cleared.
    QTest::newRow("mode without an item: none selected, empty text")
        << start << QByteArrayList{"DEVICE_MODE=2;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "Запись ModBusAddr", "ModBusAddr Ok", "Запись ModBusSpeed",
                       "ModBusSpeed Ok", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{-1, "", "F0", 1, "19200"};

    // Unlike the mode and the address, a differing speed is not taken over during a write: the box
    // keeps 19200 although the reader answered 9600.
    QTest::newRow("speed differs: box unchanged")
        << start << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=9600;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok",
                       "Запись ModBusSpeed", "Запись SaveConfig", "SaveConfig Ok"}
        << start;

    // Index and text disagree on purpose: item 1 is 19200 while the box shows 9600. The reply
    // 19200 matches the item but not the text, and so gets no "Ok" line.
    QTest::newRow("speed compared with the shown text")
        << TabState{0, ModeAll, "F0", 1, "9600"} << echo
        << QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok",
                       "Запись ModBusSpeed", "Запись SaveConfig", "SaveConfig Ok"}
        << TabState{0, ModeAll, "F0", 1, "9600"};

    // The value in the save's reply is not looked at, so 0 counts as success too. A refusal has
    // the form "ERROR=SAVECONFIG;" and is covered in badReplyIsARedLine.
    QTest::newRow("save answered with anything but a refusal")
        << start << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=0;"}
        << allOk << start;

    // Silence changes nothing: the tab keeps its "-----" texts and its indexes, and all four
    // commands are still sent.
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
    // A value that differs or never comes is no red line; red is kept for refusals and for replies
    // that are not numbers.
    QVERIFY(!m_log->colours.contains(LogColour::Red));
    QCOMPARE(m_bridge->writes.size(), 4);
    QCOMPARE(tab(), after);
}

// A read has nothing to compare with, so a reply that can be used is logged as "Ok" whether or not
// the tab can show its value.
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
    // Item 0 is already selected under the text "-----", so the index does not change here, yet
    // the item's text has to come back.
    QTest::newRow("already selected items are shown again")
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;"} << allOk
        << TabState{0, ModeAll, "F0", 1, "19200"};
    QTest::newRow("mode without an item")
        << QByteArrayList{"DEVICE_MODE=2;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;"} << allOk
        << TabState{-1, "", "F0", 1, "19200"};
    // 38400 is a valid number and gets its "Ok", but the list has no such item. Index 1 stays, and
    // its text 19200 replaces the "-----".
    QTest::newRow("speed matching no item keeps the selection")
        << QByteArrayList{"DEVICE_MODE=0;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=38400;"} << allOk
        << TabState{0, ModeAll, "F0", 1, "19200"};
    // "$" marks a hexadecimal number: $E100 is 14 * 4096 + 256 = 57600, item 2. A blank before the
    // digit is accepted, and an empty address is a valid text, not an error.
    QTest::newRow("speed in hexadecimal and with blanks")
        << QByteArrayList{"DEVICE_MODE= 1;", "MODBUS_ADDR=;", "MODBUS_SPEED=$E100;"} << allOk
        << TabState{1, ModeListed, "", 2, "57600"};
    QTest::newRow("no reply at all") << QByteArrayList{"", "", ""}
        << QStringList{"Чтение DevMode", "Чтение ModBusAddr", "Чтение ModBusSpeed"}
        << TabState{0, Blanked, Blanked, 1, Blanked};
    // The address comes as Windows-1251 text: 0xA8 is "Ё".
    QTest::newRow("only the address answers") << QByteArrayList{"", "MODBUS_ADDR=\xA8" "1;", ""}
        << QStringList{"Чтение DevMode", "Чтение ModBusAddr", "ModBusAddr Ok", "Чтение ModBusSpeed"}
        << TabState{0, Blanked, "Ё1", 1, Blanked};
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

    // All three questions go out in each row, answered or not. The brackets around the list keep
    // its commas from splitting the macro's arguments.
    QCOMPARE(m_bridge->writes,
             (QByteArrayList{"DEVICE_MODE=?;", "MODBUS_ADDR=?;", "MODBUS_SPEED=?;"}));
    QCOMPARE(m_log->lines, log);
    QVERIFY(!m_log->colours.contains(LogColour::Red));
    QCOMPARE(tab(), after);
}

// With index -1 the speed box is empty, and the message quotes that empty text. The "Запись
// ModBusSpeed" line is logged before the conversion fails, so the log ends with it, while the
// speed command itself is never sent.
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

// A bad reply from the reader costs its own step only: one red line, the control unchanged, and
// the remaining steps run. An operator's bad choice, in the test above, ends the whole write with
// an exception instead.
void tst_ReaderSettings::badReplyIsARedLine_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QStringList>("log"); // red lines start with "! "
    QTest::addColumn<TabState>("after");

    const TabState start{0, ModeAll, "F0", 1, "19200"};
    // An empty text is not taken as 0: the mode keeps its selection, while the address and the
    // speed still follow the reader.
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
    // A refusal names the setting after "ERROR=" and gets its own wording, apart from that for a
    // reply that is not a number.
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
    // A blank after the digit spoils the number, though one before it is accepted in readReplies.
    // The quotes in the log line make the blank visible.
    QTest::newRow("write: mode reply not a number")
        << true << QByteArrayList{"DEVICE_MODE=1 ;", "MODBUS_ADDR=F0;", "MODBUS_SPEED=19200;", "SAVECONFIG=1;"}
        << QStringList{"Запись DevMode", "! DevMode: ответ считывателя не число: «1 »", "Запись ModBusAddr",
                       "ModBusAddr Ok", "Запись ModBusSpeed", "ModBusSpeed Ok", "Запись SaveConfig",
                       "SaveConfig Ok"}
        << start;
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

    // Starts from real values rather than "-----", so that a control which must stay as it was can
    // be told from one that was cleared.
    setTab(TabState{0, ModeAll, "F0", 1, "19200"});
    m_bridge->queuedReplies = replies;

    // Neither routine stops: every later step still runs.
    if (write)
        WriteReaderSettings(*m_link, controls(), *m_log);
    else
        ReadReaderSettings(*m_link, controls(), *m_log);

    // Folds the colour into the text, so a single comparison checks wording, order and colour, for
    // example "! DevMode: ...".
    QStringList shown;
    for (const RecordingLog::Line &line : m_log->entries())
        shown << (line.colour == LogColour::Red ? QStringLiteral("! ") : QString()) + line.text;
    QCOMPARE(shown, log);
    // Rows queue one reply per exchange, three for a read and four for a write, so this also
    // proves that no step was skipped.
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

    // Only the speed is changed; mode 0 and address "F0" come from init() and match the two
    // replies queued.
    m_speed->setCurrentIndex(speedIndex);
    m_bridge->queuedReplies = replies;

    // Stays empty when nothing is thrown, so a routine that runs to its end fails the comparison
    // with the message.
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
    QCOMPARE(m_log->lines, log);
    QCOMPARE(m_bridge->writes, sent);
}

void tst_ReaderSettings::writeNeedsReadyLink_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("log");

    // Without the ready flag the write returns before its first log line, hence the empty log here
    // and in the next row.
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
    m_link->LinkFlags = quint8(flags);
    // Differs from the values init() sets in all three controls, so a reset to those would be
    // noticed as well.
    const TabState before{1, ModeListed, "3C", 2, "57600"};
    setTab(before);
    // An answer is ready for the mode command, so an empty log cannot be put down to a reader that
    // stayed silent.
    m_bridge->replies.insert("DEVICE_MODE=1;", "DEVICE_MODE=1;");

    WriteReaderSettings(*m_link, controls(), *m_log);

    QCOMPARE(m_log->lines, log);
    // Stricter than checking the writes: no bridge function may be called at all, not even to
    // read.
    QVERIFY(m_bridge->calls.isEmpty());
    QCOMPARE(tab(), before);
}

// Combo boxes and line edits need a QApplication, which the guiless variant of this macro does not
// create.
QTEST_MAIN(tst_ReaderSettings)
#include "tst_readersettings.moc"
