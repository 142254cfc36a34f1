/*
 * Drives the real main window through plug-in, unplug, failed calls and silence of the reader, and
 * compares the calls made to the bridge, the log, the panels, the card table and the files left
 * behind. A typical test sets the device list, replies and result codes in the scripted bridge,
 * calls a timer handler to start a check or a poll, and waits until the reader work has settled
 * before it compares. init() builds a new window, script and folders for each test, so no state
 * passes between them. A few tests let the real timers run, since timing is what they check.
 */
#include "cards/cardtablemodel.h"
#include "filebytes.h"
#include "filekinds.h"
#include "app/handlerguard.h"
#include "logcolours.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>

// The connection supervisor on the real main window, against a scripted bridge.
class tst_Supervisor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startupWithoutReader();
    void plugInRunsPostConnectSequenceOnce();
    void twoReadersOpenOnlyTheFirst();
    void readerInUseKeptWhileListed_data();
    void readerInUseKeptWhileListed();
    void serialNumberDecodedAsThePanelDecodesIt();
    void noticeWhileConnectedReopensAndSendsNothing();
    void unplugClosesAndBlanks();
    void unplugKeepsAnUnsavedTable_data();
    void unplugKeepsAnUnsavedTable();
    void tableStaysWhenItsFileFails_data();
    void tableStaysWhenItsFileFails();
    void eventLogFileKeepsWhatTheCheckClears();
    void readOnConnect_data();
    void readOnConnect();
    void checkOutcomes_data();
    void checkOutcomes();
    void missingLibraryShowsBoxAtEveryCheck();
    void badSettingReplyIsARedLine();
    void burstOfNoticesGivesOneCheck();
    void otherNoticesAreIgnored();
    void pollsNeverPileUp();
    void silentReaderGetsOneLine();
    void unpluggedReaderIsNoSilentOne();
    void diagnosesWhenNoReaderOpened_data();
    void diagnosesWhenNoReaderOpened();
    void diagnosesShownAgainAfterTheLogIsCleared();
    void busyReaderTriedAgain_data();
    void busyReaderTriedAgain();

private:
    void connectReader();
    QString logText() const { return m_window->findChild<QTextEdit *>("mLog")->toPlainText(); }
    QString text(const char *label) const { return m_window->findChild<QLabel *>(label)->text(); }
    QStringList redLogLines() const;

    QString dataFolder() const { return m_folders->filePath(QStringLiteral("data")); }
    QString stateFolder() const { return m_folders->filePath(QStringLiteral("state")); }
    QStringList unsavedFiles() const
    {
        // The name holds the time of saving, so the files are found by pattern; tests that use the
        // first entry compare the number of files before that.
        return QDir(dataFolder()).entryList({QStringLiteral("CardList-unsaved-*.txt")}, QDir::Files);
    }
    void unplug();
    // A link check, as Timer1's tick gives it, run to its end.
    void check();

    QTemporaryDir *m_folders = nullptr;
    // Holds the devices, replies and result codes that the window will meet and records the calls
    // it makes; a test may change it between two checks.
    ScriptedBridge *m_script = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
    // Read by the loader at each attempt, so a test can make the library appear while the window
    // lives.
    bool m_libraryPresent = true;
    int m_loadAttempts = 0;
};

void tst_Supervisor::init()
{
    m_folders = new QTemporaryDir;
    QVERIFY(QDir().mkpath(dataFolder()));
    m_script = new ScriptedBridge;
    m_prompts = new RecordingPrompts;
    m_libraryPresent = true;
    m_loadAttempts = 0;
    // Default answers for the two queries whose values go to Panel1 and Panel2. A query with no
    // entry gets no answer, which is how other tests make the reader silent.
    m_script->replies.insert("NUMBER=?;", "NUMBER=OV000123;");
    m_script->replies.insert("VERSION=?;", "VERSION=1.14;");
    // The window gets a loader and not a ready table, so the bridge can be asked for again later;
    // a null pointer stands for a driver that is not installed.
    m_window = new MainWindow([this]() -> const ReaderBridge * {
        ++m_loadAttempts;
        return m_libraryPresent ? m_script->table() : nullptr;
    }, dataFolder(), stateFolder());
    // Ticks are driven by the test, never by the clock.
    m_window->session().supervisor().Timer1.stop();
}

void tst_Supervisor::cleanup()
{
    // The window goes first: it was built with a loader that hands out the script's table and with
    // the folder paths, so these must outlive it.
    delete m_window;
    delete m_prompts;
    delete m_script;
    delete m_folders;
}

// Calls the tick handler directly, so a test need not wait for Timer1's interval. Work may still
// be going on when the handler returns, so results are compared after ReaderSettled(). A QVERIFY
// that fails here leaves just this helper, and the calling test goes on to its own comparisons.
void tst_Supervisor::check()
{
    m_window->session().supervisor().Timer1Timer();
    QVERIFY(ReaderSettled(*m_window));
}

// An unplug is an empty device list met by the next check; no notice and no failed call is needed
// for it.
void tst_Supervisor::unplug()
{
    m_script->devices.clear();
    check();
    QVERIFY(!m_window->session().link().hasFlag(LinkReady));
}

// Connects the reader OV000123 through an ordinary check. The recorded calls are then cleared, so
// a test compares just those made after the connection; closeCount and the log are not reset.
void tst_Supervisor::connectReader()
{
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    check();
    QVERIFY(m_window->session().link().hasFlag(LinkReady));
    m_script->calls.clear();
}

void tst_Supervisor::startupWithoutReader()
{
    ConnectionSupervisor &supervisor = m_window->session().supervisor();
    QVERIFY(!supervisor.Timer2.isActive());
    QCOMPARE(logText(), QStringLiteral("mLog"));

    check();

    // With a count of zero the second list call, which fetches the entries, is not made.
    QCOMPARE(m_script->calls, QStringList{"GetListDevices 260 null"});
    // The design text goes; the one line says why nothing else comes.
    QCOMPARE(logText(), QStringLiteral("Считыватель не подключён\n"));
    // The panels keep their design texts: the dashes seen in unplugClosesAndBlanks() come with the
    // loss of a connection, not with the lack of one.
    QCOMPARE(text("Panel1"), QStringLiteral("Serial"));
    QCOMPARE(text("Panel2"), QStringLiteral("Version"));
    QVERIFY(!supervisor.Timer1.isActive());
    QVERIFY(supervisor.Timer2.isActive());
    QCOMPARE(m_window->session().link().LinkFlags, quint8(0));
}

