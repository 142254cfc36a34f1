#pragma once

#include "platform/logsink.h"

#include <QString>
#include <QStringList>

// What the link check needs of the window: the controls it shows the reader
// in and the routines of the settings and card modules that the post-connect
// sequence runs. The check runs on the reader thread; the window's side
// (ReaderReports) hands each call over to the window's thread. Keeps the link
// free of widgets.
class SupervisorHost : public LogSink
{
public:
    virtual ~SupervisorHost() = default;

    // Modal error box for a bridge library that failed to load; returns when closed.
    virtual void ShowMissingDriverBox() = 0;
    virtual void ClearLog() = 0;
    virtual void ShowSerialNumber(const QString &text) = 0;
    virtual void ShowVersion(const QString &text) = 0;
    virtual void SetCardGridColumnWidths() = 0;
    virtual void ReadReaderSettings() = 0;
    virtual bool ReadCardsOnConnect() const = 0;
    // Empties the card grid as the reader goes away.
    virtual void ClearCardTable() = 0;
    // Reads the reader's card table into the card grid, replacing it once
    // the reader has answered; a table changed since it was last saved or
    // loaded is kept in a file first.
    virtual void ReadCardsFromReader() = 0;
    virtual void ClearNewCards() = 0;
    // The readers the last check found, by serial number in the list's order,
    // and the index of the one in use (-1 for none).
    virtual void ShowAttachedReaders(const QStringList &serials, int inUse) = 0;
    // Shows "-----" in the serial and version panels and the three settings controls.
    virtual void BlankReaderControls() = 0;
};
