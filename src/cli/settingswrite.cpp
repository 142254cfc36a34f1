/*
 * Sends mode, address and speed to one reader, but only where they differ from what a snapshot
 * says it holds. The SettingsWanted constructor makes that comparison once: its flags steer
 * SendSettings and its change list feeds the dry-run texts, so both rest on the same decision.
 * Without a snapshot the flags stay false and the list stays empty; SendSettings then sends each
 * setting asked for, while WouldSend has only the save to name. The save goes last, after the
 * settings it is to keep.
 */
#include "cli/settingswrite.h"
#include "cli/clitext.h"

#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/openreader.h"
#include "cli/writeback.h"
#include "reader/readerlink.h"
#include "reader/readersettings.h"
#include "settings/settingsvalues.h"

namespace cli {

namespace {

// Why a write was not confirmed: the store shows what the reader holds
// afterwards, and a step that got no reply leaves it as it was.
template <typename Value>
QString RefusalText(const Value &sent, const Value &held)
{
    if (held == sent)
        return NoReplyText();
    return ReaderCli::tr("refused by the reader, which holds %1").arg(held);
}

} // namespace

QString NoReplyText()
{
    return ReaderCli::tr("no reply from the reader");
}

SettingsWanted::SettingsWanted(const SettingsAsked &asked, const std::optional<snapshots::ReaderSnapshot> &held)
{
    if (!held)
        return;
    modeHeld = asked.mode && held->mode == asked.mode;
    // The held address may be missing, so it is tested before it is read; a missing one counts as
    // not held and the address is sent. Comparing numbers rather than text keeps a different
    // spelling of the same address from causing a write.
    addressHeld = asked.address && held->address
                  && held->address->toInt(nullptr, 16) == asked.address->toInt(nullptr, 16);
    speedHeld = asked.speed && held->speed == asked.speed;
    // A setting whose old value is unknown is noted with an empty from, which the printing code
    // shows as "?".
    const auto note = [&](const char *name, const std::optional<QString> &from, const std::optional<QString> &to) {
        if (to)
            changes << snapshots::SettingChange{QString::fromLatin1(name), from.value_or(QString()), *to};
    };
    const auto number = [](const std::optional<int> &value) {
        return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
    };
    if (asked.mode && !modeHeld)
        note("mode", number(held->mode), QString::number(*asked.mode));
    if (asked.address && !addressHeld)
        note("address", held->address, *asked.address);
    if (asked.speed && !speedHeld)
        note("speed", number(held->speed), QString::number(*asked.speed));
}

QStringList WouldSend(const SettingsWanted &wanted, bool save)
{
    QStringList parts;
    for (const snapshots::SettingChange &s : wanted.changes)
        parts << QStringLiteral("%1 %2 -> %3").arg(s.name, s.from.isEmpty() ? QStringLiteral("?") : s.from, s.to);
    if (save)
        parts << QStringLiteral("save");
    return parts;
}

void PrintWouldSet(const QString &serial, const QString &prefix, const SettingsWanted &wanted, bool save)
{
    snapshots::StateChange change;
    change.settings = wanted.changes;
    PrintChange(change, prefix);
    // The save is no setting change, so PrintChange does not show it and only this line names it.
    // With nothing changed but a save asked for, the parts are just "save" and the reader is not
    // called skipped.
    const QStringList parts = WouldSend(wanted, save);
    console::Out(parts.isEmpty() ? ReaderCli::tr("%1: would skip: unchanged").arg(serial)
                                 : ReaderCli::tr("%1: would send: %2").arg(serial, parts.join(QStringLiteral(", "))));
}

int SendSettings(OpenReader &session, LogSink &log, const SettingsAsked &asked, const SettingsWanted &wanted,
                 bool save, const QString &prefix)
{
    ReaderLink &link = session.link();
    int status = ExitDone;
    // A refusal ("ERROR=...;") is named as such, whatever the step, and so is
    // a reply that cannot be read; the steps after it still run.
    const auto report = [&](const QString &what, SettingStep step, QString why) {
        // IsRefusal and ReplyValue look at the reply the link holds now, so report must be called
        // straight after its step, before another step replaces that reply. A refusal overrides
        // even SettingStep::Ok.
        bool confirmed = step == SettingStep::Ok;
        if (IsRefusal(link)) {
            confirmed = false;
            why = ReaderCli::tr("refused by the reader (ERROR=%1)").arg(QString::fromLatin1(link.ReplyValue()));
        } else if (step == SettingStep::Unreadable) {
            why = ReaderCli::tr("the reader's reply is not understood: %1").arg(QString::fromLatin1(link.ReplyValue()));
        }
        if (confirmed) {
            console::Out(prefix + ReaderCli::tr("%1: ok").arg(what));
            return;
        }
        console::Err(QStringLiteral("%1: %2: %3").arg(session.serial(), what, why));
        // Once set, this stays: a later step that succeeds does not bring the status back to
        // ExitDone.
        status = ExitRefused;
    };
    const auto unchanged = [&prefix](const QString &what) { console::Out(prefix + ReaderCli::tr("%1: unchanged").arg(what)); };
    SettingsValues values;
    if (asked.mode && !wanted.modeHeld) {
        values.mode = *asked.mode;
        const SettingStep ok = WriteDeviceMode(link, values, log);
        // values.mode is read after the write, not before. If 1 was sent and it is now 0, the text
        // says that the reader holds 0; if it is still 1, the text says that no reply came.
        report(ReaderCli::tr("mode %1").arg(*asked.mode), ok, RefusalText(*asked.mode, values.mode));
    } else if (asked.mode) {
        unchanged(ReaderCli::tr("mode %1").arg(*asked.mode));
    }
    if (asked.address && !wanted.addressHeld) {
        values.address = *asked.address;
        const SettingStep ok = WriteModbusAddr(link, values, log);
        report(ReaderCli::tr("address ") + *asked.address, ok, RefusalText(*asked.address, values.address));
    } else if (asked.address) {
        unchanged(ReaderCli::tr("address ") + *asked.address);
    }
    if (asked.speed && !wanted.speedHeld) {
        values.speed = QString::number(*asked.speed);
        const SettingStep ok = WriteModbusSpeed(link, values, log);
        // The speed is not compared with what is held afterwards: an unconfirmed one gets this
        // fixed text, unless report finds a refusal or an unreadable reply and words it itself.
        report(ReaderCli::tr("speed ") + values.speed, ok, ReaderCli::tr("not confirmed by the reader"));
    } else if (asked.speed) {
        unchanged(ReaderCli::tr("speed ") + QString::number(*asked.speed));
    }
    // Runs even when a step above failed or when nothing had to be sent; a refusal already in the
    // status is kept.
    if (save) {
        const SettingStep ok = SaveReaderConfig(link, log);
        report(QStringLiteral("save"), ok, NoReplyText());
    }
    return status;
}

} // namespace cli
