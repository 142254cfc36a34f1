#pragma once

#include "readerlink.h"

#include <QObject>
#include <QTimer>

#include <functional>

class SupervisorHost;

// Notices the reader coming and going: one link check 500 ms after start-up
// and 500 ms after the last of a burst of device-change notices, and one every
// BusyRetryMs while a listed reader could not be opened (another program
// holds it), until it opens or is no longer listed.
class ConnectionSupervisor : public QObject
{
    Q_OBJECT
public:
    // The delay of the link check and the period of the new-card poll.
    static constexpr int TimerIntervalMs = 500;
    // The notice value that means the set of attached devices changed.
    static constexpr quintptr DevNodesChanged = 7;
    // How often a reader that is listed but could not be opened is tried again.
    static constexpr int BusyRetryMs = 2000;

    using BridgeLoader = std::function<const ReaderBridge *()>;

    ConnectionSupervisor(ReaderLink &link, SupervisorHost &host, BridgeLoader loader,
                         QObject *parent = nullptr);

    // Timer1: on at creation, a one-shot in effect; its tick runs the check.
    QTimer Timer1;
    // Timer2: the new-card poll; on after the first completed check, never off.
    QTimer Timer2;
    // A one-shot, on after a check that listed a reader but could not open it;
    // its tick runs the check as Timer1's does.
    QTimer RetryTimer;

    // Tick of Timer1: Timer1 off, the check, Timer2 on. An exception from the
    // check leaves Timer2 as it was.
    void Timer1Timer();
    // A device-change notice: value 7 restarts Timer1's count; others are ignored.
    void OnDeviceChange(quintptr wParam);
    void CheckReaderLink();
    // The user's choice among the attached readers, by the serial number the
    // device list gives: a check at once disconnects the reader in use and
    // connects that one, when it is listed.
    void ChooseReader(const QByteArray &serial);

    // The log line for a check that opened no reader, and for a command that
    // needs the reader while none is open.
    static QString NotConnectedText();

private:
    // The reader a check opens: the one in use while it is listed (unless the
    // user chose another that is listed), else the user's choice, else the
    // first listed. -1 when none is listed.
    int ReaderToOpen(const QList<QByteArray> &serials) const;
    void FindAndOpenReader();
    // After a check that opened no reader: why, as the bridge tells it, in red.
    void LogDiagnoses();
    void RunPostConnectSequence();
    void Disconnect();
    // After a check: RetryTimer on while the reader to open is listed but not open.
    void ScheduleRetry();

    ReaderLink &m_link;
    SupervisorHost &m_host;
    BridgeLoader m_loader;
    QByteArray m_chosen;
    // The last check listed a reader it could not open.
    bool m_listedNotOpened = false;
};