void tst_Supervisor::plugInRunsPostConnectSequenceOnce()
{
    // The id 0x00AB shows that the log pads to four digits and writes the letters in upper case.
    m_script->devices = {{0x1209, 0x00AB, "OV000123"}};
    check();

    // The order counts: the devices are counted before the array is fetched, the timeouts are set
    // before the first write, and each query follows a purge, so bytes left over are not taken for
    // its reply. Just this beginning of the record is compared; badSettingReplyIsARedLine() looks
    // at what comes after.
    const QStringList expected{"GetListDevices 260 null", "GetListDevices 260 array 1",
                               "OpenDevice 260 OV000123", "SetTimeouts 3000 3000",
                               "Purge", "Write NUMBER=?;", "ReadNotTimeOut 539",
                               "Purge", "Write VERSION=?;", "ReadNotTimeOut 539"};
    QCOMPARE(m_script->calls.mid(0, expected.size()), expected);
    QCOMPARE(text("Panel1"), QStringLiteral("OV000123"));
    QCOMPARE(text("Panel2"), QStringLiteral("1.14"));
    QVERIFY(logText().startsWith("VID = 1209, PID = 00AB, Serial Number = OV000123\n"));
    auto *grid = m_window->findChild<QTableView *>("Family");
    QCOMPARE(grid->columnWidth(0), 30);
    QCOMPARE(grid->columnWidth(1), 140);
    QCOMPARE(grid->columnWidth(2), 50);
    QCOMPARE(grid->columnWidth(3), 140);
    // Connecting sets this value, 2^40 - 1. A reopen of a connected reader leaves the field alone,
    // as noticeWhileConnectedReopensAndSendsNothing() shows.
    QCOMPARE(m_window->session().link().LastPolledCard, Q_UINT64_C(1099511627775));
    QCOMPARE(m_window->session().link().LinkFlags, quint8(LinkOpen | LinkReady));
}

void tst_Supervisor::twoReadersOpenOnlyTheFirst()
{
    // With no reader in use, the place in the list decides: both are logged, and the first is
    // opened.
    m_script->devices = {{0x1209, 0x0001, "FIRST"}, {0x0403, 0x6001, "SECOND"}};
    check();
    QVERIFY(logText().startsWith("VID = 1209, PID = 0001, Serial Number = FIRST\n"
                                 "VID = 0403, PID = 6001, Serial Number = SECOND\n"));
    QCOMPARE(m_script->callsStartingWith("OpenDevice"), QStringList{"OpenDevice 260 FIRST"});
}

void tst_Supervisor::readerInUseKeptWhileListed_data()
{
    QTest::addColumn<QByteArrayList>("listed"); // by the check after OV000123 connected
    QTest::addColumn<QByteArray>("chosen");     // through "Сервис > Считыватель", or none
    QTest::addColumn<QByteArray>("opened");
    QTest::addColumn<bool>("reconnected");      // the full disconnect, then the connect sequence

    // OV000123 is now second in the list and is still the one reopened: being in use counts for
    // more than the order.
    QTest::newRow("another sorts first") << QByteArrayList{"AA0001", "OV000123"} << QByteArray() << QByteArray("OV000123")
                                         << false;
    QTest::newRow("in use gone, another stays") << QByteArrayList{"AA0001"} << QByteArray() << QByteArray("AA0001")
                                                << true;
    QTest::newRow("another chosen") << QByteArrayList{"AA0001", "OV000123"} << QByteArray("AA0001")
                                    << QByteArray("AA0001") << true;
    // Choosing a reader that is not listed falls back on the one in use, without a disconnect.
    QTest::newRow("chosen one gone") << QByteArrayList{"OV000123"} << QByteArray("AA0001") << QByteArray("OV000123")
                                     << false;
}

// The reader in use stays while it is listed; another one is taken only
// through the full disconnect and the full connect sequence.
void tst_Supervisor::readerInUseKeptWhileListed()
{
    QFETCH(QByteArrayList, listed);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, opened);
    QFETCH(bool, reconnected);
    connectReader();
    // One row in the grid tells the two paths apart: a reopen keeps it, so 1 entry, and a full
    // disconnect empties the table, so 0.
    m_window->cardTable().LoadRows({{"  1", "", "0000", "77"}});
    m_script->devices.clear();
    for (const QByteArray &serial : listed)
        m_script->devices.append({0x1209, 0x0001, serial});
    // The reply names the reader that should be open, so Panel1 can change to AA0001 only if the
    // number was asked for again.
    m_script->replies.insert("NUMBER=?;", "NUMBER=" + opened + ";");
    if (chosen.isEmpty())
        check();
    else
        m_window->session().supervisor().ChooseReader(chosen);
    QVERIFY(ReaderSettled(*m_window));

    QCOMPARE(m_script->callsStartingWith("OpenDevice"), QStringList{"OpenDevice 260 " + QString::fromLatin1(opened)});
    QCOMPARE(m_script->closeCount, reconnected ? 1 : 0);
    QCOMPARE(m_script->callsStartingWith("Write NUMBER").size(), reconnected ? 1 : 0);
    QCOMPARE(text("Panel1"), QString::fromLatin1(reconnected ? opened : QByteArray("OV000123")));
    QCOMPARE(m_window->cardTable().entryCount(), reconnected ? 0 : 1);
    QCOMPARE(m_window->session().link().LinkFlags, quint8(LinkOpen | LinkReady));

    // A checked action is marked with a star, so one comparison covers the texts, their order and
    // which reader is ticked. A separator has no text and shows up as an empty string.
    QStringList menu;
    for (QAction *action : m_window->findChild<QMenu *>("ReaderMenu1")->actions())
        menu << action->text() + (action->isChecked() ? "*" : "");
    QStringList expected;
    for (const QByteArray &serial : listed)
        expected << QString::fromLatin1(serial) + (serial == opened ? "*" : "");
    // After the readers, a separator and the names of the one in use.
    expected << QString() << QStringLiteral("Имя…");
    QCOMPARE(menu, expected);
}

