/*
 * Drives a complete main window by key events and checks focus, tabs, table contents, log and
 * saved file. init() builds a new window for each test on a scripted bridge, recorded prompts and
 * a temporary data folder, and cleanup() takes them down in reverse. A test first loads its rows,
 * then calls showWindow(), since keys go to the focused widget and there is none before the window
 * is active. After that, press() and type() send the keys, while focusName() turns the focused
 * widget into a name the data tables can hold.
 */
#include "cards/cardtablemodel.h"
#include "filebytes.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"
#include "offscreenscreen.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using cards::CardRow;

// The window used from the keyboard alone: every key is a real key event sent
// to the widget that has the focus at that moment.
class tst_Keyboard : public QObject
{
    Q_OBJECT
private slots:
    // Run by Qt Test around each data row and not just each test function, so no row sees the
    // table, focus or log of the one before.
    void init();
    void cleanup();

    void tabLeavesTheGrid_data();
    void tabLeavesTheGrid();
    void tabReachesEveryControl();
    void controlKeysSwitchTabs_data();
    void controlKeysSwitchTabs();
    void deleteKeyDeletesTheSelection_data();
    void deleteKeyDeletesTheSelection();
    void menuMnemonics_data();
    void menuMnemonics();
    void menuShortcutsWhileACellIsEdited_data();
    void menuShortcutsWhileACellIsEdited();

private:
    // These helpers look the controls up by object name on each call. A control renamed in the
    // window gives null here, not a compile error.
    QTableView *grid() const { return m_window->findChild<QTableView *>("Family"); }
    QTabWidget *tabs() const { return m_window->findChild<QTabWidget *>("pcCardControl"); }
    QListWidget *newCards() const { return m_window->findChild<QListWidget *>("lbReadingCard"); }
    cards::CardTableModel &table() const { return m_window->cardTable(); }
    // Null unless a line edit is open on the current cell, so it serves both to reach the editor
    // and to check that it has closed.
    QLineEdit *openEditor() const { return qobject_cast<QLineEdit *>(grid()->indexWidget(grid()->currentIndex())); }
    void showWindow();
    void clickCell(int row, int column);
    // One key to the widget that has the keyboard focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString &text);
    // The focused control's name; the tab bar of the main tabs as "tabs".
    QString focusName() const;

    // Declared in the order of creation. The window uses the other three, so it is made last and
    // deleted first.
    QTemporaryDir *m_dataFolder = nullptr;
    ScriptedBridge *m_script = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
};

namespace {

// Each row holds the number, the surname, a four-digit field and the card number. The card numbers
// are neither sorted nor equal, so a lost or moved row shows up in CardNumbers().
const QList<CardRow> ThreeEntries = {
    {"  1", "Иванов", "0001", "300"},
    {"  2", "Петров", "2000", "100"},
    {"  3", "Сидоров", "0120", "200"},
};

// Includes the empty entry row below the cards: the three entries give "300", "100", "200", "".
QStringList CardNumbers(const cards::CardTableModel &table)
{
    QStringList numbers;
    for (int row = 0; row < table.rowCount(); ++row)
        numbers << table.cell(row, cards::ColumnCardNumber);
    return numbers;
}

} // namespace

void tst_Keyboard::init()
{
    m_dataFolder = new QTemporaryDir;
    m_script = new ScriptedBridge;
    m_prompts = new RecordingPrompts;
    // The lambda asks m_script for the table when the window calls it, so the script has to
    // outlive the window.
    m_window = new MainWindow([this] { return m_script->table(); }, m_dataFolder->path());
    // Stopped so that its ticks cannot act on the window between the keys a test sends.
    m_window->session().supervisor().Timer1.stop();
    // The link gets the scripted table directly, whether or not the window has called the lambda
    // by now.
    m_window->session().link().bridge = m_script->table();
}

void tst_Keyboard::cleanup()
{
    delete m_window;
    delete m_prompts;
    delete m_script;
    delete m_dataFolder;
}

