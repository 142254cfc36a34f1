/*
 * Builds the main window with a callback that returns no reader bridge and compares its title,
 * geometry, captions, hints, menus, fonts and column widths with fixed values. Each test of the
 * window makes its own MainWindow, so nothing one test does to a window reaches the next; the
 * prompts member is what they share. Line colouring and the caret are tested on a bare QTextEdit,
 * and the error handling of RunHandler with no window at all. Tests that wait for the window to be
 * exposed first stop the supervisor's Timer1, so that no link check runs meanwhile.
 */
#include "app/appversion.h"
#include "window/eventlog.h"
#include "app/handlerguard.h"
#include "logcolours.h"
#include "platform/logsink.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "recordingprompts.h"
#include "testdatafolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>

#include <stdexcept>

class tst_MainWindow : public QObject
{
    Q_OBJECT
private slots:
    void versionTitle_data();
    void versionTitle();
    void titleAfterShow();
    void layout_data();
    void layout();
    void comboBoxesStartAsDesigned();
    void menus();
    void dropDownMenusUseTheWindowsFont();
    void longLogLinesWrap();
    void colorLogColoursEachLine();
    void colorLogEmptyLineAndCaret();
    void handlerErrorsShowBoxAndKeepWhatWasDone();
    void resizingMovesNothing();
    void gridColumnsHaveTheirWidthsFromTheStart();

private:
    // Answers any dialog a window under test might show, such as the missing
    // driver box of a link check, so that no test waits in a modal loop.
    RecordingPrompts m_prompts;
};

void tst_MainWindow::versionTitle_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("tweak");
    QTest::addColumn<QString>("title");
    QTest::newRow("1.0.0.14") << 1 << 14 << "OVCR_RozuZadozo 1.14";
    QTest::newRow("2.3.4.5") << 2 << 5 << "OVCR_RozuZadozo 2.5";
    QTest::newRow("1.0.0.0") << 1 << 0 << "OVCR_RozuZadozo 1.0";
}

void tst_MainWindow::versionTitle()
{
    QFETCH(int, major);
    QFETCH(int, tweak);
    QFETCH(QString, title);
    QCOMPARE(VersionTitle(major, tweak), title);
}

void tst_MainWindow::titleAfterShow()
{
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    // Has to be compared before show(), which replaces this title with the one made from the
    // version.
    QCOMPARE(window.windowTitle(), QStringLiteral("Lectorio Config"));
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("OVCR_RozuZadozo 1.14"));
}

// Each row gives a widget's object name, its rectangle as x, y, width and height within its
// parent, its caption and its hint. An empty caption means that layout() does not compare it,
// while an empty hint demands that the widget has no tooltip.
void tst_MainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");

    QTest::newRow("pcCardControl") << "pcCardControl" << QRect(0, 16, 889, 481) << "" << "";
    // The space at the end of the hint is part of the expected text, as is the one that starts the
    // caption of cbCheckReadCards below.
    QTest::newRow("mLog") << "mLog" << QRect(413, 503, 476, 109) << ""
                          << "Журнал выполненных действий и сообщений об ошибках ";
    QTest::newRow("Panel1") << "Panel1" << QRect(31, 550, 113, 43) << "Serial" << "";
    QTest::newRow("Panel2") << "Panel2" << QRect(193, 550, 136, 42) << "Version" << "";
    QTest::newRow("btDel") << "btDel" << QRect(448, 407, 176, 25) << "Удалить выбранную строку"
                           << "Удалить из списка карт выбранную карту";
    QTest::newRow("btSort") << "btSort" << QRect(48, 407, 121, 25) << "Сохранить карты"
                            << "Сохранить список карт в считывателе (без фамилий)";
    QTest::newRow("Button1") << "Button1" << QRect(646, 67, 43, 25) << "<<"
                             << "Добавить новые выбранные карты в список карт";
    QTest::newRow("lbReadingCard") << "lbReadingCard" << QRect(712, 43, 145, 358) << ""
                                   << "Список новых считанных карт";
    QTest::newRow("PageControl1") << "PageControl1" << QRect(19, 43, 193, 233) << ""
                                  << "Управление выходами для выбранной карты";
    QTest::newRow("Family") << "Family" << QRect(234, 43, 390, 358) << "" << "Список карт";
    QTest::newRow("Button4") << "Button4" << QRect(48, 359, 121, 25) << "Считать карты"
                             << "Считать список карт из считывателя";
    QTest::newRow("cbCheckReadCards") << "cbCheckReadCards" << QRect(19, 312, 185, 17)
                                      << " Считать карты при включении" << "";
    QTest::newRow("DelButton2") << "DelButton2" << QRect(712, 407, 145, 25) << "Удалить новые карты" << "";
    // The texts of the combo boxes are left to comboBoxesStartAsDesigned(), since layout() reads
    // no caption from a combo box.
    QTest::newRow("cbOut3") << "cbOut3" << QRect(64, 106, 104, 21) << "" << "";
    QTest::newRow("cbDevMode") << "cbDevMode" << QRect(16, 43, 177, 21) << "" << "Режим работы считывателя";
    QTest::newRow("gpPortSetup") << "gpPortSetup" << QRect(280, 24, 121, 161) << "" << "Адрес и скорость для Modbus";
    QTest::newRow("edModBusAddr") << "edModBusAddr" << QRect(16, 46, 89, 21) << "F0" << "";
    QTest::newRow("cbModBusSpeed") << "cbModBusSpeed" << QRect(16, 116, 89, 21) << "" << "";
    QTest::newRow("btSaveConfig") << "btSaveConfig" << QRect(16, 416, 145, 25) << "Сохранить настройки"
                                  << "Сохранить все настройки этой страницы в считывателе";
}

