/*
 * Moves the reader's mode, address and speed between the link and a SettingsStore, one command and
 * one reply at a time. A read puts the reply into the store; a write takes the store's value,
 * sends it and compares the reply. Each step logs a line before its command, so that line without
 * its Ok line marks a step that did not succeed. The two sequences at the end ignore the steps'
 * results: a missing reply does not stop the steps after it, only an exception does.
 */
#include "readersettings.h"

#include "cards/integerconversion.h"
#include "logsink.h"
#include "readercommands.h"
#include "readerlink.h"
#include "readertext.h"

namespace {

// The reader accepts at most two characters of address.
constexpr int ModbusAddrChars = 2;

// One command and its reply; true when the reply came.
bool Exchange(ReaderLink &link, QByteArrayView command)
{
    link.SendCommand(command);
    // Zero counts as a reply received. The callers look at ReplyValue() only after this is true.
    return link.ReadReply() == 0;
}

QString ReplyText(const ReaderLink &link)
{
    return DecodeReaderText(link.ReplyValue());
}

void Log(LogSink &log, const QString &text)
{
    log.ColorLog(text, LogColour::Black);
}

} // namespace

bool ReadDeviceMode(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QStringLiteral("Чтение DevMode"));
    if (!Exchange(link, ReaderCommands::QueryDeviceMode))
        return false;
    store.ShowDeviceMode(cards::StrictToInt(ReplyText(link)));
    Log(log, QStringLiteral("DevMode Ok"));
    return true;
}

bool ReadModbusAddr(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QStringLiteral("Чтение ModBusAddr"));
    if (!Exchange(link, ReaderCommands::QueryModbusAddr))
        return false;
    store.ShowModbusAddr(ReplyText(link));
    Log(log, QStringLiteral("ModBusAddr Ok"));
    return true;
}

bool ReadModbusSpeed(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QStringLiteral("Чтение ModBusSpeed"));
    if (!Exchange(link, ReaderCommands::QueryModbusSpeed))
        return false;
    store.ShowModbusSpeed(cards::StrictToInt(ReplyText(link)));
    Log(log, QStringLiteral("ModBusSpeed Ok"));
    return true;
}

bool WriteDeviceMode(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QStringLiteral("Запись DevMode"));
    // Read once, so that the value sent and the value compared are the same.
    const int sent = store.DeviceMode();
    if (!Exchange(link, ReaderCommands::SetDeviceMode(sent)))
        return false;
    // Converted before the store is touched: a reply that is no integer throws here and the store
    // keeps its mode.
    const int held = cards::StrictToInt(ReplyText(link));
    const bool confirmed = held == sent;
    if (confirmed)
        Log(log, QStringLiteral("DevMode Ok"));
    // Shown when not confirmed too: with 1 sent and 0 in the reply, the result is false and the
    // store shows 0.
    store.ShowDeviceMode(held);
    return confirmed;
}

bool WriteModbusAddr(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QStringLiteral("Запись ModBusAddr"));
    const QByteArray address = EncodeReaderText(store.ModbusAddr());
    if (!Exchange(link, ReaderCommands::SetModbusAddr(address.left(ModbusAddrChars))))
        return false;
    // Compared as bytes with the uncut address: "1A5" goes out as "1A", so the reply "1A" gives
    // false and the store then shows "1A".
    const bool confirmed = address == QByteArray(link.ReplyValue());
    if (confirmed)
        Log(log, QStringLiteral("ModBusAddr Ok"));
    store.ShowModbusAddr(ReplyText(link));
    return confirmed;
}

bool WriteModbusSpeed(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QStringLiteral("Запись ModBusSpeed"));
    // Throws before the command is sent when the speed is empty or no number.
    const int speed = cards::StrictToInt(store.ModbusSpeed());
    if (!Exchange(link, ReaderCommands::SetModbusSpeed(speed)))
        return false;
    // The reply is compared with the speed the user sees, as numbers and not as text.
    const int shownSpeed = cards::StrictToInt(store.ShownModbusSpeed());
    const bool confirmed = shownSpeed == cards::StrictToInt(ReplyText(link));
    if (confirmed)
        Log(log, QStringLiteral("ModBusSpeed Ok"));
    return confirmed;
}

bool SaveReaderConfig(ReaderLink &link, LogSink &log)
{
    Log(log, QStringLiteral("Запись SaveConfig"));
    if (!Exchange(link, ReaderCommands::SaveConfig))
        return false;
    Log(log, QStringLiteral("SaveConfig Ok"));
    return true;
}

void ReadReaderSettings(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    ReadDeviceMode(link, store, log);
    ReadModbusAddr(link, store, log);
    ReadModbusSpeed(link, store, log);
}

void WriteReaderSettings(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    if (!link.hasFlag(LinkReady))
        return;
    WriteDeviceMode(link, store, log);
    WriteModbusAddr(link, store, log);
    WriteModbusSpeed(link, store, log);
    // Sent also after a write that was not confirmed; the reader then keeps what it holds.
    SaveReaderConfig(link, log);
}
