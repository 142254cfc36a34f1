#pragma once

#include "reader/readerlink.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class SupervisorHost;

// The link check, run on the thread that owns the link: loads the bridge when
// it has not loaded, lists the readers, keeps the reader in use while it is
// listed, and runs the connect sequence for a reader newly opened or the
// disconnect for one that went. Tells the host what to show.
class LinkCheck
{
public:
    using BridgeLoader = std::function<const ReaderBridge *()>;

    LinkCheck(SupervisorHost &host, BridgeLoader loader);

    void CheckReaderLink(ReaderLink &link);
    // The user's choice among the attached readers, by the serial number the
    // device list gives: the next check disconnects the reader in use and
    // connects that one, when it is listed.
    void ChooseReader(const QByteArray &serial) { m_chosen = serial; }
    // The last check listed a reader it could not open (another program
    // holds it, for one).
    bool ListedNotOpened() const { return m_listedNotOpened; }

    // The log line for a check that opened no reader, and for a command that
    // needs the reader while none is open.
    static QString NotConnectedText();

private:
    // The reader a check opens: the user's choice when it is listed, else the
    // one in use while it is listed, else the first listed. -1 when none is listed.
    int ReaderToOpen(const ReaderLink &link, const QList<QByteArray> &serials) const;
    void FindAndOpenReader(ReaderLink &link);
    // After a check that opened no reader: why, as the bridge tells it, in red.
    void LogDiagnoses(ReaderLink &link);
    void RunPostConnectSequence(ReaderLink &link);
    void Disconnect(ReaderLink &link);

    SupervisorHost &m_host;
    BridgeLoader m_loader;
    QByteArray m_chosen;
    bool m_listedNotOpened = false;
};
