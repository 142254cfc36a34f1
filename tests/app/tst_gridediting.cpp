#include "cards/cardtablemodel.h"
#include "filebytes.h"
#include "app/helpcommands.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using cards::CardRow;

// The card grid of the real main window driven as a person drives it: mouse
// clicks on the cells, keys sent where the keyboard sends them, commands
// given while a cell is being edited.
class tst_GridEditing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedKeysGoIntoTheCurrentCell_data();
    void typedKeysGoIntoTheCurrentCell();
    void commandsCommitAnOpenEdit_data();
    void commandsCommitAnOpenEdit();
    void rowZeroIsCurrentAfterTheTableIsReplaced_data();
    void rowZeroIsCurrentAfterTheTableIsReplaced();
    void f1KeyOpensTheHelpOfTheMenu();

private:
    QTableView *grid() const { return m_window->findChild<QTableView *>("Family"); }
    QComboBox *box(int output) const
    {
        return m_window->findChild<QComboBox *>(QStringLiteral("cbOut%1").arg(output));
    }
    cards::CardTableModel &table() const { return m_window->cardTable(); }
    void showWindow();
    void clickCell(int row, int column);
    // Each character to the widget that has the keyboard focus at that moment.
    void type(const QString &text);
    // The editor open on the current cell, if any.
    QLineEdit *openEditor() const { return qobject_cast<QLineEdit *>(grid()->indexWidget(grid()->currentIndex())); }

    QTemporaryDir *m_dataFolder = nullptr;
    ScriptedBridge *m_script = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
};

void tst_GridEditing::init()
{
    m_dataFolder = new QTemporaryDir;
    m_script = new ScriptedBridge;
    m_prompts = new RecordingPrompts;
    m_window = new MainWindow([this] { return m_script->table(); }, m_dataFolder->path());
    m_window->session().supervisor().Timer1.stop();
    m_window->session().link().bridge = m_script->table();
    m_window->session().link().LinkFlags = LinkOpen | LinkReady; // the scripted reader is connected
}

void tst_GridEditing::cleanup()
{
    SetHelpOpener({});
    delete m_window;
    delete m_prompts;
    delete m_script;
    delete m_dataFolder;
}

void tst_GridEditing::showWindow()
{
    m_window->show();
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    grid()->setFocus();
}

void tst_GridEditing::clickCell(int row, int column)
{
    const QRect cell = grid()->visualRect(table().index(row, column));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
}