void tst_MainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, hint);

    // The window is never shown here, so the geometry compared is the one the constructor leaves.
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    auto *widget = window.findChild<QWidget *>(name);
    // Ends the row with the missing name as its message, before the pointer is used.
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->toolTip(), hint);
    if (!caption.isEmpty()) {
        // Stays empty for a widget that is not a button, label or line edit. A row that gives a
        // caption to another kind of widget therefore fails until a branch for it is added here.
        QString shown;
        // QAbstractButton covers push buttons and check boxes alike.
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shown = button->text();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            shown = label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            shown = edit->text();
        QCOMPARE(shown, caption);
    }
}

void tst_MainWindow::comboBoxesStartAsDesigned()
{
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    for (const char *name : {"cbOut1", "cbOut2", "cbOut3", "cbOut4"}) {
        auto *box = window.findChild<QComboBox *>(name);
        // No item is selected, and yet a text stands in the box. Code that reads the index of an
        // untouched box gets -1 and not the 0 that the text suggests.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QStringLiteral("0 - ничего"));
        QCOMPARE(box->count(), 3);
    }
    // The space at the end belongs to the item's text and counts in the comparison.
    QCOMPARE(window.findChild<QComboBox *>("cbOut3")->itemText(1), QStringLiteral("1 - импульс "));
    QCOMPARE(window.findChild<QComboBox *>("cbOut1")->itemText(2), QStringLiteral("2 - удерживать"));
    auto *mode = window.findChild<QComboBox *>("cbDevMode");
    QCOMPARE(mode->currentIndex(), 0);
    QCOMPARE(mode->itemText(1), QStringLiteral("Выдавать только из списка"));
    auto *speed = window.findChild<QComboBox *>("cbModBusSpeed");
    // The second of the four speeds, so the box does not simply start at its first item.
    QCOMPARE(speed->currentText(), QStringLiteral("19200"));
    QStringList speeds;
    for (int i = 0; i < speed->count(); ++i)
        speeds << speed->itemText(i);
    QCOMPARE(speeds, QStringList({"9600", "19200", "57600", "115200"}));
    QCOMPARE(window.findChild<QTabWidget *>("pcCardControl")->currentWidget()->objectName(),
             QStringLiteral("TabSheet2"));
    QVERIFY(!window.findChild<QCheckBox *>("cbCheckReadCards")->isChecked());
}

