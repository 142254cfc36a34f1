#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (a logout, a shutdown, kill) for the window: ended by
// them, the process would take an unsaved table with it. While an object of
// this class lives, the handlers only write the signal's number into a pipe
// of its own (the one thing a handler may safely do), and the notifier on the
// pipe's other end emits received() on the GUI thread, in the event loop,
// where the window ends as it does when closed. A signal that comes again
// while the first is handled changes nothing. Nothing on Windows, which has
// neither signal.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place.
    bool installed() const { return m_installed; }

signals:
    void received(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};