void tst_Supervisor::serialNumberDecodedAsThePanelDecodesIt()
{
    // "ОВ-1" in Windows-1251, as the device list and the reply both carry it.
    const QByteArray serial("\xCE\xC2-1");
    // CE C2 is not valid UTF-8, so decoding it as such would lose the letters. The log line takes
    // the serial number from the device list and the panel takes it from the NUMBER reply; both
    // must read the same.
    m_script->devices = {{0x1209, 0x0001, serial}};
    m_script->replies.insert("NUMBER=?;", "NUMBER=" + serial + ";");
    check();
    QCOMPARE(text("Panel1"), QStringLiteral("ОВ-1"));
    QVERIFY2(logText().startsWith(QStringLiteral("VID = 1209, PID = 0001, Serial Number = ОВ-1\n")),
             qPrintable(logText()));
}

void tst_Supervisor::noticeWhileConnectedReopensAndSendsNothing()
{
    connectReader();
    // A value that connecting does not set: it survives only if the connect sequence is not run
    // again.
    m_window->session().link().LastPolledCard = 42;
    m_window->session().supervisor().OnDeviceChange(7);
    QVERIFY(m_window->session().supervisor().Timer1.isActive());
    // Runs the check at once instead of waiting out the delay that the notice has started.
    check();

    // No CloseDevice and no Write: a reader already connected is opened again by its serial number
    // and given its timeouts, nothing more.
    QCOMPARE(m_script->calls, QStringList({"GetListDevices 260 null", "GetListDevices 260 array 1",
                                           "OpenDevice 260 OV000123", "SetTimeouts 3000 3000"}));
    QCOMPARE(logText(), QStringLiteral("VID = 1209, PID = 0001, Serial Number = OV000123\n"));
    QCOMPARE(m_window->session().link().LastPolledCard, quint64(42));
}

void tst_Supervisor::unplugClosesAndBlanks()
{
    connectReader();
    auto *newCards = m_window->findChild<QListWidget *>("lbReadingCard");
    newCards->addItem("123");
    m_script->devices.clear();
    check();

    QCOMPARE(m_script->calls, QStringList({"GetListDevices 260 null", "CloseDevice"}));
    QCOMPARE(m_window->session().link().LinkFlags, quint8(0));
    // The handle has to go together with the flags, or it would still refer to a device that was
    // closed.
    QVERIFY(m_window->session().link().DeviceHandle == nullptr);
    QCOMPARE(newCards->count(), 0);
    QCOMPARE(text("Panel1"), QStringLiteral("-----"));
    QCOMPARE(text("Panel2"), QStringLiteral("-----"));
    QCOMPARE(m_window->findChild<QLineEdit *>("edModBusAddr")->text(), QStringLiteral("-----"));
    QCOMPARE(m_window->findChild<QComboBox *>("cbModBusSpeed")->currentText(), QStringLiteral("-----"));
    QCOMPARE(m_window->findChild<QComboBox *>("cbDevMode")->currentText(), QStringLiteral("-----"));
    // The selected indexes stay; only the shown texts are blanked.
    QCOMPARE(m_window->findChild<QComboBox *>("cbModBusSpeed")->currentIndex(), 1);
}

void tst_Supervisor::unplugKeepsAnUnsavedTable_data()
{
    QTest::addColumn<bool>("readOnConnect"); // else the table comes from CardList.txt
    QTest::addColumn<bool>("edited");        // a card typed into the grid afterwards
    QTest::newRow("loaded, then a card typed") << false << true;
    QTest::newRow("loaded, unchanged") << false << false;
    QTest::newRow("read on connection, then a card typed") << true << true;
    QTest::newRow("read on connection, unchanged") << true << false;
}

// The reader goes away: the grid and the new-card list are emptied, and a
// table changed since it was last loaded or read is first kept in a file
// named by a red line that the emptied log shows.
void tst_Supervisor::unplugKeepsAnUnsavedTable()
{
    QFETCH(bool, readOnConnect);
    QFETCH(bool, edited);
    // Set before connecting, because the table is read as part of the connect sequence.
    m_window->findChild<QCheckBox *>("cbCheckReadCards")->setChecked(readOnConnect);
    // The reader's table: the card 100 with the outputs 0012.
    m_script->replies.insert("READCARD=1;", "READCARD=1,12;");
    m_script->readStream = QByteArray::fromHex("64000000000000000a000000");
    // The file has the same card and outputs as the reader's table plus the surname A, so the
    // saved file later shows which source filled the grid.
    WriteAll(dataFolder() + QStringLiteral("/CardList.txt"), "A;0012;100\r\n");
    connectReader();
    if (!readOnConnect)
        m_window->findChild<QAction *>("CardListtxt1")->trigger();
    QCOMPARE(m_window->cardTable().entryCount(), 1);
    m_window->findChild<QListWidget *>("lbReadingCard")->addItem("555");

    auto *grid = m_window->findChild<QTableView *>("Family");
    if (edited) {
        // The cell editor needs real keyboard focus, so the window has to be on screen before keys
        // are sent.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Row 1 is the blank row below the single card; typing a number there adds a second card.
        const QRect cell = grid->visualRect(m_window->cardTable().index(1, cards::ColumnCardNumber));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The first key goes to the grid and opens the cell editor; the others go to the editor,
        // which has the focus by then, and Return commits 4242.
        QTest::keyClick(grid, '4');
        QTest::keyClicks(QApplication::focusWidget(), "242");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_window->cardTable().entryCount(), 2);
    }
    unplug();

    // An emptied table still has one blank row, so rowCount() is 1 although no card is left.
    QCOMPARE(m_window->cardTable().rowCount(), 1);
    QCOMPARE(m_window->cardTable().row(0), cards::CardRow());
    QCOMPARE(m_window->findChild<QListWidget *>("lbReadingCard")->count(), 0);
    const QStringList files = unsavedFiles();
    // A table unchanged since it was loaded or read can be had again from its source, so no file
    // is made for it.
    QCOMPARE(files.size(), edited ? 1 : 0);
    if (!edited) {
        QVERIFY(!logText().contains(QStringLiteral("несохранённый")));
        return;
    }
    QVERIFY2(QRegularExpression(QStringLiteral("^CardList-unsaved-\\d{8}-\\d{6}\\.txt$")).match(files[0]).hasMatch(),
             qPrintable(files[0]));
    // The typed card has no surname and gets the outputs 0000, hence the line ;0000;4242 after the
    // first card.
    const QString path = dataFolder() + QLatin1Char('/') + files[0];
    // The reader keeps no surnames; the file loaded had one.
    QCOMPARE(ReadAll(path), QByteArray(readOnConnect ? "" : "A") + ";0012;100\r\n;0000;4242\r\n");
    const QString line = QStringLiteral("Считыватель отключён: несохранённый список карт (2 карты) записан в файл ")
                         + QDir::toNativeSeparators(path);
    // Compared whole: what was logged while the reader was connected is gone, and the file is
    // named after the line saying that no reader is attached.
    QCOMPARE(logText(), QStringLiteral("Считыватель не подключён\n") + line + QLatin1Char('\n'));
}

