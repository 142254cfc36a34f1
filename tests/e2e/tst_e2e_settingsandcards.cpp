// The reader settings, the card table transfers and the card table tools
// (verify, compare) against reader-emulator, through the real bridge library,
// as the tool drives them.
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "reader/cardtabletools.h"
#include "reader/cardtransfer.h"
#include "emulatorprocess.h"
#include "reader/readercommands.h"
#include "reader/readerlink.h"
#include "reader/readersettings.h"
#include "recordinglog.h"
#include "window/settingscontrols.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace cards;

namespace {

// The emulator's serial number unless told otherwise.
constexpr char EmulatorSerial[] = "OV000123";
// The connection-drop fault: the reader goes away after this many table bytes.
constexpr int DropAfterTableBytes = 1000;
// The corrupting fault: the record the reader stores changed, from 1.
constexpr int CorruptedRecord = 100;
// The late-reply fault: every reply comes this long after its command, while
// the tool waits a shorter time for it.
constexpr int LateReplyMs = 400;
// Has to stay below LateReplyMs: at 300 against 400 the tool stops waiting about 100 ms before the
// reply comes.
constexpr quint32 ShortTimeoutMs = 300;

// The Settings tab's controls at their start values.
struct SettingsTab
{
    // The order of the items matters, as the tests pick and check entries by index: mode 1 is the
    // second text, speed 2 is 57600 and speed 3 is 115200. Tests that read settings expect values
    // other than these start values, so a control left untouched shows up.
    SettingsTab()
    {
        mode.setEditable(true);
        mode.addItems({QStringLiteral("Выдавать все карты"), QStringLiteral("Выдавать только из списка")});
        address.setText(QStringLiteral("F0"));
        speed.setEditable(true);
        speed.addItems({"9600", "19200", "57600", "115200"});
        speed.setCurrentIndex(1);
    }

    SettingsControls &controls() { return store; }

    QComboBox mode;
    QLineEdit address;
    QComboBox speed;
    // Holds pointers to the three widgets of this same tab, so the controls must not be used after
    // the tab is gone.
    SettingsControls store{&mode, &address, &speed};
};

// 250 entries, not in order, with every kind of outputs text, numbers above
// 2^32 and above the signed 64-bit range.
QList<CardRow> TableToWrite()
{
    // The numbers fall by 104729 a row, from 900000000000 at row 0 to 899973922479 at row 249, so
    // they are distinct and a table sorted by number comes out in another order. The outputs start
    // with the row's remainder by 3 in two digits: row 5 gives "02" and so "0221".
    QList<CardRow> rows;
    for (int i = 0; i < MaxCards; ++i) {
        const quint64 number = 900000000000ull - quint64(i) * 104729;
        rows.append(CardRow{OrdinalText(i), QStringLiteral("Фамилия %1").arg(i),
                            QStringLiteral("%1").arg(i % 3, 2, 10, QLatin1Char('0')) + QStringLiteral("21"),
                            QString::number(number)});
    }
    // The largest unsigned 64-bit value, and below it 2^63, the first number a signed 64-bit type
    // cannot hold. Both exceed every generated number, so after sorting they take the last two
    // places, which cardTableRoundTrip checks.
    rows[17][ColumnCardNumber] = QStringLiteral("18446744073709551615");
    rows[40][ColumnCardNumber] = QStringLiteral("9223372036854775808");
    rows[41][ColumnOutputs] = QStringLiteral("2300");
    rows[42][ColumnOutputs] = QStringLiteral("12345");
    return rows;
}

// A card table over a link, with its log and the transfer and tools that
// work on it, the table loaded with rows.
struct CardWork
{
    // Members are built in the order they are declared, not in the order written here: table and
    // log have to come before transfer and tools, which are given them, and transfer before tools.
    // The tests also unpack the struct with a structured binding, which follows the same order, so
    // moving a field changes what their names refer to.
    CardWork(ReaderLink &link, const QList<CardRow> &rows) : transfer(link, table, log), tools(transfer, table, log)
    {
        table.LoadRows(rows);
    }

    CardTableModel table;
    RecordingLog log;
    CardTransfer transfer;
    CardTableTools tools;
};

} // namespace