void tst_Keyboard::showWindow()
{
    m_window->show();
    QApplication::setActiveWindow(m_window);
    // Waits for the window system: until the window is active, QApplication::focusWidget() has
    // nothing to return and press() fails.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_Keyboard::clickCell(int row, int column)
{
    // visualRect() counts from the viewport's corner, not the table's, so the click goes to the
    // viewport. A cell that isn't laid out has an invalid rectangle and stops here.
    const QRect cell = grid()->visualRect(table().index(row, column));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
}

void tst_Keyboard::press(int key, Qt::KeyboardModifiers modifiers)
{
    // Asked anew for every key, because the key before may have moved the focus or opened a cell
    // editor.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

void tst_Keyboard::type(const QString &text)
{
    // toLatin1() turns a character outside Latin-1 into 0, so only Latin text can be typed this
    // way; that is why the tests enter names such as "Kuznetsov" in a table of Cyrillic ones.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

QString tst_Keyboard::focusName() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QString();
    // Qt gives the tab bar inside a QTabWidget an internal "qt_" name. Without this case the last
    // loop would skip it and answer with the tab widget's name, pcCardControl.
    if (qobject_cast<QTabBar *>(focus) && focus->parentWidget() == tabs())
        return QStringLiteral("tabs");
    // A cell editor counts as the grid, a combo box's line edit as its box.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        // This walk comes before the one by name, so that a cell editor with an object name of its
        // own still counts as the grid.
        if (w == grid())
            return QStringLiteral("Family");
    }
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        // Unnamed parts and Qt's internal ones are passed over on the way up: the line edit inside
        // cbOut4 answers "cbOut4".
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    }
    return QString();
}

void tst_Keyboard::tabLeavesTheGrid_data()
{
    QTest::addColumn<bool>("editing"); // a cell editor is open with typed text
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus"); // the control that has the focus after the key

    QTest::newRow("Tab") << false << int(Qt::Key_Tab) << int(Qt::NoModifier) << "Button4";
    // Qt reports Shift+Tab as the key Backtab with Shift held, so the tests send that pair.
    QTest::newRow("Shift+Tab") << false << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "cbOut4";
    QTest::newRow("Tab in a cell editor") << true << int(Qt::Key_Tab) << int(Qt::NoModifier) << "Button4";
    QTest::newRow("Shift+Tab in a cell editor") << true << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                                << "cbOut4";
}

// Tab and Shift+Tab go on along the window's focus order; the current cell
// stays where it was and what was typed is in its cell.
void tst_Keyboard::tabLeavesTheGrid()
{
    QFETCH(bool, editing);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    table().LoadRows(ThreeEntries);
    showWindow();
    clickCell(1, cards::ColumnSurname);
    QCOMPARE(focusName(), QStringLiteral("Family"));
    if (editing) {
        press(Qt::Key_F2);
        QVERIFY(openEditor());
        // With the old surname selected, the typed text replaces it and the cell must end as
        // exactly "Kuznetsov".
        openEditor()->selectAll();
        type(QStringLiteral("Kuznetsov"));
    }

    press(key, Qt::KeyboardModifiers(modifiers));

    QCOMPARE(focusName(), focus);
    QVERIFY(!openEditor());
    // Tab in a table view normally moves to the next cell; here the current cell has to remain row
    // 1, surname.
    QCOMPARE(grid()->currentIndex(), table().index(1, cards::ColumnSurname));
    QCOMPARE(table().cell(1, cards::ColumnSurname), editing ? QStringLiteral("Kuznetsov") : QStringLiteral("Петров"));
    // The arrows still move inside the grid.
    grid()->setFocus();
    press(Qt::Key_Down);
    QCOMPARE(grid()->currentIndex(), table().index(2, cards::ColumnSurname));
}

