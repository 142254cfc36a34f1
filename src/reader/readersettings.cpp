#include "reader/readersettings.h"

#include "cards/integerconversion.h"
#include "platform/logsink.h"
#include "reader/readercommands.h"
#include "reader/readerlink.h"
#include "reader/readertext.h"
#include "settings/settingrules.h"

#include <QCoreApplication>

#include <optional>

namespace {

// One command and its reply: Ok when a reply came that is no refusal.
SettingStep Exchange(ReaderLink &link, QByteArrayView command)
{
    link.SendCommand(command);
    if (link.ReadReply() != 0)
        return SettingStep::NoReply;
    return IsRefusalReply(link.ReplyName()) ? SettingStep::Refused : SettingStep::Ok;
}

QString ReplyText(const ReaderLink &link)
{
    return DecodeReaderText(link.ReplyValue());
}

// The reply's value as an integer, nothing when it is none.
std::optional<int> ReplyNumber(const ReaderLink &link)
{
    return cards::ParseInteger32(ReplyText(link));
}

void Log(LogSink &log, const QString &text)
{
    log.ColorLog(text, LogColour::Black);
}

// A step the reader refused or answered with what cannot be read, in red.
void LogFault(SettingStep step, const QString &setting, const ReaderLink &link, LogSink &log)
{
    if (step == SettingStep::Refused) {
        log.ColorLog(QCoreApplication::translate("ReaderSettings", "%1: считыватель отказал (ERROR=%2)").arg(setting, ReplyText(link)),
                     LogColour::Red);
    } else if (step == SettingStep::Unreadable) {
        log.ColorLog(QCoreApplication::translate("ReaderSettings", "%1: ответ считывателя не число: «%2»").arg(setting, ReplyText(link)),
                     LogColour::Red);
    }
}

// What the reader reports is shown as it is; a value no reader holds gets a
// red line that says so, so that it is never taken for a valid one.
void CheckReportedMode(int mode, LogSink &log)
{
    if (!IsReaderMode(mode))
        log.ColorLog(QCoreApplication::translate("ReaderSettings", "DevMode: считыватель сообщил режим %1, а режимы считывателя — 0 и 1")
                         .arg(mode),
                     LogColour::Red);
}

void CheckReportedAddress(const QString &address, LogSink &log)
{
    if (!IsAddressText(address))
        log.ColorLog(QCoreApplication::translate("ReaderSettings", "ModBusAddr: считыватель сообщил адрес «%1», а не одну или две шестнадцатеричные цифры")
                         .arg(address),
                     LogColour::Red);
}

void CheckReportedSpeed(int speed, LogSink &log)
{
    if (!IsReaderSpeed(speed))
        log.ColorLog(QCoreApplication::translate("ReaderSettings", "ModBusSpeed: считыватель сообщил скорость %1, а скорости считывателя — %2")
                         .arg(speed)
                         .arg(ReaderSpeedsText()),
                     LogColour::Red);
}

} // namespace

SettingStep ReadDeviceMode(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QCoreApplication::translate("ReaderSettings", "Чтение DevMode"));
    if (const SettingStep step = Exchange(link, ReaderCommands::QueryDeviceMode); step != SettingStep::Ok)
        return step;
    const std::optional<int> mode = ReplyNumber(link);
    if (!mode)
        return SettingStep::Unreadable;
    store.ShowDeviceMode(*mode);
    Log(log, QStringLiteral("DevMode Ok"));
    CheckReportedMode(*mode, log);
    return SettingStep::Ok;
}

SettingStep ReadModbusAddr(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QCoreApplication::translate("ReaderSettings", "Чтение ModBusAddr"));
    if (const SettingStep step = Exchange(link, ReaderCommands::QueryModbusAddr); step != SettingStep::Ok)
        return step;
    store.ShowModbusAddr(ReplyText(link));
    Log(log, QStringLiteral("ModBusAddr Ok"));
    CheckReportedAddress(ReplyText(link), log);
    return SettingStep::Ok;
}