void tst_Supervisor::tableStaysWhenItsFileFails_data()
{
    QTest::addColumn<bool>("onConnect"); // the reader came with "read cards on connection"; else it went
    QTest::addColumn<QString>("failure");
    for (const bool onConnect : {false, true}) {
        const char *when = onConnect ? "reader plugged in" : "reader unplugged";
        QTest::addRow("%s, read-only folder", when) << onConnect << "read-only folder";
        QTest::addRow("%s, full disk", when) << onConnect << "full disk";
    }
}

// A table that was typed and cannot be kept in its file stays in the grid,
// and the log says that it does; nothing half-written is left.
void tst_Supervisor::tableStaysWhenItsFileFails()
{
    QFETCH(bool, onConnect);
    QFETCH(QString, failure);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // For an unplug the reader is connected before the card is typed. In the other case the card
    // is typed first, and the arrival of the reader is what would replace it.
    if (!onConnect)
        connectReader();
    m_window->findChild<QCheckBox *>("cbCheckReadCards")->setChecked(onConnect);
    m_script->replies.insert("READCARD=1;", "READCARD=1,12;");
    m_script->readStream = QByteArray::fromHex("64000000000000000a000000");

    auto *grid = m_window->findChild<QTableView *>("Family");
    // The table holds no card yet, so the row for a new entry is row 0, which is read back below.
    const QRect cell = grid->visualRect(m_window->cardTable().index(m_window->cardTable().entryRow(),
                                                                     cards::ColumnCardNumber));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(grid, '4');
    QTest::keyClicks(QApplication::focusWidget(), "242");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const cards::CardRow typed = m_window->cardTable().row(0);
    QCOMPARE(typed[cards::ColumnCardNumber], QStringLiteral("4242"));

#ifndef Q_OS_UNIX
    QSKIP("a read-only folder and a full disk are made with POSIX calls");
#else
    {
        // The lock or the limit lasts until the end of this block: it covers the failing save and
        // is released before the last part of the test, where a save has to succeed.
        std::unique_ptr<FolderLock> lock;
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == "read-only folder") {
            lock = std::make_unique<FolderLock>(dataFolder());
            if (!lock->locked())
                QSKIP(qPrintable(lock->why));
        } else {
            // If the limit did not take hold, the save would succeed and the case would test
            // nothing, so that is checked first.
            limit = std::make_unique<FileSizeLimit>(FileKindFixture::FullDiskBytes);
            QVERIFY(limit->active());
        }
        if (onConnect) {
            m_script->devices = {{0x1209, 0x0001, "OV000123"}};
            check();
            QVERIFY(m_window->session().link().hasFlag(LinkReady));
        } else {
            unplug();
        }
    }
#endif

    QCOMPARE(m_window->cardTable().entryCount(), 1);
    QCOMPARE(m_window->cardTable().row(0), typed);
    // The table must still count as changed, or the next unplug would empty it without saving.
    QVERIFY(m_window->cardTable().isModified());
    QCOMPARE(unsavedFiles(), QStringList());
    // Hidden files are listed too, so that a temporary file left by the failed save would be
    // found.
    QCOMPARE(QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    const QStringList red = redLogLines();
    const QString failed = QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(dataFolder())
                           + QStringLiteral("/CardList-unsaved-");
    // The file name ends in a time that the test does not know, so the line with the reason is
    // matched by its beginning, wherever it stands among the red lines.
    QVERIFY2(std::any_of(red.begin(), red.end(), [&](const QString &line) { return line.startsWith(failed); }),
             qPrintable(logText()));
    QVERIFY(!red.isEmpty());
    // The summary comes last. On connecting it also says that the reader's table was not loaded,
    // since loading it would overwrite the typed card that no file holds.
    QCOMPARE(red.last(), onConnect ? QStringLiteral("Считыватель подключён: несохранённый список карт (1 карта) не записан "
                                                    "в файл и оставлен в таблице, таблица считывателя не загружена")
                                   : QStringLiteral("Считыватель отключён: несохранённый список карт (1 карта) не записан "
                                                    "в файл и оставлен в таблице"));
    // Once the folder takes files again, the next loss keeps the table there.
    if (!onConnect) {
        // Unticked so that this connection does not read the reader's table in place of the typed
        // one before the unplug.
        m_window->findChild<QCheckBox *>("cbCheckReadCards")->setChecked(false);
        connectReader();
    }
    unplug();
    // This time the save succeeds, and with a file in place the grid may be emptied.
    QCOMPARE(unsavedFiles().size(), 1);
    QCOMPARE(m_window->cardTable().entryCount(), 0);
}

