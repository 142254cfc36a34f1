#pragma once

#include <QStyledItemDelegate>

// The card grid's in-place editor. Enter ends the edit, keeping the typed
// text, and is then reported, since Enter in the grid commits and moves rows
// whether or not a cell was being edited.
class CardGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

signals:
    void enterPressed();

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;
};

// True for the Return and Enter keys, whatever the shift state.
bool IsEnterKey(const QEvent *event);
