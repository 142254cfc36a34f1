#include "connectionsupervisor.h"

#include "bridgediagnostics.h"

#include "readercommands.h"
#include "readertext.h"
#include "supervisorhost.h"
#include "tablewritemarker.h"

#include <QCoreApplication>

#include <vector>

namespace {

QString DeviceLine(const BridgeDeviceEntry &entry)
{
    // The serial is NUL-terminated within its field; never read past it.
    const char *serial = entry.serial;
    const qsizetype length = qstrnlen(serial, sizeof entry.serial);
    return QString::asprintf("VID = %04X, PID = %04X, Serial Number = ", entry.vid, entry.pid)
        + DecodeReaderText(QByteArrayView(serial, length));
}

QString CutOffWriteText()
{
    return QCoreApplication::translate("ConnectionSupervisor", "Запись таблицы карт была прервана: считыватель вышел из режима записи, таблица не изменена");
}

QByteArray DeviceSerial(const BridgeDeviceEntry &entry)
{
    return QByteArray(entry.serial, qstrnlen(entry.serial, sizeof entry.serial));
}

} // namespace

ConnectionSupervisor::ConnectionSupervisor(ReaderLink &link, SupervisorHost &host,
                                           BridgeLoader loader, QObject *parent)
    : QObject(parent), m_link(link), m_host(host), m_loader(std::move(loader))
{
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(TimerIntervalMs);
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(TimerIntervalMs);
    RetryTimer.setObjectName(QStringLiteral("RetryTimer"));
    RetryTimer.setInterval(BusyRetryMs);
    RetryTimer.setSingleShot(true);
    Timer1.start();
}

void ConnectionSupervisor::Timer1Timer()
{
    Timer1.stop();
    CheckReaderLink();
    if (!Timer2.isActive())
        Timer2.start();
}

void ConnectionSupervisor::OnDeviceChange(quintptr wParam)
{
    if (wParam != DevNodesChanged)
        return;
    Timer1.stop();
    Timer1.start();
}

void ConnectionSupervisor::CheckReaderLink()
{
    if (!m_link.bridge)
        m_link.bridge = m_loader();
    if (!m_link.bridge) {
        m_host.ShowMissingDriverBox();
        return;
    }
    m_host.ClearLog();
    m_listedNotOpened = false;
    FindAndOpenReader();
    ScheduleRetry();
    if (!m_link.hasFlag(LinkOpen)) {
        m_host.ColorLog(NotConnectedText(), LogColour::Black);
        LogDiagnoses();
    }

    const bool open = m_link.hasFlag(LinkOpen);
    const bool ready = m_link.hasFlag(LinkReady);
    if (open && !ready)
        RunPostConnectSequence();
    else if (ready && !open)
        Disconnect();
}

void ConnectionSupervisor::ScheduleRetry()
{
    // No device notice comes when another program lets go of a reader: the
    // window asks again itself while the reader stays listed.
    if (m_listedNotOpened)
        RetryTimer.start();
    else
        RetryTimer.stop();
}

QString ConnectionSupervisor::NotConnectedText()
{
    return QCoreApplication::translate("ConnectionSupervisor", "Считыватель не подключён");
}

void ConnectionSupervisor::ChooseReader(const QByteArray &serial)
{
    m_chosen = serial;
    Timer1Timer();
}

int ConnectionSupervisor::ReaderToOpen(const QList<QByteArray> &serials) const
{
    if (serials.isEmpty())
        return -1;
    const qsizetype inUse = m_link.hasFlag(LinkReady) ? serials.indexOf(m_link.ReaderSerial) : -1;
    const qsizetype chosen = m_chosen.isEmpty() ? -1 : serials.indexOf(m_chosen);
    if (chosen >= 0)
        return int(chosen);
    if (inUse >= 0)
        return int(inUse);
    return 0;
}

void ConnectionSupervisor::FindAndOpenReader()
{
    const ReaderBridge &bridge = *m_link.bridge;
    quint32 count = 0;
    if (bridge.GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count) != 0)
        return;
    if (count == 0) {
        m_link.setFlag(LinkOpen, false);
        m_host.ShowAttachedReaders({}, -1);
        return;
    }
    std::vector<BridgeDeviceEntry> devices(count);
    if (bridge.GetListDevices(VX_FLAGS_DEFAULT, devices.data(), &count) != 0)
        return;
    count = qMin<quint32>(count, static_cast<quint32>(devices.size()));
    QList<QByteArray> serials;
    QStringList names;
    for (quint32 i = 0; i < count; ++i) {
        m_host.ColorLog(DeviceLine(devices[i]), LogColour::Black);
        serials << DeviceSerial(devices[i]);
        names << DecodeReaderText(serials.last());
    }
    if (count == 0)
        return;

    // The reader in use stays as long as it is listed: another one is taken
    // only through the full disconnect, and then the full connect sequence.
    const int target = ReaderToOpen(serials);
    m_chosen.clear();
    if (m_link.hasFlag(LinkReady) && serials[target] != m_link.ReaderSerial) {
        m_link.setFlag(LinkOpen, false);
        Disconnect();
    }
    // The bridge hands back the handle it has for a reader open already.
    if (bridge.OpenDevice(VX_FLAGS_DEFAULT, serials[target].constData(), &m_link.DeviceHandle) == 0) {
        m_link.setFlag(LinkOpen, true);
        m_link.ReaderSerial = serials[target];
        m_link.SetTimeouts(ReaderTimeoutMs, ReaderTimeoutMs);
        // A program that died writing the card table may have left the reader
        // taking bytes as table data: nothing goes out until it has given up.
        if (WaitOutCutOffTableWrite(m_link))
            m_host.ColorLog(CutOffWriteText(), LogColour::Black);
        m_host.ShowAttachedReaders(names, target);
    } else {
        m_link.setFlag(LinkOpen, false);
        m_listedNotOpened = true;
        m_host.ShowAttachedReaders(names, -1);
    }
}

void ConnectionSupervisor::LogDiagnoses()
{
    // The log was just emptied, so what the bridge still reports is shown
    // again: the user never loses the reason while it lasts.
    const QStringList messages = ReaderDiagnoses(*m_link.bridge);
    for (const QString &message : messages)
        m_host.ColorLog(message, LogColour::Red);
}

void ConnectionSupervisor::RunPostConnectSequence()
{
    // Set before anything is sent: a failure further on must not make later
    // checks run the sequence again while the reader stays attached.
    m_link.setFlag(LinkReady, true);

    m_link.SendCommand(ReaderCommands::QueryNumber);
    if (m_link.ReadReply() == 0)
        m_host.ShowSerialNumber(DecodeReaderText(m_link.ReplyValue()));
    m_link.SendCommand(ReaderCommands::QueryVersion);
    if (m_link.ReadReply() == 0)
        m_host.ShowVersion(DecodeReaderText(m_link.ReplyValue()));

    m_host.SetCardGridColumnWidths();
    m_host.ReadReaderSettings();
    // The read empties the table itself, once the reader has answered: a
    // reader that does not answer must not cost the operator the table.
    if (m_host.ReadCardsOnConnect())
        m_host.ReadCardsFromReader();
    m_link.LastPolledCard = ConnectedPollMarker;
}

void ConnectionSupervisor::Disconnect()
{
    m_link.bridge->CloseDevice(&m_link.DeviceHandle);
    m_link.setFlag(LinkReady, false);
    m_link.ReaderSerial.clear();
    m_host.ClearNewCards();
    m_host.ClearCardTable();
    m_host.BlankReaderControls();
}