// Going round with Tab from the grid reaches every control of the Cards tab,
// the log and the tab bar, from which the Settings tab opens with an arrow.
void tst_Keyboard::tabReachesEveryControl()
{
    table().LoadRows(ThreeEntries);
    showWindow();
    grid()->setFocus();
    QSet<QString> reached;
    // A bound that lets the focus go right round. Repeats do no harm, as the names go into a set.
    constexpr int MoreTabsThanControls = 40;
    for (int i = 0; i < MoreTabsThanControls; ++i) {
        press(Qt::Key_Tab);
        reached.insert(focusName());
    }
    // "Family" is where the walk began, and names are noted only after a key, so finding it shows
    // that the focus came back round to the grid.
    for (const char *name : {"btDel", "btSort", "Button1", "lbReadingCard", "cbOut1", "cbOut4", "Family",
                             "Button4", "cbCheckReadCards", "DelButton2", "mLog", "tabs"}) {
        QVERIFY2(reached.contains(QLatin1String(name)), name);
    }

    // Ends for certain: the check above has just shown that Tab reaches the tab bar.
    while (focusName() != QStringLiteral("tabs"))
        press(Qt::Key_Tab);
    press(Qt::Key_Right);
    QCOMPARE(tabs()->currentWidget()->objectName(), QStringLiteral("TabSheet3"));
}

void tst_Keyboard::controlKeysSwitchTabs_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("from"); // the control that has the focus

    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab in the grid") << int(Qt::Key_Tab) << ctrl << "Family";
    QTest::newRow("Ctrl+Shift+Tab in the grid") << int(Qt::Key_Backtab) << ctrlShift << "Family";
    QTest::newRow("Ctrl+PgDn in the grid") << int(Qt::Key_PageDown) << ctrl << "Family";
    QTest::newRow("Ctrl+PgUp in the grid") << int(Qt::Key_PageUp) << ctrl << "Family";
    QTest::newRow("Ctrl+Tab on a button") << int(Qt::Key_Tab) << ctrl << "btSort";
    QTest::newRow("Ctrl+PgDn in the new-card list") << int(Qt::Key_PageDown) << ctrl << "lbReadingCard";
    QTest::newRow("Ctrl+PgUp in an output box") << int(Qt::Key_PageUp) << ctrl << "cbOut2";
}

// Each key goes to the other tab (there are two, so either way) and, pressed
// again where the focus went, back; nothing the focus was on moves or changes.
void tst_Keyboard::controlKeysSwitchTabs()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, from);
    table().LoadRows(ThreeEntries);
    newCards()->addItems({"11", "22", "33"});
    newCards()->setCurrentRow(0);
    showWindow();
    // Sets the current cell to compare with at the end; the focus then moves on to the control the
    // row names.
    clickCell(0, cards::ColumnCardNumber);
    m_window->findChild<QWidget *>(from)->setFocus();
    // Page Up and Page Down step a combo box through its items. If a key reached the box as well
    // as switching the tab, its text would change, so both boxes are read before and after.
    const auto speed = [this] { return m_window->findChild<QComboBox *>("cbModBusSpeed")->currentText(); };
    const auto output2 = [this] { return m_window->findChild<QComboBox *>("cbOut2")->currentText(); };
    const QString speedBefore = speed();
    const QString output2Before = output2();

    press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(tabs()->currentWidget()->objectName(), QStringLiteral("TabSheet3"));
    // Goes to whatever took the focus on the other tab, so the way back is tried from a control
    // there and not from the one named in the row.
    press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(tabs()->currentWidget()->objectName(), QStringLiteral("TabSheet2"));

    QCOMPARE(grid()->currentIndex(), table().index(0, cards::ColumnCardNumber));
    QCOMPARE(newCards()->currentRow(), 0);
    QCOMPARE(speed(), speedBefore);
    QCOMPARE(output2(), output2Before);
}

void tst_Keyboard::deleteKeyDeletesTheSelection_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("row");                 // the grid row clicked
    QTest::addColumn<QStringList>("cards");       // card numbers of the grid afterwards
    QTest::addColumn<QStringList>("remaining");   // the new-card list afterwards
    QTest::addColumn<QStringList>("log");

    const QStringList allNew = {"11", "22", "33"};
    // Row 1 holds card "100", so "300", "200" and the empty entry row are left.
    QTest::newRow("grid row") << "grid" << 1 << QStringList{"300", "200", ""} << allNew << QStringList{};
    QTest::newRow("grid's entry row: nothing") << "grid" << 3 << QStringList{"300", "100", "200", ""} << allNew
                                               << QStringList{};
    QTest::newRow("a cell being edited: the key edits")
        << "editor" << 1 << QStringList{"300", "100", "200", ""} << allNew << QStringList{};
    // Items 0 and 2 are selected, "11" and "33", so one key deletes both and "22" remains. The
    // grid keeps its cards although a cell in it was clicked first: the focus decides what Delete
    // acts on.
    QTest::newRow("new-card list") << "list" << 0 << QStringList{"300", "100", "200", ""} << QStringList{"22"}
                                   << QStringList{"Карты удалены"};
    QTest::newRow("new-card list, none selected")
        << "none" << 0 << QStringList{"300", "100", "200", ""} << allNew << QStringList{"Новые карты не выделены"};
}