SettingStep ReadModbusSpeed(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QCoreApplication::translate("ReaderSettings", "Чтение ModBusSpeed"));
    if (const SettingStep step = Exchange(link, ReaderCommands::QueryModbusSpeed); step != SettingStep::Ok)
        return step;
    const std::optional<int> speed = ReplyNumber(link);
    if (!speed)
        return SettingStep::Unreadable;
    const bool usual = store.ShowModbusSpeed(*speed);
    Log(log, QStringLiteral("ModBusSpeed Ok"));
    if (IsReaderSpeed(*speed) && !usual)
        Log(log, QCoreApplication::translate("ReaderSettings", "ModBusSpeed: скорость %1 не из обычных пунктов списка; она показана, пока подключён этот считыватель")
                     .arg(*speed));
    CheckReportedSpeed(*speed, log);
    return SettingStep::Ok;
}

SettingStep WriteDeviceMode(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QCoreApplication::translate("ReaderSettings", "Запись DevMode"));
    const int sent = store.DeviceMode();
    if (const SettingStep step = Exchange(link, ReaderCommands::SetDeviceMode(sent)); step != SettingStep::Ok)
        return step;
    const std::optional<int> held = ReplyNumber(link);
    if (!held)
        return SettingStep::Unreadable;
    const bool confirmed = *held == sent;
    if (confirmed)
        Log(log, QStringLiteral("DevMode Ok"));
    store.ShowDeviceMode(*held);
    CheckReportedMode(*held, log);
    return confirmed ? SettingStep::Ok : SettingStep::NotConfirmed;
}

SettingStep WriteModbusAddr(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QCoreApplication::translate("ReaderSettings", "Запись ModBusAddr"));
    const QByteArray address = EncodeReaderText(store.ModbusAddr());
    const QByteArray sent = EncodeReaderText(SentAddressText(store.ModbusAddr()));
    if (const SettingStep step = Exchange(link, ReaderCommands::SetModbusAddr(sent)); step != SettingStep::Ok)
        return step;
    const bool confirmed = address == QByteArray(link.ReplyValue());
    if (confirmed)
        Log(log, QStringLiteral("ModBusAddr Ok"));
    store.ShowModbusAddr(ReplyText(link));
    CheckReportedAddress(ReplyText(link), log);
    return confirmed ? SettingStep::Ok : SettingStep::NotConfirmed;
}

SettingStep WriteModbusSpeed(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    Log(log, QCoreApplication::translate("ReaderSettings", "Запись ModBusSpeed"));
    const int speed = cards::StrictToInt(store.ModbusSpeed());
    if (const SettingStep step = Exchange(link, ReaderCommands::SetModbusSpeed(speed)); step != SettingStep::Ok)
        return step;
    const int shownSpeed = cards::StrictToInt(store.ShownModbusSpeed());
    const std::optional<int> held = ReplyNumber(link);
    if (!held)
        return SettingStep::Unreadable;
    const bool confirmed = shownSpeed == *held;
    if (confirmed)
        Log(log, QStringLiteral("ModBusSpeed Ok"));
    CheckReportedSpeed(*held, log);
    return confirmed ? SettingStep::Ok : SettingStep::NotConfirmed;
}

SettingStep SaveReaderConfig(ReaderLink &link, LogSink &log)
{
    Log(log, QCoreApplication::translate("ReaderSettings", "Запись SaveConfig"));
    // Any answer but a refusal counts: a refused save would leave the reader
    // starting next time with the settings it had before.
    const SettingStep step = Exchange(link, ReaderCommands::SaveConfig);
    if (step == SettingStep::Ok)
        Log(log, QStringLiteral("SaveConfig Ok"));
    return step;
}

void ReadReaderSettings(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    LogFault(ReadDeviceMode(link, store, log), QStringLiteral("DevMode"), link, log);
    LogFault(ReadModbusAddr(link, store, log), QStringLiteral("ModBusAddr"), link, log);
    LogFault(ReadModbusSpeed(link, store, log), QStringLiteral("ModBusSpeed"), link, log);
}

void WriteReaderSettings(ReaderLink &link, SettingsStore &store, LogSink &log)
{
    if (!link.hasFlag(LinkReady))
        return;
    LogFault(WriteDeviceMode(link, store, log), QStringLiteral("DevMode"), link, log);
    LogFault(WriteModbusAddr(link, store, log), QStringLiteral("ModBusAddr"), link, log);
    LogFault(WriteModbusSpeed(link, store, log), QStringLiteral("ModBusSpeed"), link, log);
    LogFault(SaveReaderConfig(link, log), QStringLiteral("SaveConfig"), link, log);
}