// One link serves all the tests: initTestCase loads the bridge into it once, and each test opens
// it on an emulator of its own. The emulators are local to the tests, so cleanup closes the link
// only after they have been destroyed, except where a test disconnects by itself to restart the
// reader.
class tst_E2eSettingsAndCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void settingsReadFromEmulator();
    void settingsWriteSurvivesRestart();
    void refusedSaveIsNoSave();
    void cardTableRoundTrip();
    void connectionDropDuringWrite();
    void verifiedWriteOfFullTable();
    void verifyCatchesCorruptingReader();
    void compareWithReader();
    void lateReplyIsNotTakenForTheNextOne();
    void failedWriteLeavesTheReaderTableAsItWas();
    void refusedWriteKeepsTheReaderTable();

private:
    // Starts the emulator and opens it as the supervisor does.
    bool connect(EmulatorProcess &emulator, const QStringList &arguments = {});
    // These two helpers hide QObject::connect and QObject::disconnect within the class; a signal
    // connection made here would need the QObject:: prefix.
    void disconnect();
    void setTimeouts(quint32 milliseconds);
    // The same path for every test, in a folder that lasts as long as the test object. Cleanup
    // removes the file so that one test's reader state does not reach the next.
    QString stateFile() const { return m_runtime.filePath(QStringLiteral("reader-state.txt")); }

    QTemporaryDir m_runtime;
    ReaderLink m_link;
};

void tst_E2eSettingsAndCards::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The emulator registers itself, and the bridge looks for readers, here.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    // When a check fails in initTestCase, Qt Test runs none of the test functions, so they can use
    // the bridge pointer without checking it.
    m_link.bridge = LoadReaderBridge(QStringLiteral(BRIDGE_DIR));
    QVERIFY2(m_link.bridge, "libOVUSB.so did not load");
}

// Runs after a failed test too, since a failing check merely returns from the test function.
// Removing a state file that was never created just returns false, which is ignored here.
void tst_E2eSettingsAndCards::cleanup()
{
    disconnect();
    QFile::remove(stateFile());
}

// Gives false if the emulator does not start or the bridge cannot open it by its default serial
// number, so the arguments must not change that number. The flags are set last: a link is marked
// open and ready only once it has a device and its time-outs.
bool tst_E2eSettingsAndCards::connect(EmulatorProcess &emulator, const QStringList &arguments)
{
    if (!emulator.start(arguments))
        return false;
    if (m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, EmulatorSerial, &m_link.DeviceHandle) != 0)
        return false;
    setTimeouts(ReaderTimeoutMs);
    m_link.LinkFlags = LinkOpen | LinkReady;
    return true;
}

void tst_E2eSettingsAndCards::disconnect()
{
    // A test that stopped before a device was opened has no handle to close, yet cleanup still
    // calls this. The flags are cleared either way.
    if (m_link.DeviceHandle)
        m_link.bridge->CloseDevice(&m_link.DeviceHandle);
    m_link.LinkFlags = 0;
}

// A test that wants short waits must call this after connect, which sets ReaderTimeoutMs itself.
void tst_E2eSettingsAndCards::setTimeouts(quint32 milliseconds)
{
    m_link.SetTimeouts(milliseconds, milliseconds);
}

void tst_E2eSettingsAndCards::settingsReadFromEmulator()
{
    // The state is written and closed before the emulator starts with it. All three values differ
    // from the tab's start values: second mode against first, 0A against F0, 57600 against 19200.
    QFile state(stateFile());
    QVERIFY(state.open(QIODevice::WriteOnly));
    state.write("mode=1\naddress=0A\nspeed=57600\n");
    state.close();
    EmulatorProcess emulator;
    QVERIFY(connect(emulator, {"--state", stateFile()}));
    SettingsTab tab;
    RecordingLog log;

    ReadReaderSettings(m_link, tab.controls(), log);

    // Two lines for each of the three settings, in this order; the six lines that later tests
    // count are these.
    QCOMPARE(log.lines, (QStringList{"Чтение DevMode", "DevMode Ok", "Чтение ModBusAddr", "ModBusAddr Ok",
                                     "Чтение ModBusSpeed", "ModBusSpeed Ok"}));
    // Index and text are both checked because an editable combo box can show a text that is not
    // the one at its current index.
    QCOMPARE(tab.mode.currentIndex(), 1);
    QCOMPARE(tab.mode.currentText(), QStringLiteral("Выдавать только из списка"));
    QCOMPARE(tab.address.text(), QStringLiteral("0A"));
    QCOMPARE(tab.speed.currentIndex(), 2);
    QCOMPARE(tab.speed.currentText(), QStringLiteral("57600"));
}

