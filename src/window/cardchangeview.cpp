#include "window/cardchangeview.h"

#include "cards/cardtablemodel.h"
#include "platform/logsink.h"
#include "window/cardchangedialog.h"
#include "window/commandrouter.h"

#include <QWidget>

CardChangeView::CardChangeView(QWidget &window, ReaderSession &session, cards::CardTableModel &cards,
                               CommandRouter &router, LogSink &log)
    : m_window(window)
    , m_session(session)
    , m_cards(cards)
    , m_router(router)
    , m_log(log)
{
}

void CardChangeView::Ask(jobs::CardChange::Kind kind)
{
    CardChangeDialog *dialog = CardChangeDialog::ShowIn(&m_window, kind);
    // Made once; each showing asks again.
    if (dialog->property("connected").toBool())
        return;
    dialog->setProperty("connected", true);
    connect(dialog, &CardChangeDialog::changeChosen, this, [this](const jobs::CardChange &change) {
        // The reader may have gone while the dialog was open.
        m_router.RunReaderCommand([this, change] { m_session.ChangeCard(change); }, false);
    });
}

void CardChangeView::ShowCardChanged(const jobs::CardChanged &changed)
{
    // The reader now holds the rows sent (or, after a failed write, who
    // knows what): the grid's rows are not what it holds any more.
    if (changed.table)
        m_cards.NoteReaderWrite(changed.table->rows, changed.table->outcome);
    else if (changed.outcome == jobs::CardChanged::Outcome::NotWritten)
        m_cards.ForgetReaderTable();
    const int colour = changed.changed() ? LogColour::Green
        : changed.outcome == jobs::CardChanged::Outcome::Unchanged ? LogColour::Black
                                                                   : LogColour::Red;
    m_log.ColorLog(jobs::CardChangedText(changed), colour);
}