void tst_GridEditing::type(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void tst_GridEditing::typedKeysGoIntoTheCurrentCell_data()
{
    QTest::addColumn<QString>("entry"); // the card number of the one entry
    QTest::newRow("a row starting with the typed digit") << QStringLiteral("1234567890123");
    QTest::newRow("no row starting with it") << QStringLiteral("555");
}

// A click on the cell that is already current, then typing at once: every
// key goes into that cell, none searches the rows.
void tst_GridEditing::typedKeysGoIntoTheCurrentCell()
{
    QFETCH(QString, entry);
    table().LoadRows({{QStringLiteral("  1"), QString(), QStringLiteral("0000"), entry}});
    showWindow();
    clickCell(1, cards::ColumnCardNumber);
    clickCell(1, cards::ColumnCardNumber);

    type(QStringLiteral("1999"));
    QCOMPARE(grid()->currentIndex(), table().index(1, cards::ColumnCardNumber));
    QVERIFY(openEditor());
    QCOMPARE(openEditor()->text(), QStringLiteral("1999"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QCOMPARE(table().row(0), (CardRow{"  1", "", "0000", entry}));
    QCOMPARE(table().row(1), (CardRow{"  2", "", "0000", "1999"}));
    QCOMPARE(table().rowCount(), 3);

    // Without a key, the click on the current cell still opens its editor,
    // once the time for a double click has passed.
    clickCell(2, cards::ColumnCardNumber);
    clickCell(2, cards::ColumnCardNumber);
    QVERIFY(!openEditor());
    QTRY_VERIFY(openEditor());
    QCOMPARE(grid()->currentIndex(), table().index(2, cards::ColumnCardNumber));
}

void tst_GridEditing::commandsCommitAnOpenEdit_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("column"); // the cell being edited
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved"); // the card list file written, when the command writes one
    QTest::addColumn<int>("row");          // 1: the entry row, below the one entry
    const int surname = cards::ColumnSurname;
    const int number = cards::ColumnCardNumber;
    QTest::newRow("menu Сохранить в CardList.txt") << "CardListtxt2" << surname << "Petrov"
                                                    << QByteArray("Petrov;0001;77\r\n") << 0;
    QTest::newRow("menu Сохранить...") << "SaveCards1" << surname << "Petrov" << QByteArray("Petrov;0001;77\r\n") << 0;
    QTest::newRow("button Сохранить карты") << "btSort" << number << "88" << QByteArray() << 0;
    QTest::newRow("F1") << "F1" << surname << "Petrov" << QByteArray() << 0;
    QTest::newRow("menu Exit") << "Exit1" << surname << "Petrov" << QByteArray() << 0;
    QTest::newRow("close box") << "close" << surname << "Petrov" << QByteArray() << 0;
    // In the entry row, what is being typed is a new card.
    QTest::newRow("entry row, menu Сохранить в CardList.txt")
        << "CardListtxt2" << number << "31337" << QByteArray("Ivanov;0001;77\r\n;0000;31337\r\n") << 1;
    QTest::newRow("entry row, menu Сохранить...")
        << "SaveCards1" << surname << "Petrov" << QByteArray("Ivanov;0001;77\r\nPetrov;0000;\r\n") << 1;
    QTest::newRow("entry row, button Сохранить карты") << "btSort" << number << "31337" << QByteArray() << 1;
}

// What is being typed into a cell is in the table before any command acts.
void tst_GridEditing::commandsCommitAnOpenEdit()
{
    QFETCH(QString, command);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    QFETCH(int, row);
    SetHelpOpener([](const QUrl &) { return true; });
    m_prompts->saveAnswer = m_dataFolder->filePath(QStringLiteral("chosen.txt"));
    m_script->onWrite = [this](const QByteArray &written) {
        // Acknowledges (0x06) the write command and the one block of a one-card table.
        m_script->readStream += written.startsWith("WRITECARD") ? QByteArray(1, '\x06') : QByteArray(2, '\x06');
    };
    table().LoadRows({{QStringLiteral("  1"), QStringLiteral("Ivanov"), QStringLiteral("0001"), QStringLiteral("77")}});
    showWindow();
    clickCell(row, column);
    QTest::keyClick(grid(), Qt::Key_F2);
    QVERIFY(openEditor());
    openEditor()->selectAll();
    type(typed);

    if (command == "F1")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    else if (command == "btSort")
        m_window->findChild<QPushButton *>(command)->animateClick();
    else if (command == "close")
        m_window->close();
    else
        m_window->findChild<QAction *>(command)->trigger();
    QTRY_VERIFY(!openEditor());
    QVERIFY(ReaderSettled(*m_window));

    QCOMPARE(table().cell(row, column), typed);
    if (row == 1) {
        QCOMPARE(table().rowCount(), 3);
        QCOMPARE(table().row(1), (cards::CardRow{QStringLiteral("  2"), column == cards::ColumnSurname ? typed : QString(),
                                                QStringLiteral("0000"), column == cards::ColumnCardNumber ? typed : QString()}));
    }
    if (command == "CardListtxt2")
        QCOMPARE(ReadAll(m_dataFolder->filePath(QStringLiteral("CardList.txt"))), saved);
    if (command == "SaveCards1")
        QCOMPARE(ReadAll(m_prompts->saveAnswer), saved);
    if (command == "btSort" && row == 0) {
        // The one record sent carries the typed number 88.
        QCOMPARE(m_script->writes.value(1).left(8), QByteArray::fromHex("5800000000000000"));
    }
    if (command == "btSort" && row == 1) {
        // Two records, 77 and the typed 31337 (0x7A69), sorted.
        QCOMPARE(m_script->writes.value(0), QByteArray("WRITECARD=0,24;"));
        QCOMPARE(m_script->writes.value(1).mid(12, 8), QByteArray::fromHex("697A000000000000"));
    }
}

void tst_GridEditing::rowZeroIsCurrentAfterTheTableIsReplaced_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("file load") << QStringLiteral("load");
    QTest::newRow("read from the reader") << QStringLiteral("read");
    QTest::newRow("cleared when the reader goes") << QStringLiteral("unplug");
}

// After the table is replaced, row 0's card number cell is current and the
// output boxes show row 0, so Enter and "Удалить выбранную строку" act at
// once, without a click first.
void tst_GridEditing::rowZeroIsCurrentAfterTheTableIsReplaced()
{
    QFETCH(QString, how);
    table().LoadRows({{"  1", "", "2000", "1"}, {"  2", "", "2000", "2"}, {"  3", "", "2000", "3"}});
    showWindow();
    clickCell(2, cards::ColumnSurname);
    QCOMPARE(box(4)->currentIndex(), 2);

    if (how == "load") {
        WriteAll(m_dataFolder->filePath(QStringLiteral("CardList.txt")), "A;0012;100\r\nB;0000;200\r\n");
        m_window->findChild<QAction *>("CardListtxt1")->trigger();
    } else if (how == "read") {
        // Records of the cards 100 (outputs 0012) and 200 (0000).
        m_script->replies.insert("READCARD=1;", "READCARD=1,24;");
        m_script->readStream = QByteArray::fromHex("64000000000000000a000000" "c80000000000000000000000");
        m_window->findChild<QPushButton *>("Button4")->animateClick();
    } else {
        m_script->devices = {{0x1209, 0x0001, "OV1"}};
        m_window->session().supervisor().Timer1Timer();
        QVERIFY(ReaderSettled(*m_window));
        m_script->devices.clear();
        m_window->session().supervisor().Timer1Timer();
        QVERIFY(ReaderSettled(*m_window));
    }
    QTRY_COMPARE(grid()->currentIndex(), table().index(0, cards::ColumnCardNumber));
    const bool empty = how == "unplug";
    QCOMPARE(table().rowCount(), empty ? 1 : 3);
    QCOMPARE(box(1)->currentIndex(), empty ? 0 : 2);
    QCOMPARE(box(2)->currentIndex(), empty ? 0 : 1);
    QCOMPARE(box(4)->currentIndex(), 0);

    if (empty) {
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(table().rowCount(), 2);
        return;
    }
    QTest::mouseClick(m_window->findChild<QPushButton *>("btDel"), Qt::LeftButton);
    QCOMPARE(table().rowCount(), 2);
    QCOMPARE(table().cell(0, cards::ColumnCardNumber), QStringLiteral("200"));
}

void tst_GridEditing::f1KeyOpensTheHelpOfTheMenu()
{
    QList<QUrl> opened;
    SetHelpOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    showWindow();
    m_window->findChild<QAction *>("N3")->trigger();
    QCOMPARE(opened.size(), 1);
    QTest::keyClick(grid(), Qt::Key_F1);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[1], opened[0]);
}

QTEST_MAIN(tst_GridEditing)
#include "tst_gridediting.moc"
