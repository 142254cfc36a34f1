#pragma once

#include <QTableView>
#include <QTimer>

// The card grid. Unlike a plain item view it has no keyboard search: a
// printable key always goes into the current cell, opening its editor with
// that character, and never moves the current row. A click on the cell that
// is already current opens its editor once the double-click interval has
// passed, unless a key or a double click comes first.
//
// Tab and Shift+Tab leave the grid, also from an open cell editor (whose text
// goes into its cell first); the arrows move inside it. Ctrl+Tab and
// Ctrl+PgUp/PgDn are left to the tab widget around it. Delete, while no cell
// is being edited, is reported as deletePressed().
class CardGridView : public QTableView
{
    Q_OBJECT
public:
    explicit CardGridView(QWidget *parent = nullptr);

    // Puts the text of an open cell editor into its cell and closes the
    // editor, as a command that reads or replaces the table needs. Returns
    // the cell that was being edited; invalid when none was.
    QModelIndex CommitOpenEdit();

    using QTableView::edit;

    void keyboardSearch(const QString &search) override;

signals:
    void deletePressed();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QTimer m_delayedEdit;
    EditTrigger m_lastTrigger = NoEditTriggers;
};