void tst_E2eSettingsAndCards::settingsWriteSurvivesRestart()
{
    {
        // The inner block ends the first emulator's life before the second one starts, so the
        // settings can reach the second only through the state file.
        EmulatorProcess emulator;
        QVERIFY(connect(emulator, {"--state", stateFile()}));
        SettingsTab tab;
        tab.mode.setCurrentIndex(1);
        tab.address.setText(QStringLiteral("3C"));
        tab.speed.setCurrentIndex(3);
        RecordingLog log;

        WriteReaderSettings(m_link, tab.controls(), log);

        QCOMPARE(log.lines, (QStringList{"Запись DevMode", "DevMode Ok", "Запись ModBusAddr", "ModBusAddr Ok",
                                         "Запись ModBusSpeed", "ModBusSpeed Ok", "Запись SaveConfig",
                                         "SaveConfig Ok"}));
        // The link has to be closed before the reader goes away, and before the next connect
        // stores a new handle over the old one.
        disconnect();
        QVERIFY(emulator.quit());
    }

    EmulatorProcess restarted;
    QVERIFY(connect(restarted, {"--state", stateFile()}));
    SettingsTab tab;
    RecordingLog log;
    ReadReaderSettings(m_link, tab.controls(), log);

    QCOMPARE(tab.mode.currentIndex(), 1);
    QCOMPARE(tab.address.text(), QStringLiteral("3C"));
    QCOMPARE(tab.speed.currentText(), QStringLiteral("115200"));
    QCOMPARE(log.lines.size(), 6);
}

void tst_E2eSettingsAndCards::refusedSaveIsNoSave()
{
    // A file name of its own, which no other test uses; cleanup leaves it alone and it goes with
    // the temporary folder.
    const QString state = m_runtime.filePath(QStringLiteral("refused-save-state.txt"));
    {
        EmulatorProcess emulator;
        QVERIFY(connect(emulator, {"--state", state, "--refuse", "SAVECONFIG"}));
        SettingsTab tab;
        tab.address.setText(QStringLiteral("3C"));
        RecordingLog log;

        WriteReaderSettings(m_link, tab.controls(), log);

        // Exactly one red line: the three settings themselves were accepted, and only the save was
        // refused.
        QCOMPARE(log.redLines(), QStringList{"SaveConfig: считыватель отказал (ERROR=SAVECONFIG)"});
        QVERIFY2(!log.lines.contains(QStringLiteral("SaveConfig Ok")), qPrintable(log.lines.join('\n')));
        disconnect();
        QVERIFY(emulator.quit());
    }

    // The reader starts again without the address it was told to save.
    EmulatorProcess restarted;
    QVERIFY(connect(restarted, {"--state", state}));
    SettingsTab tab;
    RecordingLog log;
    ReadReaderSettings(m_link, tab.controls(), log);
    // An address field that was never filled would also differ from 3C, as it starts at F0; the
    // six lines are the evidence that the read ran.
    QCOMPARE(log.lines.size(), 6);
    QVERIFY2(tab.address.text() != QStringLiteral("3C"), qPrintable(tab.address.text()));
}

void tst_E2eSettingsAndCards::cardTableRoundTrip()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator));
    CardWork work(m_link, TableToWrite());
    auto &[table, log, transfer, tools] = work;

    transfer.WriteCardsToReader();
    QCOMPARE(log.redLines(), QStringList());
    QCOMPARE(log.lines.last(), QStringLiteral("Записано карт - 250"));

    // What the reader must send back: every entry, sorted by number, with
    // its outputs as they went out.
    QList<QPair<quint64, QString>> expected;
    // Collected before the table is replaced below. The conversion must be the unsigned one, as a
    // signed one would fail for the two largest numbers.
    for (int i = 0; i < table.entryCount(); ++i) {
        expected.append({table.cell(i, ColumnCardNumber).toULongLong(),
                         NormaliseOutputsCode(table.cell(i, ColumnOutputs), AnyFourDigitCeiling)});
    }
    std::sort(expected.begin(), expected.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    // A single unrelated row takes the place of the written ones, so the comparison below cannot
    // pass on rows left over from the write.
    table.LoadRows({CardRow{OrdinalText(0), "Kept until the reply", "0000", "1"}});
    log.clear();
    transfer.ReadCardsFromReader();

    // The trailing space belongs to the expected text.
    QCOMPARE(log.lines, QStringList{QStringLiteral("Считано карт - 250 ")});
    QCOMPARE(table.entryCount(), MaxCards);
    for (int i = 0; i < MaxCards; ++i) {
        QCOMPARE(table.cell(i, ColumnCardNumber), QString::number(expected[i].first));
        QCOMPARE(table.cell(i, ColumnOutputs), expected[i].second);
    }
    QCOMPARE(table.cell(MaxCards - 1, ColumnCardNumber), QStringLiteral("18446744073709551615"));
    QCOMPARE(table.cell(MaxCards - 2, ColumnCardNumber), QStringLiteral("9223372036854775808"));
}

