#include "cardgridview.h"

#include <QApplication>

CardGridView::CardGridView(QWidget *parent) : QTableView(parent)
{
    m_delayedEdit.setSingleShot(true);
    connect(&m_delayedEdit, &QTimer::timeout, this, [this] { edit(currentIndex()); });
}

void CardGridView::CommitOpenEdit()
{
    if (state() != EditingState)
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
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