// The log file keeps the lines that the next link check empties from the
// window, each with its time and E for a red line, I for a black one.
void tst_Supervisor::eventLogFileKeepsWhatTheCheckClears()
{
    connectReader();
    m_window->cardTable().LoadRows({{"  1", "", "0001", "77"}});
    m_script->writeResult = 1; // the reader dropped: the write is not taken
    // The button sends the table to the reader; the refused write gives the red line that the next
    // check clears from the window.
    m_window->findChild<QPushButton *>("btSort")->click();
    QVERIFY(ReaderSettled(*m_window));
    const QString failure = QStringLiteral("Ошибка записи карт: считыватель не принял данные (команда записи)");
    QVERIFY2(logText().contains(failure), qPrintable(logText()));
    unplug();
    QVERIFY(!logText().contains(failure));

    const QStringList lines = QString::fromUtf8(ReadAll(stateFolder() + QStringLiteral("/events.log")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList flagged; // "<flag> <text>" without the time
    // The time holds no space, so dropping the first field leaves the flag and the text, such as E
    // followed by the failure message.
    for (const QString &line : lines)
        flagged << line.section(QLatin1Char(' '), 1);
    const qsizetype failed = flagged.indexOf(QStringLiteral("E ") + failure);
    QVERIFY2(failed >= 0, qPrintable(lines.join('\n')));
    QVERIFY(flagged.contains(QStringLiteral("I VID = 1209, PID = 0001, Serial Number = OV000123")));
    // The table whose write failed counts as unsaved, so the unplug saves it and logs that last.
    // The path of the file follows the part compared here.
    QVERIFY(flagged.last().startsWith(QStringLiteral("E Считыватель отключён: несохранённый список карт (1 карта)")));
}

void tst_Supervisor::readOnConnect_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("typed");   // the table typed into the grid; else loaded from CardList.txt
    QTest::addColumn<bool>("editing"); // the surname still in its editor, Enter not pressed
    QTest::addColumn<bool>("answers"); // the reader answers the read of its table
    QTest::addColumn<bool>("replaced");
    QTest::newRow("ticked, typed table: kept in a file and replaced") << true << true << false << true << true;
    // Text in an open editor counts as typed: the surname must be in the kept file although Enter
    // was not pressed.
    QTest::newRow("ticked, surname being typed: kept with it") << true << true << true << true << true;
    QTest::newRow("ticked, table as loaded: replaced, nothing kept") << true << false << false << true << true;
    // The file is not written before the reader's table has arrived, so a read without an answer
    // leaves neither a file nor a changed grid.
    QTest::newRow("ticked, no answer: typed table stays, nothing kept") << true << true << false << false << false;
    QTest::newRow("unticked: typed table untouched, nothing kept") << false << true << false << true << false;
}

// A table typed while no reader was attached, then a reader plugged in with
// "read cards on connection" ticked: the reader's table takes the grid's
// place, and what was typed is first kept in a file named by a red line.
void tst_Supervisor::readOnConnect()
{
    QFETCH(bool, ticked);
    QFETCH(bool, typed);
    QFETCH(bool, editing);
    QFETCH(bool, answers);
    QFETCH(bool, replaced);
    auto *box = m_window->findChild<QCheckBox *>("cbCheckReadCards");
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Clicked as a user would do it. The point 2 pixels from the left edge, at half the height,
    // aims at the tick box itself, since the space beyond the label need not take clicks.
    if (box->isChecked() != ticked)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
    QCOMPARE(box->isChecked(), ticked);

    const QList<cards::CardRow> before{{"  1", "Ivanov", "0000", "4242"}, {}};
    if (typed) {
        auto *grid = m_window->findChild<QTableView *>("Family");
        const auto clickCell = [&](int column) {
            const QRect cell = grid->visualRect(m_window->cardTable().index(0, column));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        };
        // The number is typed first and the surname second, so that the surname's editor is the
        // one that may be left open.
        clickCell(cards::ColumnCardNumber);
        QTest::keyClick(grid, '4');
        QTest::keyClicks(QApplication::focusWidget(), "242");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        clickCell(cards::ColumnSurname);
        QTest::keyClick(grid, 'I');
        QTest::keyClicks(QApplication::focusWidget(), "vanov");
        if (!editing)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        WriteAll(dataFolder() + QStringLiteral("/CardList.txt"), "Ivanov;0000;4242\r\n");
        m_window->findChild<QAction *>("CardListtxt1")->trigger();
    }
    QList<cards::CardRow> rows;
    for (int r = 0; r < m_window->cardTable().rowCount(); ++r)
        rows << m_window->cardTable().row(r);
    // While the editor is open the surname is not in the table yet, so the rows cannot be
    // compared; a line editor with the focus shows that typing is still going on.
    if (editing)
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    else
        QCOMPARE(rows, before);

    // The reader's table: the card 100 with the outputs 0012.
    if (answers)
        m_script->replies.insert("READCARD=1;", "READCARD=1,12;");
    // The stream is set even in the case without an answer: lacking the READCARD reply, none of it
    // may reach the grid.
    m_script->readStream = QByteArray::fromHex("64000000000000000a000000");
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    check();

    rows.clear();
    for (int r = 0; r < m_window->cardTable().rowCount(); ++r)
        rows << m_window->cardTable().row(r);
    const QList<cards::CardRow> readersTable{{"  1", "", "0012", "100"}, {}};
    QCOMPARE(rows, replaced ? readersTable : before);
    // One request when ticked, also when no answer comes: the read is not repeated.
    QCOMPARE(m_script->callsStartingWith("Write READCARD").size(), ticked ? 1 : 0);

    const QStringList files = unsavedFiles();
    // A file is needed just for a table that was typed and then replaced. One that stayed is still
    // in the grid, and a loaded one is still in CardList.txt.
    const bool kept = replaced && typed;
    QCOMPARE(files.size(), kept ? 1 : 0);
    if (!kept) {
        QVERIFY(!logText().contains(QStringLiteral("несохранённый")));
        return;
    }
    const QString path = dataFolder() + QLatin1Char('/') + files[0];
    // Holds the typed card and not the reader's card 100: the rows are saved as they stood before
    // the replacement.
    QCOMPARE(ReadAll(path), QByteArray("Ivanov;0000;4242\r\n"));
    const QString line = QStringLiteral("Считыватель подключён: таблица заменена картами считывателя, "
                                        "несохранённый список карт (1 карта) записан в файл ")
                         + QDir::toNativeSeparators(path);
    QVERIFY2(logText().split(QLatin1Char('\n')).contains(line), qPrintable(logText()));
    QVERIFY(redLogLines().contains(line));
}

// One row per line of the supervisor's state table: what a check does from
// each state for each outcome of finding and opening the reader.
void tst_Supervisor::checkOutcomes_data()
{
    QTest::addColumn<bool>("connectedBefore");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("connectedAfter");
    QTest::addColumn<int>("closes");
    QTest::addColumn<bool>("sentCommands");

    // Two starting states by six outcomes give twelve rows.
    for (bool connected : {false, true}) {
        const char *from = connected ? "connected" : "no reader";
        // A failed list call tells nothing about the reader, so the state from before the check
        // stays. An empty first list or a failed open does end a connection, with one close.
        QTest::addRow("%s, first list call fails", from) << connected << "firstListFails" << connected << 0 << false;
        QTest::addRow("%s, no device", from) << connected << "noDevice" << false << (connected ? 1 : 0) << false;
        // The first call counted a device and the second fetched none: this is handled like a
        // failed call, not like an unplug.
        QTest::addRow("%s, second list reports none", from) << connected << "secondListEmpty" << connected << 0 << false;
        QTest::addRow("%s, second list call fails", from) << connected << "secondListFails" << connected << 0 << false;
        QTest::addRow("%s, open fails", from) << connected << "openFails" << false << (connected ? 1 : 0) << false;
        // Opening sends queries if no reader was connected before, and none to a reader that
        // already was.
        QTest::addRow("%s, open succeeds", from) << connected << "opens" << true << 0 << !connected;
    }
}

void tst_Supervisor::checkOutcomes()
{
    QFETCH(bool, connectedBefore);
    QFETCH(QString, outcome);
    QFETCH(bool, connectedAfter);
    QFETCH(int, closes);
    QFETCH(bool, sentCommands);

    if (connectedBefore)
        connectReader();
    // The reader is listed by default, and each outcome tested below spoils one step of the check;
    // "opens" matches no branch and leaves the script as it is.
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    if (outcome == "firstListFails")
        m_script->firstListResult = 5;
    else if (outcome == "noDevice")
        m_script->devices.clear();
    else if (outcome == "secondListEmpty")
        m_script->secondListDevices = QList<ScriptedBridge::Device>{};
    else if (outcome == "secondListFails")
        m_script->secondListResult = 5;
    else if (outcome == "openFails")
        m_script->openResult = 3;

    check();

    const quint8 expectedFlags = connectedAfter ? (LinkOpen | LinkReady) : 0;
    QCOMPARE(m_window->session().link().LinkFlags, expectedFlags);
    QCOMPARE(m_script->closeCount, closes);
    QCOMPARE(!m_script->callsStartingWith("Write").isEmpty(), sentCommands);
    // Timer2 runs after every outcome in the table, the failures included.
    QVERIFY(m_window->session().supervisor().Timer2.isActive());
}

void tst_Supervisor::missingLibraryShowsBoxAtEveryCheck()
{
    m_libraryPresent = false;
    check();
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes[0].title, QStringLiteral("Orvanta Firmware Loader"));
    QCOMPARE(m_prompts->boxes[0].text, QStringLiteral("Драйвер устройств VX не установлен."));
    // The check stops before it empties the log, so the design text is still there.
    QCOMPARE(logText(), QStringLiteral("mLog"));
    QVERIFY(m_window->session().supervisor().Timer2.isActive());
    QVERIFY(!m_window->session().link().isLoaded());

    check();
    QCOMPARE(m_prompts->boxes.size(), 2);
    // A failed load is not remembered: each of the two checks ran the loader again.
    QCOMPARE(m_loadAttempts, 2);

    // Once the library is there, the next check loads it and goes on.
    m_libraryPresent = true;
    check();
    QCOMPARE(m_prompts->boxes.size(), 2);
    QCOMPARE(m_script->calls.value(0), QStringLiteral("GetListDevices 260 null"));
}

