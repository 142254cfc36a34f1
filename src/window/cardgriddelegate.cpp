#include "window/cardgriddelegate.h"

#include <QKeyEvent>

bool IsEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool CardGridDelegate::eventFilter(QObject *editor, QEvent *event)
{
    if (IsEnterKey(event)) {
        auto *widget = qobject_cast<QWidget *>(editor);
        if (widget) {
            emit commitData(widget);
            emit closeEditor(widget, QAbstractItemDelegate::NoHint);
        }
        emit enterPressed();
        return true;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}
