#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

// Paces the link checks and the new-card poll, which run as jobs where the
// link is (LinkCheck, the poll): one check 500 ms after start-up and 500 ms
// after the last of a burst of device-change notices, one every BusyRetryMs
// while a listed reader could not be opened (another program holds it) until
// it opens or is no longer listed, and the poll 500 ms after the previous
// poll ended. Lives on the window's thread; never more than one check and
// one poll wait or run at a time.
class ConnectionSupervisor : public QObject
{
    Q_OBJECT
public:
    // The delay of the link check and of the new-card poll.
    static constexpr int TimerIntervalMs = 500;
    // The notice value that means the set of attached devices changed.
    static constexpr quintptr DevNodesChanged = 7;
    // How often a reader that is listed but could not be opened is tried again.
    static constexpr int BusyRetryMs = 2000;

    // Queue a job where the link is; the job reports its end through
    // CheckEnded or PollEnded.
    using PostCheck = std::function<void(const QByteArray &chosenReader)>;
    using PostPoll = std::function<void()>;

    ConnectionSupervisor(PostCheck postCheck, PostPoll postPoll, QObject *parent = nullptr);

    // Timer1: on at creation, a one-shot in effect; its tick queues the check.
    QTimer Timer1;
    // Timer2: a one-shot whose tick queues the new-card poll; on after the
    // first completed check, and again as each poll ends.
    QTimer Timer2;
    // A one-shot, on after a check that listed a reader but could not open it;
    // its tick queues the check as Timer1's does.
    QTimer RetryTimer;

    // Tick of Timer1: Timer1 off, the check queued; while one waits or runs,
    // another follows it.
    void Timer1Timer();
    // A device-change notice: value 7 restarts Timer1's count; others are ignored.
    void OnDeviceChange(quintptr wParam);
    // The user's choice among the attached readers, by the serial number the
    // device list gives: a check at once disconnects the reader in use and
    // connects that one, when it is listed.
    void ChooseReader(const QByteArray &serial);
    // The check has run; `completed` unless an error ended it, which leaves
    // Timer2 as it was. `listedNotOpened` when it found a reader it could not
    // open: the check is then tried again BusyRetryMs later.
    void CheckEnded(bool completed, bool listedNotOpened);
    // Tick of Timer2: the poll queued (never a second one while one waits).
    void Timer2Timer();
    void PollEnded();
    // No more checks or polls: the window is going away.
    void Stop();

    // The log line for a check that opened no reader, and for a command that
    // needs the reader while none is open.
    static QString NotConnectedText();

private:
    void QueueCheck(const QByteArray &chosenReader);

    PostCheck m_postCheck;
    PostPoll m_postPoll;
    bool m_checkQueued = false; // queued or running
    bool m_checkAgain = false;  // asked for meanwhile
    QByteArray m_chosenAgain;   // the reader chosen meanwhile
    bool m_pollQueued = false;
    bool m_stopped = false;
};
