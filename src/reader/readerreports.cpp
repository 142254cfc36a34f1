/*
 * Most methods wrap their arguments in a lambda and pass it to Report, so they return before the
 * signal has been emitted. Mode and address are also written into m_settings at once, where the
 * SettingsStore getters find them later in the same job. Reading the cards on connection and
 * following the poll's answers do more than forward: the first runs a whole transfer, the second
 * keeps state between polls.
 */
#include "reader/readerreports.h"

#include "cards/cardtablemodel.h"
#include "platform/logsink.h"
#include "reader/readerlink.h"
#include "reader/readersettings.h"

#include <QCoreApplication>

ReaderReports::ReaderReports(ReaderLink &link, TaskQueue &window) : m_link(link), m_window(window) {}

void ReaderReports::ShowMissingDriverBox()
{
    Report([this] { emit missingBridge(); });
}

void ReaderReports::ClearLog()
{
    Report([this] { emit logCleared(); });
}

void ReaderReports::ColorLog(const QString &text, int colour)
{
    Report([this, text, colour] { emit logLine(text, colour); });
}

void ReaderReports::ShowSerialNumber(const QString &text)
{
    Report([this, text] { emit serialNumberRead(text); });
}

void ReaderReports::ShowVersion(const QString &text)
{
    Report([this, text] { emit versionRead(text); });
}

void ReaderReports::SetCardGridColumnWidths()
{
    Report([this] { emit connectSequenceBegun(); });
}

void ReaderReports::ReadReaderSettings()
{
    ::ReadReaderSettings(m_link, *this, *this);
}

void ReaderReports::ClearCardTable()
{
    Report([this] { emit cardTableCleared(); });
}

void ReaderReports::ReadCardsFromReader()
{
    // The exchange here, the grid's side (a changed table kept in a file, the
    // grid replaced, "Считано карт") in the window once the table has come.
    ReportProgress(0, -1);
    const std::optional<cards::ReaderTable> table = ReadTable();
    // Sent whether or not a table came, so a failed read also ends the progress, and always ahead
    // of the table's own signal.
    ReportProgress(0, 0);
    if (table)
        Report([this, table = *table] { emit tableReadOnConnect(table); });
}

std::optional<cards::ReaderTable> ReaderReports::ReadTable()
{
    // Only the exchange: the grid it would fill is the window's.
    cards::CardTableModel unused;
    // This object is passed as the log, so what the transfer logs goes out through ColorLog.
    cards::CardTransfer transfer(m_link, unused, *this);
    return transfer.ReadTable();
}

void ReaderReports::ClearNewCards()
{
    Report([this] { emit newCardsCleared(); });
}

void ReaderReports::BlankReaderControls()
{
    Report([this] { emit readerControlsBlanked(); });
}

void ReaderReports::ShowAttachedReaders(const QStringList &serials, int inUse)
{
    Report([this, serials, inUse] { emit readersListed(serials, inUse); });
}

void ReaderReports::ShowDeviceMode(int mode)
{
    // Kept here as well as sent, so that DeviceMode() gives the reader's value without waiting for
    // the window.
    m_settings.mode = mode;
    Report([this, mode] { emit deviceModeRead(mode); });
}

void ReaderReports::ShowModbusAddr(const QString &address)
{
    m_settings.address = address;
    Report([this, address] { emit modbusAddrRead(address); });
}

bool ReaderReports::ShowModbusSpeed(int speed)
{
    Report([this, speed] { emit modbusSpeedRead(speed); });
    // Answered from the list held here, not by the window; while the list is empty, no speed
    // counts as usual.
    return m_usualSpeeds.contains(speed);
}

void ReaderReports::ReportProgress(int done, int total)
{
    Report([this, done, total] { emit transferProgress(done, total); });
}

QString ReaderReports::SilentReaderText()
{
    return QCoreApplication::translate("ReaderReports", "Считыватель не отвечает");
}

QString ReaderReports::AnswersAgainText()
{
    return QCoreApplication::translate("ReaderReports", "Считыватель снова отвечает");
}

void ReaderReports::NotePollAnswer(const ReaderLink &link, bool answered)
{
    // Another reader, or none, starts afresh.
    if (!link.hasFlag(LinkReady) || link.ReaderSerial != m_polledReader) {
        m_silent = false;
        // With no ready link the serial is emptied.
        m_polledReader = link.hasFlag(LinkReady) ? link.ReaderSerial : QByteArray();
    }
    // Only a change goes on. With m_silent false, an answer gives true == true and returns, while
    // a missed poll gives false == true and logs the red line; a second miss then gives false ==
    // false and returns.
    if (!link.hasFlag(LinkReady) || answered == !m_silent)
        return;
    m_silent = !answered;
    if (m_silent)
        ColorLog(SilentReaderText(), LogColour::Red);
    else
        ColorLog(AnswersAgainText(), LogColour::Black);
}