void tst_MainWindow::menus()
{
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    // The captions as shown; the mnemonic marker only underlines a letter.
    auto shown = [](const QAction *action) { return QString(action->text()).remove(QLatin1Char('&')); };
    QStringList bar;
    for (QAction *action : window.menuBar()->actions())
        bar << shown(action);
    QCOMPARE(bar, QStringList({"Файл", "Справка", "Изменения", "Сервис"}));
    QStringList file;
    // A separator has no caption, so it is listed by object name alone; that way "N4" also pins
    // its place between saving and Exit. The list comparison checks the order of the items as well
    // as their captions.
    for (QAction *action : window.findChild<QMenu *>("N1")->actions())
        file << (action->isSeparator() ? action->objectName() : action->objectName() + "=" + shown(action));
    QCOMPARE(file, QStringList({"CardListtxt1=Открыть CardList.txt", "N2=Открыть...",
                                "CardListtxt2=Сохранить в CardList.txt", "SaveCards1=Сохранить...",
                                "N4", "Exit1=Exit"}));
    QCOMPARE(window.findChild<QAction *>("N3")->shortcut(), QKeySequence(Qt::Key_F1));
}

void tst_MainWindow::colorLogColoursEachLine()
{
    QTextEdit log;
    // Starts the log with a line that has no line end. The first ColorLog must begin a new line,
    // while the later ones find themselves on an empty line already and must not leave a blank one
    // between.
    log.setPlainText("mLog");
    ColorLog(&log, "отказ", LogColour::Red);
    ColorLog(&log, "ход работы", LogColour::Black);
    ColorLog(&log, "green", LogColour::Green);
    QCOMPARE(log.toPlainText(), QStringLiteral("mLog\nотказ\nход работы\ngreen\n"));

    // Block 0 is "mLog", so the three added lines are blocks 1 to 3; the final line end opens an
    // empty block 4.
    auto colourOfLine = [&](int line) { return LogLineColour(log.document()->findBlockByNumber(line)); };
    QCOMPARE(colourOfLine(1), QColor(255, 0, 0));
    QCOMPARE(colourOfLine(2), QColor(0, 0, 0));
    // The darker green of 128, not Qt::green, whose green part is 255.
    QCOMPARE(colourOfLine(3), QColor(0, 128, 0));
}

// Each drop-down opened as a user opens it, with a click on the menu bar: its
// items are in the font of the bar and of the window.
void tst_MainWindow::dropDownMenusUseTheWindowsFont()
{
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    window.session().supervisor().Timer1.stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenuBar *bar = window.menuBar();
    // QFontInfo tells which font is really used, where QFont would only repeat what was asked for.
    // Sizes are compared in pixels, so it does not matter whether a font was set in points or
    // pixels.
    const QFontInfo windowFont(window.font());
    QCOMPARE(QFontInfo(bar->font()).pixelSize(), windowFont.pixelSize());
    for (const char *name : {"N1", "N6"}) {
        auto *menu = window.findChild<QMenu *>(name);
        QVERIFY(menu);
        // The click goes to the middle of the menu's title, in the bar's own coordinates, so this
        // also covers that the title opens its menu.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        const QFontInfo shown(menu->font());
        QCOMPARE(shown.pixelSize(), windowFont.pixelSize());
        QCOMPARE(shown.family(), windowFont.family());
        // Closed before the next round, so that the next click opens a menu instead of meeting one
        // that is still open.
        menu->hide();
    }
    // The submenu of readers, too.
    auto *readers = window.findChild<QMenu *>("ReaderMenu1");
    QVERIFY(readers);
    QCOMPARE(QFontInfo(readers->font()).pixelSize(), windowFont.pixelSize());
}

// A line longer than the log is wide is wrapped at the log's width, not cut:
// all of it can be read without a horizontal scroll.
void tst_MainWindow::longLogLinesWrap()
{
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    window.session().supervisor().Timer1.stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *log = window.findChild<QTextEdit *>("mLog");
    const QString longLine = QStringLiteral("Считыватель OV000123 занят другой программой: reader-cli (pid 4242), "
                                            "порт /dev/ttyUSB0; закройте её и подключите считыватель снова");
    window.ColorLog(longLine, LogColour::Red);
    // Retried, because the layout may settle only after events have been handled. A document no
    // wider than the viewport leaves nothing to scroll to, which the scroll bar's maximum of 0
    // confirms.
    QTRY_VERIFY(log->document()->documentLayout()->documentSize().width() <= log->viewport()->width());
    QCOMPARE(log->horizontalScrollBar()->maximum(), 0);
    // Wrapping must not put line breaks into the text: the message stays one block equal to
    // longLine, and only its layout has several lines.
    const QTextBlock line = log->document()->findBlockByNumber(1);
    QCOMPARE(line.text(), longLine);
    QVERIFY(line.layout()->lineCount() > 1);
}

