#include "window/cardgridview.h"

#include <QApplication>
#include <QKeyEvent>

CardGridView::CardGridView(QWidget *parent) : QTableView(parent)
{
    setTabKeyNavigation(false);
    m_delayedEdit.setSingleShot(true);
    connect(&m_delayedEdit, &QTimer::timeout, this, [this] { edit(currentIndex()); });
}

QModelIndex CardGridView::CommitOpenEdit()
{
    if (state() != EditingState)
        return QModelIndex();
    const QModelIndex edited = currentIndex();
    QWidget *editor = indexWidget(edited);
    if (!editor)
        return QModelIndex();
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return edited;
}

void CardGridView::keyboardSearch(const QString &)
{
}

bool CardGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The view's own delay for a click on the current cell cannot be cut
    // short, and while it runs every key went to the keyboard search; this
    // delay ends at the first key, which then opens the editor.
    const EditTrigger lastTrigger = m_lastTrigger;
    m_lastTrigger = trigger;
    if (trigger != SelectedClicked) {
        m_delayedEdit.stop();
        return QTableView::edit(index, trigger, event);
    }
    // The release that ends a double click reports a click on the current
    // cell too; the double click has opened the editor already.
    if (lastTrigger == DoubleClicked || !editTriggers().testFlag(SelectedClicked) || state() == EditingState)
        return false;
    m_delayedEdit.start(QApplication::doubleClickInterval());
    return false;
}

void CardGridView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    if (control
        && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        event->ignore(); // the tab widget's keys
        return;
    }
    if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        event->accept();
        emit deletePressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CardGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab in a cell editor ends the edit and leaves the grid, as Tab on the
    // grid does, instead of opening the next cell.
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}