void tst_Supervisor::badSettingReplyIsARedLine()
{
    // An empty mode value is no number and the speed query is refused: each is
    // a red line, and the connection goes on with the next step.
    m_script->replies.insert("DEVICE_MODE=?;", "DEVICE_MODE=;");
    m_script->replies.insert("MODBUS_SPEED=?;", "ERROR=MODBUS_SPEED;");
    // The cards are read after the settings, so ticking this lets the test see that the sequence
    // went on past both bad replies.
    m_window->findChild<QCheckBox *>("cbCheckReadCards")->setChecked(true);
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    ConnectionSupervisor &supervisor = m_window->session().supervisor();
    check();

    QVERIFY(m_prompts->boxes.isEmpty());
    // The empty value shows as nothing between the quotes, and the next setting follows at once:
    // the error did not end the sequence.
    QVERIFY2(logText().contains("Чтение DevMode\nDevMode: ответ считывателя не число: «»\nЧтение ModBusAddr\n"),
             qPrintable(logText()));
    QVERIFY2(logText().contains("Чтение ModBusSpeed\nModBusSpeed: считыватель отказал (ERROR=MODBUS_SPEED)\n"),
             qPrintable(logText()));
    QCOMPARE(m_script->callsStartingWith("Write MODBUS_ADDR").size(), 1);
    QCOMPARE(m_script->callsStartingWith("Write READCARD").size(), 1);
    QVERIFY(supervisor.Timer2.isActive());
    QCOMPARE(m_window->session().link().LastPolledCard, ConnectedPollMarker);
    QVERIFY(m_window->session().link().hasFlag(LinkReady));
}

void tst_Supervisor::burstOfNoticesGivesOneCheck()
{
    ConnectionSupervisor &supervisor = m_window->session().supervisor();
    // Here Timer1 is left to the clock, because its delay is what is tested.
    QSignalSpy ticks(&supervisor.Timer1, &QTimer::timeout);
    // Three notices about 100 ms apart. None may bring a tick before the loop ends, and together
    // they bring one: a notice restarts the wait and does not add a check of its own.
    for (int i = 0; i < 3; ++i) {
        supervisor.OnDeviceChange(7);
        QTest::qWait(100);
    }
    QCOMPARE(ticks.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 1, 2000);
    QTest::qWait(700);
    QCOMPARE(ticks.count(), 1);
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(m_script->callsStartingWith("GetListDevices 260 null").size(), 1);
}