void tst_E2eSettingsAndCards::connectionDropDuringWrite()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator, {"--drop-after-bytes", QString::number(DropAfterTableBytes)}));
    CardWork work(m_link, TableToWrite());
    auto &[table, log, transfer, tools] = work;

    transfer.WriteCardsToReader();

    const QStringList red = log.redLines();
    // The later first() calls rely on this check, which leaves the test when the list is empty.
    QCOMPARE(red.size(), 1);
    QVERIFY2(red.first().startsWith(QStringLiteral("Ошибка записи карт: ")), qPrintable(red.first()));
    // The error has to come directly before the statement that the reader's table is unchanged,
    // and that statement is not red itself.
    QCOMPARE(log.lines.mid(log.lines.size() - 2),
             (QStringList{red.first(), QStringLiteral("Таблица карт в считывателе не изменена")}));
    for (const QString &line : log.lines)
        QVERIFY(!line.startsWith(QStringLiteral("Записано карт")));
    // The reader went away within the block that carried byte 1000.
    QVERIFY2(red.first().endsWith(QStringLiteral("(блок %1)").arg(DropAfterTableBytes / TransferBlockSize)),
             qPrintable(red.first()));
}

void tst_E2eSettingsAndCards::verifiedWriteOfFullTable()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator));
    CardWork work(m_link, TableToWrite());
    auto &[table, log, transfer, tools] = work;

    QVERIFY(tools.WriteAndVerify());

    QCOMPARE(log.redLines(), QStringList());
    QCOMPARE(log.lines.last(), QStringLiteral("Проверено: таблица считывателя совпадает (250 карт)"));
    // Verifying must not replace the grid with what it read back: row order, surnames and outputs
    // as typed, such as "12345", all stay.
    QCOMPARE(EntryRows(table), TableToWrite());
}

void tst_E2eSettingsAndCards::verifyCatchesCorruptingReader()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator, {"--corrupt-record", QString::number(CorruptedRecord)}));
    CardWork work(m_link, TableToWrite());
    auto &[table, log, transfer, tools] = work;

    QVERIFY(!tools.WriteAndVerify());

    // The write itself went through: the reader acknowledged every block.
    QVERIFY(log.lines.contains(QStringLiteral("Записано карт - 250")));
    const QStringList red = log.redLines();
    // One summary line and one line for the single difference.
    QCOMPARE(red.size(), 2);
    QCOMPARE(red[0], QStringLiteral("Проверка не пройдена: таблица считывателя отличается от записанной, различий - 1"));
    // The line names the card and the row of the table that holds it.
    static const QRegularExpression named(QStringLiteral("^Карта ([0-9]+) \\(строка ([0-9]+)\\): записано карта \\1, "));
    // The back-reference \1 demands that the number after "записано карта" is the one the line
    // began with.
    const QRegularExpressionMatch match = named.match(red[1]);
    QVERIFY2(match.hasMatch(), qPrintable(red[1]));
    // Rows are counted from 1 in the message and from 0 in the table. The row comes from the
    // message and not from CorruptedRecord, because the reader's records are sorted by number and
    // the grid's rows are not.
    const int row = match.captured(2).toInt() - 1;
    QCOMPARE(table.cell(row, cards::ColumnCardNumber), match.captured(1));
}

