// The main window driven as a person drives it, for the tests of what the
// card table keeps: a menu item clicked, a cell retyped with the keyboard, an
// output box's item chosen with the mouse.
#ifndef TESTS_SUPPORT_WINDOWCLICKS_H
#define TESTS_SUPPORT_WINDOWCLICKS_H

#include "cards/cardtablemodel.h"
#include "window/mainwindow.h"
#include "readersettled.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>

// Opens the menu on the menu bar and clicks the item shown with that text,
// then waits for the jobs it queued.
inline void ChooseMenuItem(MainWindow &window, const char *menuName, const QString &item)
{
    QMenuBar *bar = window.menuBar();
    auto *menu = window.findChild<QMenu *>(menuName);
    QVERIFY(menu);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        if (QString(action->text()).remove(QLatin1Char('&')) == item)
            chosen = action;
    }
    QVERIFY2(chosen, qPrintable(item));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(ReaderSettled(window));
}

// Clicks the cell, opens its editor with F2 and types text over what it held.
inline void RetypeCell(MainWindow &window, int row, int column, const QString &text)
{
    auto *grid = window.findChild<QTableView *>("Family");
    const cards::CardTableModel &table = window.cardTable();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(table.index(row, column)).center());
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(editor, QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(table.cell(row, column), text);
}

// Makes the row current with a click on its card number, then chooses the
// item of the box of that output (cbOut1 to cbOut4) from its list.
inline void ChooseOutput(MainWindow &window, int row, int output, int itemIndex)
{
    auto *grid = window.findChild<QTableView *>("Family");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(window.cardTable().index(row, cards::ColumnCardNumber)).center());
    auto *box = window.findChild<QComboBox *>(QStringLiteral("cbOut%1").arg(output));
    QVERIFY(box && box->isVisible());
    // The box is editable: its list opens from the arrow at its side.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    // An open list takes no click before the time of a double click has
    // passed, so that the click that opened it chooses nothing.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint item = list->visualRect(box->model()->index(itemIndex, 0)).center();
    QTest::mouseMove(list->viewport(), item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    QTRY_VERIFY(!list->isVisible());
}

#endif