// Delete does what the button beside the control does, with its rules.
void tst_Keyboard::deleteKeyDeletesTheSelection()
{
    QFETCH(QString, where);
    QFETCH(int, row);
    QFETCH(QStringList, cards);
    QFETCH(QStringList, remaining);
    QFETCH(QStringList, log);
    table().LoadRows(ThreeEntries);
    newCards()->addItems({"11", "22", "33"});
    showWindow();
    clickCell(row, cards::ColumnCardNumber);
    if (where == "editor") {
        press(Qt::Key_F2);
        QVERIFY(openEditor());
        // Puts the cursor before the first digit with nothing selected, so Delete removes one
        // character and not the whole number.
        press(Qt::Key_Home);
    }
    if (where == "list" || where == "none") {
        newCards()->setFocus();
        // Both list cases start with nothing selected; "none" stays that way, which gives a
        // focused list with nothing to delete.
        newCards()->clearSelection();
        if (where == "list") {
            newCards()->item(0)->setSelected(true);
            newCards()->item(2)->setSelected(true);
        }
    }
    auto *logView = m_window->findChild<QWidget *>("mLog");
    // Drops what was logged before, so the comparison at the end sees only the lines this key
    // caused. Slot and property are reached by name, without the log's class.
    QMetaObject::invokeMethod(logView, "clear");

    press(Qt::Key_Delete);
    if (where == "editor") {
        QCOMPARE(openEditor()->text(), QStringLiteral("00")); // "100" lost its first character
        // Escape drops the edit, so the table must still show "100" although the editor held "00".
        press(Qt::Key_Escape);
    }

    QCOMPARE(CardNumbers(table()), cards);
    QStringList shownNew;
    for (int i = 0; i < newCards()->count(); ++i)
        shownNew << newCards()->item(i)->text();
    QCOMPARE(shownNew, remaining);
    const QString logText = logView->property("plainText").toString();
    // Empty parts are skipped so that an empty log gives an empty list, as the rows without a
    // message expect, and not a list with one empty string.
    QCOMPARE(logText.split(QLatin1Char('\n'), Qt::SkipEmptyParts), log);
}

void tst_Keyboard::menuMnemonics_data()
{
    QTest::addColumn<int>("menuKey");  // with Alt, opens the menu
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("itemKey");  // in the open menu, runs the item
    QTest::addColumn<QString>("item");

    // For a letter without a Qt::Key name, the key code is its upper-case Unicode value, so the
    // Cyrillic letters are written as such.
    QTest::newRow("Файл > Сохранить в CardList.txt") << int(u'Ф') << "N1" << int(u'С') << "CardListtxt2";
    QTest::newRow("Файл > Открыть...") << int(u'Ф') << "N1" << int(u'Т') << "N2";
    QTest::newRow("Сервис > Проверить таблицу") << int(u'Р') << "N6" << int(u'П') << "CheckTable1";
}

