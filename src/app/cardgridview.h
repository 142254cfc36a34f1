#pragma once

#include <QTableView>
#include <QTimer>

// The card grid. Unlike a plain item view it has no keyboard search: a
// printable key always goes into the current cell, opening its editor with
// that character, and never moves the current row. A click on the cell that
// is already current opens its editor once the double-click interval has
// passed, unless a key or a double click comes first.
class CardGridView : public QTableView
{
    Q_OBJECT
public:
    explicit CardGridView(QWidget *parent = nullptr);

    // Puts the text of an open cell editor into its cell and closes the
    // editor, as a command that reads or replaces the table needs.
    void CommitOpenEdit();

    using QTableView::edit;

    void keyboardSearch(const QString &search) override;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    QTimer m_delayedEdit;
    EditTrigger m_lastTrigger = NoEditTriggers;
};
