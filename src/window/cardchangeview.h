#pragma once

#include "reader/readersession.h"

#include <QObject>

class CommandRouter;
class LogSink;
class QWidget;
namespace cards {
class CardTableModel;
}

// "Сервис > Выдать карту…" and "Забрать карту…" for the shown reader: the
// dialog, the change run on the reader thread (ReaderSession::ChangeCard)
// and its outcome in the log. The grid's rows stay the operator's; what it
// knows of the reader's table follows the write, so that the grid no longer
// counts as held by a reader whose table has changed.
class CardChangeView : public QObject
{
    Q_OBJECT
public:
    CardChangeView(QWidget &window, ReaderSession &session, cards::CardTableModel &cards, CommandRouter &router,
                   LogSink &log);

    void Ask(jobs::CardChange::Kind kind);
    void ShowCardChanged(const jobs::CardChanged &changed);

private:
    QWidget &m_window;
    ReaderSession &m_session;
    cards::CardTableModel &m_cards;
    CommandRouter &m_router;
    LogSink &m_log;
};