void tst_E2eSettingsAndCards::compareWithReader()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator));
    CardWork work(m_link, TableToWrite());
    auto &[table, log, transfer, tools] = work;
    QVERIFY(transfer.WriteCardsToReader());

    // After the write: one entry deleted, one added, one with other outputs,
    // one renumbered with leading zeros (the same card).
    QList<CardRow> edited = TableToWrite();
    // Taking row 10 out moves the later rows up by one, so the edits at 20 and 30 below fall on
    // the written rows 21 and 31. The appended card brings the count back to 250.
    const CardRow deleted = edited.takeAt(10);
    edited.append(CardRow{OrdinalText(MaxCards - 1), QStringLiteral("Новый"), QStringLiteral("0001"),
                          QStringLiteral("123")});
    // Written row 21 had the outputs "0021", so this is a real difference.
    edited[20][ColumnOutputs] = QStringLiteral("2222");
    edited[30][ColumnCardNumber] = QStringLiteral("000") + edited[30][ColumnCardNumber];
    table.LoadRows(edited);
    log.clear();

    const std::optional<CardTableComparison> comparison = tools.CompareWithReader();

    QVERIFY(comparison.has_value());
    QCOMPARE(comparison->onlyInGrid.size(), 1);
    QCOMPARE(comparison->onlyInGrid[0].number, 123u);
    QCOMPARE(comparison->onlyInGrid[0].surname, QStringLiteral("Новый"));
    QCOMPARE(comparison->onlyInReader.size(), 1);
    // The reader's side is identified by number; the texts can be compared because the deleted
    // row's number had no leading zeros.
    QCOMPARE(CardNumberText(comparison->onlyInReader[0].number), deleted[ColumnCardNumber]);
    QCOMPARE(comparison->outputsDiffer.size(), 1);
    QCOMPARE(comparison->outputsDiffer[0].gridOutputs, QStringLiteral("2222"));
    QCOMPARE(comparison->outputsDiffer[0].surname, edited[20][ColumnSurname]);
    // Of the 250 grid rows, the new card and the one with other outputs drop out, leaving 248. The
    // card with leading zeros counts as matching.
    QCOMPARE(comparison->matching, MaxCards - 2);
    QCOMPARE(log.lines, QStringList{CardTableComparisonSummary(*comparison)});
    QCOMPARE(EntryRows(table), edited);
}

void tst_E2eSettingsAndCards::lateReplyIsNotTakenForTheNextOne()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator, {"--reply-delay", QString::number(LateReplyMs)}));
    // With these times the first command's wait ends at 300 ms and the second is sent; the first
    // reply, due at 400 ms, then falls into the second wait, which lasts until about 600 ms.
    setTimeouts(ShortTimeoutMs);
    // Each reply comes while the tool waits for the next command's.
    const QList<QByteArrayView> commands{ReaderCommands::QueryNumber, ReaderCommands::QueryVersion,
                                         ReaderCommands::QueryDeviceMode, ReaderCommands::QueryModbusAddr,
                                         ReaderCommands::QueryModbusSpeed};
    for (const QByteArrayView command : commands) {
        m_link.SendCommand(command);
        // Running into the time-out is an accepted result here; what must not happen is a
        // successful read that carries another command's name.
        const bool replied = m_link.ReadReply() == 0;
        const QByteArray name = command.first(command.indexOf('=')).toByteArray();
        QVERIFY2(!replied || m_link.ReplyName() == name,
                 qPrintable(command.toByteArray() + " answered by " + m_link.ReplyName() + '=' + m_link.ReplyValue()));
    }
    // Given time, a command gets its own reply behind the late one of the last.
    setTimeouts(ReaderTimeoutMs);
    // The reply still on its way belongs to the speed query, so asking for the version lets the
    // two be told apart by name.
    m_link.SendCommand(ReaderCommands::QueryVersion);
    QCOMPARE(m_link.ReadReply(), 0);
    QCOMPARE(QByteArray(m_link.ReplyName()), QByteArray("VERSION"));
    QCOMPARE(QByteArray(m_link.ReplyValue()), QByteArray("1.14"));
}

