#pragma once

#include <functional>

class CardListCommands;
class LogSink;
class QWidget;

// The window's end. Closed by the user (the menu's "Выход", the close box),
// it first asks about a changed table; ended by a termination signal, it
// asks nothing and keeps what it can.
class ProgramEnd
{
public:
    // commitTypedText puts what is being typed into the table, in the entry
    // row too, as a command that takes the table's entries would see it.
    ProgramEnd(QWidget &window, CardListCommands &cardList, LogSink &log, std::function<void()> commitTypedText);

    // Whether the window may close now: a changed table is saved or given up
    // by the user's word, never lost without one; "Отмена" keeps the window
    // open. A signal's end asks nothing.
    bool MayClose();

    // SIGTERM or SIGHUP (a logout, a shutdown, kill): the window ends as it
    // does when closed, without a question: an open question or dialog is
    // answered "Отмена", an unsaved table is kept in a file of its own
    // (CardList-unsaved-*.txt, as when the reader goes away), and the event
    // loop ends with 0, or 1 when the table could not be kept.
    void EndOnSignal(int signalNumber);

private:
    QWidget &m_window;
    CardListCommands &m_cardList;
    LogSink &m_log;
    std::function<void()> m_commitTypedText;
    // A signal is ending the window: its close asks nothing.
    bool m_endingOnSignal = false;
};
