#pragma once

#include <QObject>

#include <functional>

class CardGridEditor;
class CardGridView;
class QWidget;

// How the window's events reach their handlers. Every handler runs inside
// RunHandler (an error ends it in the error box, and the window goes on),
// and a table it replaced is followed by the output boxes once it ends. A
// user's command first puts an open cell edit into its cell, so that it sees
// what is typed.
class CommandRouter
{
public:
    // readerConnected says whether a reader is open, and when none is, says so
    // in the event log.
    CommandRouter(QWidget &window, CardGridView &grid, CardGridEditor &editor, std::function<bool()> readerConnected);

    // A signal to a handler that runs inside RunRouted: the timers' ticks and
    // the device notices, the grid's moves and keys.
    template <typename Sender, typename Signal>
    void Route(Sender *sender, Signal signal, std::function<void()> handler)
    {
        QObject::connect(sender, signal, &m_window, [this, handler = std::move(handler)] { RunRouted(handler); });
    }
    // A user's command (menu item, button) to a handler that runs inside RunCommand.
    template <typename Sender, typename Signal>
    void RouteCommand(Sender *sender, Signal signal, std::function<void()> handler)
    {
        QObject::connect(sender, signal, &m_window, [this, handler = std::move(handler)] { RunCommand(handler); });
    }
    // A user's command that talks to the reader: with no reader open it only
    // says so in the log, at once, and sends nothing. entryRowIsCard as for
    // RunCommand.
    template <typename Sender, typename Signal>
    void RouteReaderCommand(Sender *sender, Signal signal, std::function<void()> handler, bool entryRowIsCard)
    {
        QObject::connect(sender, signal, &m_window, [this, handler = std::move(handler), entryRowIsCard] {
            RunReaderCommand(handler, entryRowIsCard);
        });
    }
    // A command that takes the table's entries (a write, a check, an export,
    // a save): text being typed into the entry row is a new card for it, as
    // Enter would have made it.
    template <typename Sender, typename Signal>
    void RouteEntriesCommand(Sender *sender, Signal signal, std::function<void()> handler)
    {
        QObject::connect(sender, signal, &m_window,
                         [this, handler = std::move(handler)] { RunCommand(handler, true); });
    }

    // Runs a handler inside RunHandler, then follows a table it replaced.
    void RunRouted(const std::function<void()> &handler);
    // Commits an open cell edit, then runs the command as RunRouted does.
    // With entryRowIsCard, a surname or number typed into the entry row
    // first makes the row an entry, as Enter does.
    void RunCommand(const std::function<void()> &handler, bool entryRowIsCard = false);
    void RunReaderCommand(const std::function<void()> &handler, bool entryRowIsCard);

private:
    QWidget &m_window;
    CardGridView &m_grid;
    CardGridEditor &m_editor;
    std::function<bool()> m_readerConnected;
};