void tst_Supervisor::otherNoticesAreIgnored()
{
    // The code of the notice decides: 7 starts Timer1, as
    // noticeWhileConnectedReopensAndSendsNothing() shows, and this one does not.
    m_window->session().supervisor().OnDeviceChange(0x8000);
    QVERIFY(!m_window->session().supervisor().Timer1.isActive());
}

// One poll at a time: a tick while a poll waits adds none, and the next one
// is timed from the end of the last.
void tst_Supervisor::pollsNeverPileUp()
{
    connectReader();
    ConnectionSupervisor &supervisor = m_window->session().supervisor();
    // Stopped so that the two calls below are the only ticks.
    supervisor.Timer2.stop();
    supervisor.Timer2Timer();
    supervisor.Timer2Timer();
    // Timer2 rests while the poll waits and is started again at its end, so a slow reader
    // stretches the gap between polls and no queue builds up.
    QVERIFY(!supervisor.Timer2.isActive());
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(m_script->callsStartingWith("Write"), QStringList{"Write CARDNUMBER=?;"});
    QVERIFY(supervisor.Timer2.isActive());
    // A repeating timer would go on ticking during the next poll.
    QVERIFY(supervisor.Timer2.isSingleShot());
}

// A connected reader that stops answering the poll gets one red line, and one
// line when it answers again; not a line a poll.
void tst_Supervisor::silentReaderGetsOneLine()
{
    connectReader();
    auto *log = m_window->findChild<QTextEdit *>("mLog");
    log->clear();
    ConnectionSupervisor &supervisor = m_window->session().supervisor();
    const QString silent = QStringLiteral("Считыватель не отвечает");
    const QString again = QStringLiteral("Считыватель снова отвечает");
    // An empty entry means no answer. Three silent polls give one line, two answered ones give
    // another, and the last silence gives a third: three lines from six polls.
    const QByteArrayList answers{"", "", "", "CARDNUMBER=0;", "CARDNUMBER=0;", ""};
    for (const QByteArray &answer : answers) {
        if (answer.isEmpty())
            m_script->replies.remove("CARDNUMBER=?;");
        else
            m_script->replies.insert("CARDNUMBER=?;", answer);
        // A tick from the clock would add a poll that the list of answers does not account for.
        supervisor.Timer2.stop();
        supervisor.Timer2Timer();
        QVERIFY(ReaderSettled(*m_window));
    }
    QCOMPARE(log->toPlainText().split('\n', Qt::SkipEmptyParts), (QStringList{silent, again, silent}));
    QCOMPARE(redLogLines(), (QStringList{silent, silent}));
}

