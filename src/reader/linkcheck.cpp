#include "reader/linkcheck.h"

#include "reader/bridgediagnostics.h"
#include "reader/exchangetrace.h"
#include "reader/readercommands.h"
#include "reader/readerjobs.h"
#include "reader/readertext.h"
#include "platform/tablewritemarker.h"
#include "reader/leftovercommand.h"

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

LinkCheck::LinkCheck(Reports &reports, BridgeLoader loader, QList<int> usualSpeeds)
    : m_host(reports), m_loader(std::move(loader)), m_usualSpeeds(std::move(usualSpeeds))
{
}

LinkChecked LinkCheck::CheckReaderLink(ReaderLink &link, bool readCards)
{
    m_listedNotOpened = false;
    // Through the trace's table: the window may start a trace at any time.
    if (!link.bridge)
        link.bridge = exchangetrace::Traced(m_loader());
    if (!link.bridge) {
        m_host.MissingBridge();
        return {};
    }
    m_host.ClearLog();
    FindAndOpenReader(link);
    if (!link.hasFlag(LinkOpen)) {
        m_host.ColorLog(NotConnectedText(), LogColour::Black);
        LogDiagnoses(link);
    }

    const bool open = link.hasFlag(LinkOpen);
    const bool ready = link.hasFlag(LinkReady);
    if (open && !ready)
        RunPostConnectSequence(link, readCards);
    else if (ready && !open)
        Disconnect(link);
    return {m_listedNotOpened};
}

QString LinkCheck::NotConnectedText()
{
    return QCoreApplication::translate("ConnectionSupervisor", "Считыватель не подключён");
}

int LinkCheck::ReaderToOpen(const ReaderLink &link, const QList<QByteArray> &serials) const
{
    if (serials.isEmpty())
        return -1;
    const qsizetype inUse = link.hasFlag(LinkReady) ? serials.indexOf(link.ReaderSerial) : -1;
    const qsizetype chosen = m_chosen.isEmpty() ? -1 : serials.indexOf(m_chosen);
    if (chosen >= 0)
        return int(chosen);
    if (inUse >= 0)
        return int(inUse);
    return 0;
}

void LinkCheck::FindAndOpenReader(ReaderLink &link)
{
    const ReaderBridge &bridge = *link.bridge;
    quint32 count = 0;
    if (bridge.GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count) != 0)
        return;
    if (count == 0) {
        link.setFlag(LinkOpen, false);
        m_host.ReadersListed({}, -1);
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
    const int target = ReaderToOpen(link, serials);
    m_chosen.clear();
    if (link.hasFlag(LinkReady) && serials[target] != link.ReaderSerial) {
        link.setFlag(LinkOpen, false);
        Disconnect(link);
    }
    // The bridge hands back the handle it has for a reader open already.
    if (bridge.OpenDevice(VX_FLAGS_DEFAULT, serials[target].constData(), &link.DeviceHandle) == 0) {
        link.setFlag(LinkOpen, true);
        link.ReaderSerial = serials[target];
        link.SetTimeouts(ReaderTimeoutMs, ReaderTimeoutMs);
        // A program that died writing the card table may have left the reader
        // taking bytes as table data: nothing goes out until it has given up.
        if (WaitOutCutOffTableWrite(link))
            m_host.ColorLog(CutOffWriteText(), LogColour::Black);
        m_host.ReadersListed(names, target);
    } else {
        link.setFlag(LinkOpen, false);
        m_listedNotOpened = true;
        m_host.ReadersListed(names, -1);
    }
}

void LinkCheck::LogDiagnoses(ReaderLink &link)
{
    // The log was just emptied, so what the bridge still reports is shown
    // again: the user never loses the reason while it lasts.
    const QStringList messages = ReaderDiagnoses(*link.bridge);
    for (const QString &message : messages)
        m_host.ColorLog(message, LogColour::Red);
}

void LinkCheck::RunPostConnectSequence(ReaderLink &link, bool readCards)
{
    // Set before anything is sent: a failure further on must not make later
    // checks run the sequence again while the reader stays attached.
    link.setFlag(LinkReady, true);

    link.SendCommand(ReaderCommands::QueryNumber);
    if (link.ReadReply() == 0)
        m_host.SerialNumberRead(DecodeReaderText(link.ReplyValue()));
    link.SendCommand(ReaderCommands::QueryVersion);
    if (link.ReadReply() == 0)
        m_host.VersionRead(DecodeReaderText(link.ReplyValue()));

    m_host.ConnectSequenceBegun();
    jobs::ReadSettings(link, m_host, m_usualSpeeds, true,
                       [this](const SettingsRead &one) { m_host.SettingsReported(one); });
    // The grid is replaced only once the reader has answered: a reader that
    // does not answer must not cost the operator the table. Replacing it,
    // the window keeps a changed table in a file first.
    if (readCards) {
        m_host.Progress(0, -1);
        const std::optional<cards::ReaderTable> table = jobs::ReadTable(link, m_host);
        m_host.Progress(0, 0);
        if (table)
            m_host.TableReadOnConnect(*table);
    }
    link.LastPolledCard = ConnectedPollMarker;
    link.LastUnreadableCard.clear();
}

void LinkCheck::Disconnect(ReaderLink &link)
{
    link.bridge->CloseDevice(&link.DeviceHandle);
    link.setFlag(LinkReady, false);
    link.ReaderSerial.clear();
    m_host.NewCardsCleared();
    m_host.CardTableCleared();
    m_host.ReaderControlsBlanked();
}