void tst_E2eSettingsAndCards::failedWriteLeavesTheReaderTableAsItWas()
{
    QFile state(stateFile());
    QVERIFY(state.open(QIODevice::WriteOnly));
    state.write("card=111,0\ncard=222,0\ncard=333,0\n");
    state.close();
    EmulatorProcess emulator;
    QVERIFY(connect(emulator, {"--state", stateFile(), "--reply-delay", QString::number(LateReplyMs)}));
    setTimeouts(ShortTimeoutMs);
    // Neither number is among the three cards in the state file, so anything stored from this
    // write would show in the final comparison.
    CardWork work(m_link, {CardRow{OrdinalText(0), "A", "0000", "444"}, CardRow{OrdinalText(1), "B", "0000", "555"}});
    auto &[table, log, transfer, tools] = work;

    // The acknowledgement of the command comes too late: the write stops
    // while the reader waits for the table's bytes.
    transfer.WriteCardsToReader();
    QCOMPARE(log.redLines().size(), 1);
    QVERIFY2(log.redLines().first().startsWith(QStringLiteral("Ошибка записи карт: ")), qPrintable(log.lines.join('\n')));
    QCOMPARE(log.lines.last(), QStringLiteral("Таблица карт в считывателе не изменена"));

    // What the tool sends next are commands again, and they are answered.
    setTimeouts(ReaderTimeoutMs);
    // The write command's own late acknowledgement may arrive during the first poll, so the name
    // is checked as well as the result. A reader still waiting for table bytes would swallow these
    // queries instead of answering them.
    for (int poll = 0; poll < 3; ++poll) {
        m_link.SendCommand(ReaderCommands::QueryCardNumber);
        QCOMPARE(m_link.ReadReply(), 0);
        QCOMPARE(QByteArray(m_link.ReplyName()), QByteArray("CARDNUMBER"));
        QCOMPARE(QByteArray(m_link.ReplyValue()), QByteArray("0"));
    }
    m_link.SendCommand(ReaderCommands::ReadCards);
    QCOMPARE(m_link.ReadReply(), 0);
    QCOMPARE(QByteArray(m_link.ReplyValue()), QByteArray("1,36"));
    // The emulator has to end before the file is read, so that whatever it saves on the way out is
    // included in the comparison.
    QVERIFY(emulator.quit());
    QVERIFY(state.open(QIODevice::ReadOnly));
    QCOMPARE(state.readAll(), QByteArray("card=111,0\ncard=222,0\ncard=333,0\n"));
}

void tst_E2eSettingsAndCards::refusedWriteKeepsTheReaderTable()
{
    QFile state(stateFile());
    QVERIFY(state.open(QIODevice::WriteOnly));
    state.write("card=111,0\ncard=222,0\ncard=333,0\n");
    state.close();
    EmulatorProcess emulator;
    QVERIFY(connect(emulator, {"--state", stateFile(), "--refuse", "WRITECARD"}));
    // Records whose bytes hold "=;" and acknowledgement bytes: taken for
    // commands they would be answered, and the answers taken for acknowledgements.
    QList<CardRow> rows;
    // 3D is "=", 3B is ";" and 06 is the acknowledgement byte. Taken from the lowest byte up,
    // 0x063B3D gives "=;" followed by an acknowledgement, and 0x3B3D06 the acknowledgement first.
    // The table holds the numbers as decimal text, 408381 for the first.
    for (const quint64 number : {0x063B3Dull, 0x3B3D06ull, 0x06063B3Dull, 0x3D3B06063B3Dull, 0x3B3Dull})
        rows.append(CardRow{OrdinalText(int(rows.size())), "A", "0000", QString::number(number)});
    CardWork work(m_link, rows);
    auto &[table, log, transfer, tools] = work;

    QVERIFY(!transfer.WriteCardsToReader());

    QCOMPARE(log.redLines(),
             QStringList{"Ошибка записи карт: считыватель ответил «ERROR=WRITECARD;» (команда записи)"});
    QVERIFY2(!log.lines.join('\n').contains(QStringLiteral("Записано карт")), qPrintable(log.lines.join('\n')));
    QCOMPARE(log.lines.last(), QStringLiteral("Таблица карт в считывателе не изменена"));
    // The running emulator is asked first, then its saved file is compared. Five cards were
    // offered, so a count of 3 can only be the old table.
    QVERIFY(emulator.command("show", "card table: 3 cards"));
    QVERIFY(emulator.quit());
    QVERIFY(state.open(QIODevice::ReadOnly));
    QCOMPARE(state.readAll(), QByteArray("card=111,0\ncard=222,0\ncard=333,0\n"));
}

QTEST_MAIN(tst_E2eSettingsAndCards)
#include "tst_e2e_settingsandcards.moc"
