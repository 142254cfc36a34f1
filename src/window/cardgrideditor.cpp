#include "window/cardgrideditor.h"

#include "cards/cardtablemodel.h"
#include "platform/logsink.h"
#include "window/cardgriddelegate.h"
#include "window/cardgridview.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

CardGridEditor::CardGridEditor(CardGridView &grid, CardGridDelegate &delegate, cards::CardTableModel &table,
                               const OutputBoxes &outputBoxes, QListWidget &newCards, LogSink &log)
    : m_grid(grid)
    , m_table(table)
    , m_outputBoxes(outputBoxes)
    , m_newCards(newCards)
    , m_log(log)
{
    // The in-place editor reports its own Enter; Enter while no cell is
    // being edited is caught on the grid (eventFilter).
    connect(&delegate, &CardGridDelegate::enterPressed, this, &CardGridEditor::enterPressed);
    connect(&table, &QAbstractItemModel::modelReset, this, [this] {
        m_entryRowTyped = false;
        MakeRowZeroCurrent();
    });
    // Text put into the entry row one cell at a time is the user's (the
    // tool fills the table as a whole).
    connect(&table, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const int entryRow = m_table.entryRow();
                if (topLeft.row() <= entryRow && bottomRight.row() >= entryRow)
                    m_entryRowTyped = true;
            });
    m_grid.installEventFilter(this);
    m_newCards.installEventFilter(this);
    // Only the user's choices change a row's outputs: a box set by the tool
    // emits neither activated nor textEdited.
    for (int output = 1; output <= cards::OutputCount; ++output) {
        QComboBox *box = OutputBox(output);
        connect(box, &QComboBox::activated, this, [this, output](int index) { emit outputChosen(output, index); });
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, output, box](const QString &text) {
            emit outputChosen(output, box->findText(text, Qt::MatchExactly));
        });
    }
}

bool CardGridEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the grid while no cell is being edited. The key goes on to the grid.
    if (watched == &m_grid && IsEnterKey(event))
        emit enterPressed();
    // Delete on the new-card list removes its selected cards, as the button
    // beside it does.
    if (watched == &m_newCards && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            emit newCardDeletePressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QComboBox *CardGridEditor::OutputBox(int output) const
{
    return output >= 1 && output < cards::OutputCount ? m_outputBoxes[output - 1] : m_outputBoxes.back();
}

int CardGridEditor::CurrentCardRow() const
{
    return m_grid.currentIndex().row();
}

void CardGridEditor::MakeCurrentCardRow(int row)
{
    const int column = qMax(0, m_grid.currentIndex().column());
    m_grid.setCurrentIndex(m_table.index(row, column));
}

void CardGridEditor::EnterKey()
{
    const QModelIndex current = m_grid.currentIndex();
    if (!current.isValid())
        return;
    const cards::EnterResult result = m_table.EnterKey(current.row(), current.column());
    if (result.outcome == cards::EnterOutcome::TableFull)
        m_log.ColorLog(cards::TableFullText(), LogColour::Red);
    if (result.currentRow >= 0 && result.currentRow != current.row())
        MakeCurrentCardRow(result.currentRow);
}

void CardGridEditor::ShowCurrentOutputs()
{
    const int row = CurrentCardRow();
    if (row < 0)
        return;
    const auto indexes = m_table.OutputBoxIndexes(row);
    for (int output = 1; output <= cards::OutputCount; ++output)
        OutputBox(output)->setCurrentIndex(indexes[output - 1]);
}

void CardGridEditor::SetCurrentOutput(int output, int itemIndex)
{
    const int row = CurrentCardRow();
    if (row >= 0)
        m_table.SetOutputAction(row, output, itemIndex);
}

void CardGridEditor::DeleteCurrentRow()
{
    const int row = CurrentCardRow();
    if (row >= 0)
        m_table.DeleteSelectedRow(row);
}

void CardGridEditor::CommitTypedEntryRow()
{
    const int entryRow = m_table.entryRow();
    if (!m_entryRowTyped || (m_table.cell(entryRow, cards::ColumnSurname).trimmed().isEmpty()
                             && m_table.cell(entryRow, cards::ColumnCardNumber).trimmed().isEmpty()))
        return;
    const QModelIndex current = m_grid.currentIndex();
    const bool onEntryRow = current.isValid() && current.row() == entryRow;
    const cards::EnterResult result =
        m_table.EnterKey(entryRow, onEntryRow ? current.column() : cards::ColumnCardNumber);
    if (result.outcome == cards::EnterOutcome::TableFull)
        m_log.ColorLog(cards::TableFullText(), LogColour::Red);
    if (onEntryRow && result.currentRow >= 0 && result.currentRow != current.row())
        MakeCurrentCardRow(result.currentRow);
}

void CardGridEditor::CommitTypedText()
{
    m_grid.CommitOpenEdit();
    CommitTypedEntryRow();
}

void CardGridEditor::MakeRowZeroCurrent()
{
    // Row 0 becomes current (its card number cell), so that Enter, the delete
    // button and the output boxes act on the new table at once. A read fills
    // the rows after emptying the table, so the boxes show row 0 again once
    // the handler ends (FollowReplacedTable).
    m_grid.setCurrentIndex(m_table.index(0, cards::ColumnCardNumber));
    m_tableReplaced = true;
}

void CardGridEditor::FollowReplacedTable()
{
    if (!m_tableReplaced)
        return;
    m_tableReplaced = false;
    ShowCurrentOutputs();
}
