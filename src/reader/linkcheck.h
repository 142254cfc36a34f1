#pragma once

#include "cards/readertable.h"
#include "platform/logsink.h"
#include "reader/jobresults.h"
#include "reader/readerlink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The link check, run on the thread that owns the link: loads the bridge when
// it has not loaded, lists the readers, keeps the reader in use while it is
// listed, and runs the connect sequence for a reader newly opened or the
// disconnect for one that went. Tells its reports what to show.
class LinkCheck
{
public:
    using BridgeLoader = std::function<const ReaderBridge *()>;

    // What a check has the window show, in the order it happens, beside its
    // log lines. Called on the thread the check runs on.
    class Reports : public LogSink
    {
    public:
        // The bridge library failed to load.
        virtual void MissingBridge() = 0;
        virtual void ClearLog() = 0;
        virtual void SerialNumberRead(const QString &text) = 0;
        virtual void VersionRead(const QString &text) = 0;
        // The connect sequence has begun (the grid's columns are set again).
        virtual void ConnectSequenceBegun() = 0;
        virtual void SettingsReported(const SettingsRead &settings) = 0;
        // Blocks of the read on connection: 0 of -1 while it runs, 0 of 0 at its end.
        virtual void Progress(int done, int total) = 0;
        // The reader's table, read as the reader connected.
        virtual void TableReadOnConnect(const cards::ReaderTable &table) = 0;
        // The reader went: the new-card list, the grid and the reader's
        // panels and settings are emptied, in that order.
        virtual void NewCardsCleared() = 0;
        virtual void CardTableCleared() = 0;
        virtual void ReaderControlsBlanked() = 0;
        // The readers the check found, by serial number in the list's order,
        // and the index of the one in use (-1 for none).
        virtual void ReadersListed(const QStringList &serials, int inUse) = 0;
    };

    // usualSpeeds: the speed box's own items (jobs::ReadSettings).
    LinkCheck(Reports &reports, BridgeLoader loader, QList<int> usualSpeeds = {});

    // readCards: "Считать карты при включении" was ticked when the check was
    // asked for. Returns whether the check listed a reader it could not open
    // (another program holds it, for one).
    LinkChecked CheckReaderLink(ReaderLink &link, bool readCards);
    // The user's choice among the attached readers, by the serial number the
    // device list gives: the next check disconnects the reader in use and
    // connects that one, when it is listed.
    void ChooseReader(const QByteArray &serial) { m_chosen = serial; }
    void SetUsualSpeeds(const QList<int> &speeds) { m_usualSpeeds = speeds; }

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
    void RunPostConnectSequence(ReaderLink &link, bool readCards);
    void Disconnect(ReaderLink &link);

    Reports &m_host;
    BridgeLoader m_loader;
    QList<int> m_usualSpeeds;
    QByteArray m_chosen;
    bool m_listedNotOpened = false;
};