// A reader pulled out does not answer the poll that comes before the link
// check: it is gone from the list, and the log says only that.
void tst_Supervisor::unpluggedReaderIsNoSilentOne()
{
    connectReader();
    auto *log = m_window->findChild<QTextEdit *>("mLog");
    ConnectionSupervisor &supervisor = m_window->session().supervisor();
    // The reader is gone, but no check has run since, so the window still takes it for connected
    // when the polls start.
    m_script->devices.clear();
    m_script->replies.remove("CARDNUMBER=?;");
    // Two polls go unanswered and still log nothing red. What keeps them quiet is that the reader
    // is not listed; the end of the test shows the same silence from a listed one.
    for (int poll = 0; poll < 2; ++poll) {
        supervisor.Timer2.stop();
        supervisor.Timer2Timer();
        QVERIFY(ReaderSettled(*m_window));
    }
    QVERIFY2(redLogLines().isEmpty(), qPrintable(log->toPlainText()));
    check();
    QCOMPARE(log->toPlainText().split('\n', Qt::SkipEmptyParts), QStringList{QStringLiteral("Считыватель не подключён")});
    // The file is read as well, because check() empties the window: a wrong line shown before that
    // would be left only here.
    QFile events(QDir(stateFolder()).filePath(QStringLiteral("events.log")));
    QVERIFY(events.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(events.readAll());
    QVERIFY2(written.contains(QStringLiteral("Считыватель не подключён")), qPrintable(written));
    QVERIFY2(!written.contains(QStringLiteral("не отвечает")), qPrintable(written));

    // Plugged in again and silent while listed: that is a silent reader.
    connectReader();
    supervisor.Timer2.stop();
    supervisor.Timer2Timer();
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(redLogLines(), QStringList{QStringLiteral("Считыватель не отвечает")});
}

QStringList tst_Supervisor::redLogLines() const
{
    return RedLogLines(*m_window->findChild<QTextEdit *>("mLog"));
}

namespace {

// One line of the bridge's report: a word for the kind, then key=value fields parted by tabs. The
// holder is pid/program, so 4242/minicom becomes the program minicom with pid 4242 in the message.
const QByteArray BusyLine = "busy\tport=/dev/ttyACM0\tid=1209:0001\tholder=4242/minicom\n";
const QString BusyMessage = QStringLiteral("Порт /dev/ttyACM0 (считыватель 1209:0001) занят программой minicom "
                                           "(pid 4242): закройте её и переподключите считыватель");
// The message of this system: Windows has its own fix.
#ifdef Q_OS_WIN
const QString NotAllowedMessage =
    QStringLiteral("Порт /dev/ttyUSB0 (устройство 1a86:7523) не открыт: его нет в списке разрешённых устройств "
                   "/etc/ovusb/devices; если это считыватель, выполните «reader-cli allow 1a86:7523» в командной "
                   "строке, запущенной от имени администратора, и переподключите его");
#else
const QString NotAllowedMessage =
    QStringLiteral("Порт /dev/ttyUSB0 (устройство 1a86:7523) не открыт: его нет в списке разрешённых устройств "
                   "/etc/ovusb/devices; если это считыватель, выполните «sudo reader-cli allow 1a86:7523» "
                   "(строка в /etc/ovusb/devices и правило udev) и переподключите его");
#endif
// The product is empty here, and the expected message names the device by its port and id alone.
const QByteArray NotAllowedLine =
    "notallowed\tport=/dev/ttyUSB0\tid=1a86:7523\tproduct=\tallowlist=/etc/ovusb/devices\n";

} // namespace

// The bridge's diagnosis, in red after the device lines, whenever a check
// opened no reader; a check that opened one asks for none.
void tst_Supervisor::diagnosesWhenNoReaderOpened_data()
{
    QTest::addColumn<bool>("connectedBefore");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("offersDiagnosis");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("red");

    const QString device = QStringLiteral("VID = 1209, PID = 0001, Serial Number = OV000123\n");
    const QString notConnected = QStringLiteral("Считыватель не подключён\n");
    // The line saying that no reader is connected comes first and is not red; the reasons follow
    // in the order in which the bridge gives them.
    const QString both = notConnected + NotAllowedMessage + '\n' + BusyMessage + '\n';
    QTest::newRow("no device") << false << "noDevice" << true << both
                               << QStringList{NotAllowedMessage, BusyMessage};
    QTest::newRow("open fails") << false << "openFails" << true << device + both
                                << QStringList{NotAllowedMessage, BusyMessage};
    QTest::newRow("reader gone while connected") << true << "noDevice" << true << both
                                                 << QStringList{NotAllowedMessage, BusyMessage};
    QTest::newRow("list call fails, no reader") << false << "firstListFails" << true << both
                                                << QStringList{NotAllowedMessage, BusyMessage};
    QTest::newRow("reopens while connected") << true << "opens" << true << device << QStringList{};
    // The log is emptied and nothing is added: the connection stands, so there is no reason to
    // give.
    QTest::newRow("list call fails while connected") << true << "firstListFails" << true << QString() << QStringList{};
    QTest::newRow("bridge without diagnosis") << false << "openFails" << false << device + notConnected
                                              << QStringList{};
    QTest::newRow("no device, bridge without diagnosis") << false << "noDevice" << false << notConnected
                                                         << QStringList{};
}

void tst_Supervisor::diagnosesWhenNoReaderOpened()
{
    QFETCH(bool, connectedBefore);
    QFETCH(QString, outcome);
    QFETCH(bool, offersDiagnosis);
    QFETCH(QString, log);
    QFETCH(QStringList, red);

    // BusyLine comes twice and its message is expected once: a repeated reason is shown a single
    // time.
    if (offersDiagnosis)
        m_script->diagnostics = NotAllowedLine + BusyLine + BusyLine;
    if (connectedBefore)
        connectReader();
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    if (outcome == "noDevice")
        m_script->devices.clear();
    else if (outcome == "openFails")
        m_script->openResult = 6;
    else if (outcome == "firstListFails")
        m_script->firstListResult = 5;
    check();

    QCOMPARE(logText(), log);
    QCOMPARE(redLogLines(), red);
    // The red lines also tell whether the bridge was asked: none are expected when a reader stays
    // connected or when the bridge offers no diagnosis, and then no call is made either.
    QCOMPARE(m_script->callsStartingWith("GetDiagnostics").size(), red.isEmpty() ? 0 : 1);
}

// Each check empties the log first; a reason that still holds is shown again,
// so a notice about some other device never leaves the user without it.
void tst_Supervisor::diagnosesShownAgainAfterTheLogIsCleared()
{
    m_script->diagnostics = BusyLine;
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    // The open fails in all three checks; what changes is the reason that the bridge gives.
    m_script->openResult = 6;
    check();
    QCOMPARE(redLogLines(), QStringList{BusyMessage});

    m_window->session().supervisor().OnDeviceChange(7);
    check();
    QCOMPARE(redLogLines(), QStringList{BusyMessage});

    // With no reason left the red line goes, although the reader still cannot be opened.
    m_script->diagnostics = QByteArray();
    check();
    QCOMPARE(redLogLines(), QStringList{});
}

// A reader listed but not opened (another program holds it) is tried again
// every BusyRetryMs, with no device notice, until it opens or goes.
void tst_Supervisor::busyReaderTriedAgain_data()
{
    QTest::addColumn<bool>("listedAfterwards");
    QTest::addColumn<int>("openResultAfterwards");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("triedAgain");

    // The retries end in two ways, when the reader opens or when it leaves the list; a reader
    // still held starts the wait again.
    QTest::newRow("let go") << true << 0 << true << false;
    QTest::newRow("still held") << true << 6 << false << true;
    QTest::newRow("unplugged") << false << 0 << false << false;
}

void tst_Supervisor::busyReaderTriedAgain()
{
    QFETCH(bool, listedAfterwards);
    QFETCH(int, openResultAfterwards);
    QFETCH(bool, connected);
    QFETCH(bool, triedAgain);

    ConnectionSupervisor &supervisor = m_window->session().supervisor();
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    m_script->openResult = 6;
    // A poll that the reader answers lists nothing: the lists counted below
    // are the checks'.
    m_script->replies.insert("CARDNUMBER=?;", "CARDNUMBER=0;");
    check();
    QVERIFY(!m_window->session().link().hasFlag(LinkOpen));
    QVERIFY(supervisor.RetryTimer.isActive());
    QCOMPARE(supervisor.RetryTimer.interval(), ConnectionSupervisor::BusyRetryMs);

    if (!listedAfterwards)
        m_script->devices.clear();
    m_script->openResult = openResultAfterwards;
    // RetryTimer is run by the clock here. wait() returns at the first timeout, and four intervals
    // are the upper bound, which leaves room for a slow machine.
    QSignalSpy retries(&supervisor.RetryTimer, &QTimer::timeout);
    QVERIFY(retries.wait(4 * ConnectionSupervisor::BusyRetryMs));
    QVERIFY(ReaderSettled(*m_window));
    // One list from the first check and one from the retry; a third would mean that something else
    // had started a check as well.
    QCOMPARE(m_script->callsStartingWith("GetListDevices 260 null").size(), 2);
    QCOMPARE(m_window->session().link().hasFlag(LinkReady), connected);
    QCOMPARE(supervisor.RetryTimer.isActive(), triedAgain);
    if (connected)
        QCOMPARE(text("Panel1"), QStringLiteral("OV000123"));
}

// The window is made of widgets, so these tests need a full QApplication and not just a core one.
QTEST_MAIN(tst_Supervisor)
#include "tst_supervisor.moc"
