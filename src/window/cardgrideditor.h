#pragma once

#include "cards/outputscode.h"

#include <QObject>

#include <array>

class CardGridDelegate;
class CardGridView;
class LogSink;
class QComboBox;
class QListWidget;
namespace cards {
class CardTableModel;
}

// The card grid as the user edits it: Enter in the grid, the four output
// boxes that follow the current row and set its outputs, the delete button,
// and Delete on the new-card list. It keeps track of text typed into the
// entry row, so that a command that takes the table's entries sees a card
// typed and not yet entered; after the table was replaced as a whole it
// makes row 0 current and brings the output boxes in step with it.
//
// What it does runs inside the window's handlers; the keys it watches come
// out as signals, for the window to route.
class CardGridEditor : public QObject
{
    Q_OBJECT
public:
    // cbOut1 to cbOut4.
    using OutputBoxes = std::array<QComboBox *, cards::OutputCount>;

    CardGridEditor(CardGridView &grid, CardGridDelegate &delegate, cards::CardTableModel &table,
                   const OutputBoxes &outputBoxes, QListWidget &newCards, LogSink &log);

    // Enter on the current cell: the model decides what the row becomes and
    // where the current row goes.
    void EnterKey();
    // The output boxes show the current row's outputs.
    void ShowCurrentOutputs();
    // The user chose item itemIndex (-1 for none) in the box of output 1 to 4.
    void SetCurrentOutput(int output, int itemIndex);
    void DeleteCurrentRow();
    void MakeCurrentCardRow(int row);

    // A surname or number typed into the entry row and not entered, whether
    // its editor is still open or closed as a click on a command took the
    // focus, is the card the user means: the row becomes an entry, as Enter
    // makes it. A row the tool filled (the 251st line of a file) is left alone.
    void CommitTypedEntryRow();
    // An open cell edit, then the entry row, as above.
    void CommitTypedText();
    // Once a handler that replaced the table has ended: the output boxes show row 0.
    void FollowReplacedTable();

signals:
    // Enter in the grid, with or without a cell being edited.
    void enterPressed();
    // Delete on the new-card list, which removes its selected cards.
    void newCardDeletePressed();
    // The user chose item itemIndex (-1 for a text that is none) in the box
    // of output 1 to 4. A box set by the tool says nothing.
    void outputChosen(int output, int itemIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int CurrentCardRow() const;
    QComboBox *OutputBox(int output) const;
    void MakeRowZeroCurrent();

    CardGridView &m_grid;
    cards::CardTableModel &m_table;
    OutputBoxes m_outputBoxes;
    QListWidget &m_newCards;
    LogSink &m_log;
    // The table was replaced as a whole since the boxes last followed row 0.
    bool m_tableReplaced = false;
    // A cell of the entry row was set since the table was last replaced.
    bool m_entryRowTyped = false;
};