// Every menu and item has its own Alt letter; Alt+letter opens a menu and a
// letter in it runs the item.
void tst_Keyboard::menuMnemonics()
{
    QFETCH(int, menuKey);
    QFETCH(QString, menu);
    QFETCH(int, itemKey);
    QFETCH(QString, item);

    auto letters = [](const QList<QAction *> &actions) {
        QStringList found;
        for (const QAction *action : actions) {
            if (action->isSeparator())
                continue;
            const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
            // A caption without a letter ends the search with a single "none in ..." entry. Real
            // entries read like "Alt+F", so the caller can tell the two apart by the start.
            if (mnemonic.isEmpty())
                return QStringList{QStringLiteral("none in ") + action->text()};
            found << mnemonic.toString();
        }
        return found;
    };
    // The menu bar is one level and each menu, submenus included, another. A letter may be used
    // again in a different level, but not twice in the same one.
    QList<QList<QAction *>> levels = {m_window->menuBar()->actions()};
    for (const QMenu *each : m_window->menuBar()->findChildren<QMenu *>())
        levels << each->actions();
    for (const QList<QAction *> &level : levels) {
        const QStringList found = letters(level);
        QVERIFY2(!found.join(' ').startsWith("none"), qPrintable(found.join(' ')));
        // A set drops repeats: two items sharing a letter would make it smaller than the list.
        QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), found.size());
    }

    QAction *target = m_window->findChild<QAction *>(item);
    QVERIFY(target);
    int runs = 0;
    connect(target, &QAction::triggered, this, [&runs] { ++runs; });
    table().LoadRows(ThreeEntries);
    showWindow();
    grid()->setFocus();

    // A letter key carries its text, by which a menu finds its item.
    const auto letter = [](QWidget *to, int key, Qt::KeyboardModifiers modifiers) {
        // The text is given explicitly, since the key code alone would leave a Cyrillic key
        // without it: the code of Ф is sent with the text "ф".
        QTest::sendKeyEvent(QTest::Click, to, Qt::Key(key), QString(QChar(key)).toLower(), modifiers);
    };
    letter(QApplication::focusWidget(), menuKey, Qt::AltModifier);
    auto *opened = m_window->findChild<QMenu *>(menu);
    // Menus may open and close through the event loop, so these checks retry for a while instead
    // of looking once.
    QTRY_VERIFY(opened->isVisible());
    // Sent to the menu itself: an open popup receives the keyboard without becoming the
    // application's focus widget.
    letter(opened, itemKey, Qt::NoModifier);
    QTRY_COMPARE(runs, 1);
    QTRY_VERIFY(!opened->isVisible());
}

void tst_Keyboard::menuShortcutsWhileACellIsEdited_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected"); // "saved": CardList.txt written; else the file dialog shown
    QTest::newRow("Ctrl+S Сохранить в CardList.txt") << int(Qt::Key_S) << "saved";
    QTest::newRow("Ctrl+O Открыть...") << int(Qt::Key_O) << "open";
}

// The shortcut runs its command with what is being typed in the table.
void tst_Keyboard::menuShortcutsWhileACellIsEdited()
{
    QFETCH(int, key);
    QFETCH(QString, expected);
    // Latin text and a single card, so the saved file can be compared as one line of plain bytes.
    table().LoadRows({{QStringLiteral("  1"), QStringLiteral("Ivanov"), QStringLiteral("0001"), QStringLiteral("77")}});
    showWindow();
    clickCell(0, cards::ColumnSurname);
    press(Qt::Key_F2);
    QVERIFY(openEditor());
    openEditor()->selectAll();
    type(QStringLiteral("Petrov"));

    // The key goes to the open cell editor, which has the focus, so the shortcut must work from
    // there and not only from the grid.
    press(key, Qt::ControlModifier);

    QTRY_VERIFY(!openEditor());
    // The typed name has to reach the table before the command uses it; otherwise the file would
    // still say "Ivanov".
    QCOMPARE(table().cell(0, cards::ColumnSurname), QStringLiteral("Petrov"));
    if (expected == "saved") {
        // Surname, four-digit field and card number make the line, ended by \r\n. The row number "
        // 1" isn't written, and the empty entry row adds no line.
        QCOMPARE(ReadAll(m_dataFolder->filePath(QStringLiteral("CardList.txt"))), QByteArray("Petrov;0001;77\r\n"));
        QVERIFY(m_prompts->dialogs.isEmpty());
    } else {
        // The size is checked first because the next line reads entry 0. The recorded text begins
        // with the kind of dialog, here "open|".
        QCOMPARE(m_prompts->dialogs.size(), 1);
        QVERIFY(m_prompts->dialogs[0].startsWith(QStringLiteral("open|")));
    }
}

READER_TEST_MAIN_ON_SCREEN(tst_Keyboard, 1920, 1080, 1.0)
#include "tst_keyboard.moc"
