/*
 * Turns timer ticks, device notices and the user's choice of reader into requests for checks and
 * polls, and posts no job while an earlier one of its kind is unfinished. A check goes through
 * QueueCheck to the callback and a poll straight to its own; CheckEnded and PollEnded release the
 * next. A job that never reports its end therefore holds up its kind.
 */
#include "reader/connectionsupervisor.h"

#include "reader/linkcheck.h"

ConnectionSupervisor::ConnectionSupervisor(PostCheck postCheck, PostPoll postPoll, QObject *parent)
    : QObject(parent), m_postCheck(std::move(postCheck)), m_postPoll(std::move(postPoll))
{
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(TimerIntervalMs);
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(TimerIntervalMs);
    // Started again as each poll ends: an overdue tick never piles up polls.
    Timer2.setSingleShot(true);
    RetryTimer.setObjectName(QStringLiteral("RetryTimer"));
    RetryTimer.setInterval(BusyRetryMs);
    RetryTimer.setSingleShot(true);
    Timer1.start();
}

void ConnectionSupervisor::Timer1Timer()
{
    // Timer1 is not single-shot, so without this stop it would ask for a check every 500 ms.
    Timer1.stop();
    RetryTimer.stop();
    if (m_checkQueued)
        m_checkAgain = true;
    else
        QueueCheck({});
}

void ConnectionSupervisor::OnDeviceChange(quintptr wParam)
{
    if (wParam != DevNodesChanged || m_stopped)
        return;
    Timer1.stop();
    Timer1.start();
}

void ConnectionSupervisor::ChooseReader(const QByteArray &serial)
{
    RetryTimer.stop();
    if (m_checkQueued) {
        m_checkAgain = true;
        m_chosenAgain = serial;
    } else {
        QueueCheck(serial);
    }
}

void ConnectionSupervisor::QueueCheck(const QByteArray &chosenReader)
{
    if (m_stopped)
        return;
    m_checkQueued = true;
    m_postCheck(chosenReader);
}

void ConnectionSupervisor::CheckEnded(bool completed, bool listedNotOpened)
{
    m_checkQueued = false;
    if (m_stopped)
        return;
    if (m_checkAgain) {
        m_checkAgain = false;
        QueueCheck(std::exchange(m_chosenAgain, QByteArray()));
        return;
    }
    // No device notice comes when another program lets go of a reader: the
    // window asks again itself while the reader stays listed.
    if (listedNotOpened)
        RetryTimer.start();
    else
        RetryTimer.stop();
    // While a poll is out, PollEnded is what starts Timer2; restarting a running timer here would
    // push the next poll back.
    if (completed && !m_pollQueued && !Timer2.isActive())
        Timer2.start();
}

void ConnectionSupervisor::Timer2Timer()
{
    if (m_pollQueued || m_stopped)
        return;
    m_pollQueued = true;
    m_postPoll();
}

void ConnectionSupervisor::PollEnded()
{
    m_pollQueued = false;
    if (!m_stopped)
        Timer2.start();
}

void ConnectionSupervisor::Stop()
{
    // A job still under way may report its end after this; the flag keeps it from starting a timer
    // again.
    m_stopped = true;
    Timer1.stop();
    Timer2.stop();
    RetryTimer.stop();
}

QString ConnectionSupervisor::NotConnectedText()
{
    return LinkCheck::NotConnectedText();
}