void tst_MainWindow::colorLogEmptyLineAndCaret()
{
    QTextEdit log;
    log.setPlainText("mLog");
    ColorLog(&log, "first", LogColour::Red);
    // A selection made by the user before a line comes is not kept: the
    // caret goes to the end, as it does after every append.
    QTextCursor selection(log.document());
    // Selects "mLo" at the start. Text inserted at this cursor would replace the selection, so the
    // comparison below also shows that the log's earlier text survives.
    selection.setPosition(0);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    log.setTextCursor(selection);
    ColorLog(&log, "", LogColour::Red);
    // An empty message still adds a line of its own: "mLog", "first" and the empty line, each with
    // its line end, make 12 characters. The caret must then stand at position 12.
    QCOMPARE(log.toPlainText(), QStringLiteral("mLog\nfirst\n\n"));
    QCOMPARE(log.textCursor().position(), int(log.toPlainText().size()));
    QVERIFY(!log.textCursor().hasSelection());
}

void tst_MainWindow::handlerErrorsShowBoxAndKeepWhatWasDone()
{
    // A fresh object starts with no boxes, so the count of 1 below cannot include one recorded by
    // an earlier test.
    RecordingPrompts prompts;
    // Installed over the test's own prompts for this test only.
    int done = 0;
    // The counter goes up before the throw. RunHandler must catch the exception and show it, and
    // what the handler did until then stays done.
    RunHandler(nullptr, [&] {
        ++done;
        throw std::runtime_error("''abc'' is not a valid integer value");
    });
    // A handler that runs after a failed one works as usual and adds no box: done reaches 2 while
    // the boxes stay at 1.
    RunHandler(nullptr, [&] { ++done; });
    QCOMPARE(done, 2);
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes[0].kind, QStringLiteral("error"));
    QCOMPARE(prompts.boxes[0].title, ApplicationTitle());
    // A full stop is added to a message without one, and the last comparison shows that it is not
    // doubled. The paired quotes pass through unchanged.
    QCOMPARE(prompts.boxes[0].text, QStringLiteral("''abc'' is not a valid integer value."));
    QCOMPARE(ErrorBoxText("Файл не существует"), QStringLiteral("Файл не существует."));
    QCOMPARE(ErrorBoxText("Already ends."), QStringLiteral("Already ends."));
}

void tst_MainWindow::resizingMovesNothing()
{
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    window.show();
    auto *grid = window.findChild<QWidget *>("Family");
    auto *log = window.findChild<QWidget *>("mLog");
    const QRect gridBefore = grid->geometry();
    const QRect logBefore = log->geometry();
    // By layout_data the log ends at x 889 (413 + 476) and y 612 (503 + 109), so this size offers
    // the controls plenty of room to stretch or move into.
    window.resize(1300, 900);
    // Lets pending resize and layout events take effect first; without it the old geometry might
    // be compared before anything had a chance to move.
    QCoreApplication::processEvents();
    QCOMPARE(grid->geometry(), gridBefore);
    QCOMPARE(log->geometry(), logBefore);
}

// The columns line up with their captions before any reader has connected:
// the widths are those a connection sets.
void tst_MainWindow::gridColumnsHaveTheirWidthsFromTheStart()
{
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    auto *grid = window.findChild<QTableView *>("Family");
    // Read before SetCardGridColumnWidths() is called, as afterwards the starting widths could no
    // longer be told from the set ones.
    QList<int> atStart;
    for (int column = 0; column < 4; ++column)
        atStart << grid->columnWidth(column);
    window.SetCardGridColumnWidths();
    QList<int> connected;
    for (int column = 0; column < 4; ++column)
        connected << grid->columnWidth(column);
    QCOMPARE(atStart, connected);
    // Fixes the values too, since two equal but wrong lists would pass the comparison above. The
    // widths add up to 360 of the grid's 390.
    QCOMPARE(connected, (QList<int>{30, 140, 50, 140}));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
