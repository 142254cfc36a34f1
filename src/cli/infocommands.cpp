// list, info and settings: what the readers are and hold.
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cli/clifailure.h"
#include "cli/clilog.h"
#include "cli/console.h"
#include "reader/bridgediagnostics.h"
#include "reader/readercommands.h"
#include "cli/readersatonce.h"
#include "cli/openreader.h"
#include "cli/readernaming.h"
#include "reader/readerjobs.h"
#include "cards/cardfingerprint.h"
#include "cli/settingswrite.h"
#include "cli/snapshotorder.h"
#include "cli/writeback.h"
#include "reader/readersettings.h"
#include "settings/settingrules.h"
#include "settings/settingsvalues.h"
#include "platform/showntext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace cli {

namespace {

QJsonValue OptionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

void PrintJson(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray())
                                                   : QJsonDocument(value.toObject());
    console::OutBytes(console::JsonText(document));
}

QJsonObject ReaderIdentity(const AttachedReader &reader)
{
    return QJsonObject{{"serial", QString::fromLatin1(reader.serial)},
                       {"vid", QString::asprintf("%04x", reader.vid)},
                       {"pid", QString::asprintf("%04x", reader.pid)}};
}

// The three settings as the reader holds them; a setting that did not
// answer stays unknown.
struct HeldSettings
{
    SettingsValues values;
    bool mode = false;
    bool address = false;
    bool speed = false;

    bool complete() const { return mode && address && speed; }
};

HeldSettings ReadHeldSettings(OpenReader &session, CliLog &log)
{
    // A refusal, or a reply that cannot be read, is no value: the setting
    // stays unknown, and the next one is still read. What could not be read
    // is said by the command, not as a red line of the read.
    const SettingsRead read = jobs::ReadSettings(session.link(), log, {}, false);
    HeldSettings held;
    held.mode = read.mode.has_value();
    held.address = read.address.has_value();
    held.speed = read.speed.has_value();
    held.values.mode = read.mode.value_or(-1);
    held.values.address = read.address.value_or(QString());
    held.values.speed = read.speed ? QString::number(*read.speed) : QString();
    return held;
}

// The fingerprint of the reader's table; nothing when it did not come whole.
// The read's own lines are left out: what info shows is this one value.
std::optional<QString> ReadFingerprint(OpenReader &session)
{
    const jobs::QuietTable read = jobs::ReadTableQuietly(session.link());
    if (!read.table)
        return std::nullopt;
    return cards::TableFingerprint(read.table->records);
}

QString ShownOrUnknown(bool known, const QString &text)
{
    return known ? text : ReaderCli::tr("(no reply)");
}

// A value no reader holds is printed as it came, and said to be so.
QString Flagged(bool valid, const QString &text, const QString &why)
{
    return valid ? text : text + QStringLiteral(" (") + why + QLatin1Char(')');
}

void PrintSettings(const HeldSettings &held)
{
    const SettingsValues &v = held.values;
    console::Out(ReaderCli::tr("mode     %1").arg(ShownOrUnknown(
        held.mode, Flagged(IsReaderMode(v.mode), QString::number(v.mode), ReaderCli::tr("not 0 or 1")))));
    console::Out(ReaderCli::tr("address  %1").arg(ShownOrUnknown(
        held.address, Flagged(IsAddressText(v.address), ShownText(v.address),
                              ReaderCli::tr("not one or two hexadecimal digits")))));
    console::Out(ReaderCli::tr("speed    %1").arg(ShownOrUnknown(
        held.speed, Flagged(IsReaderSpeed(v.speed.toInt()), v.speed, ReaderCli::tr("not a speed of the reader")))));
}

// A reader that reported a value no reader holds said so in a red line
// (standard error) and fails the command as a refusal does.
int SettingsStatus(const HeldSettings &held, OpenReader &session, const CliLog &log)
{
    if (held.complete() && !log.HadErrors())
        return ExitDone;
    if (!held.complete())
        console::Err(ReaderCli::tr("%1: the reader did not answer every settings query").arg(session.serial()));
    else
        console::Err(ReaderCli::tr("%1: the reader reports settings that no reader holds").arg(session.serial()));
    return session.FailureStatus();
}

// What list says of a reader: "ok" with its version, or why there is none.
const QString Ok = QStringLiteral("ok");
const QString InUse = QStringLiteral("in use");
const QString SerialShared = QStringLiteral("serial shared");
const QString NoReply = QStringLiteral("no reply");
const QString NotOpened = QStringLiteral("not opened");

struct ReaderStatus
{
    QString status;
    std::optional<QString> version;
    QStringList holders; // of a reader in use, as the bridge names them
    std::optional<QString> fingerprint = std::nullopt; // of its table, when it was read
    bool shortOfDescriptors = false; // not opened: the process had no file descriptor left
};

// Opens the reader and asks for its version; on a thread of its own, beside
// the others.
ReaderStatus AskReader(const ReaderBridge &bridge, const QList<AttachedReader> &readers, const AttachedReader &reader,
                       bool withTable)
{
    // Opening by a shared serial could reach another of them.
    if (ReadersWithSerial(readers, reader.serial) > 1)
        return {SerialShared, std::nullopt, {}};
    try {
        OpenReader session(bridge, reader);
        const std::optional<QString> version = session.Query(ReaderCommands::QueryVersion);
        // Its table only where asked for (--json) and the reader answers.
        const std::optional<QString> fingerprint = version && withTable ? ReadFingerprint(session) : std::nullopt;
        return {version ? Ok : NoReply, version, {}, fingerprint};
    } catch (const CliFailure &) {
        if (const std::optional<QStringList> holders = ReaderHolders(bridge, QString::fromLatin1(reader.serial)))
            return {InUse, std::nullopt, *holders};
        const bool shortage = ReaderShortOfDescriptors(bridge, QString::fromLatin1(reader.serial)).has_value();
        return {NotOpened, std::nullopt, {}, std::nullopt, shortage};
    }
}

// The status as the text line gives it, in the run's language; the JSON
// keeps the words above, which scripts compare.
QString StatusText(const ReaderStatus &status)
{
    if (status.status == InUse)
        return InUseText(status.holders);
    if (status.status == NoReply)
        return ReaderCli::tr("no reply");
    if (status.status == SerialShared)
        return ReaderCli::tr("serial shared");
    if (status.shortOfDescriptors)
        return ReaderCli::tr("not opened: out of file descriptors, raise ulimit -n");
    return ReaderCli::tr("not opened");
}

} // namespace

int RunList(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    const QList<AttachedReader> readers = AttachedReaders(bridge);
    // Every reader is asked at once: silent ones cost one time-out together.
    std::vector<ReaderStatus> statuses(std::size_t(readers.size()));
    RunAtOnce(int(readers.size()), [&](int index) {
        statuses[std::size_t(index)] = AskReader(bridge, readers, readers.at(index), request.json);
    });

    QJsonArray list;
    for (qsizetype i = 0; i < readers.size(); ++i) {
        const AttachedReader &reader = readers.at(i);
        const ReaderStatus &status = statuses[std::size_t(i)];
        if (request.json) {
            QJsonObject entry = ReaderIdentity(reader);
            entry.insert("version", OptionalText(status.version));
            entry.insert("status", status.status);
            if (status.status == InUse)
                entry.insert("holders", QJsonArray::fromStringList(status.holders));
            if (status.shortOfDescriptors)
                entry.insert("cause", QStringLiteral("descriptors"));
            if (status.fingerprint)
                entry.insert("fingerprint", *status.fingerprint);
            AddNameKeys(entry, QString::fromLatin1(reader.serial));
            list.append(entry);
        } else {
            // One line per reader, whatever its serial and version hold; its
            // name last, where one is kept.
            const QString name = KeptNames().Of(QString::fromLatin1(reader.serial)).name;
            console::Out(QStringLiteral("%1  %2  %3")
                             .arg(ShownText(QString::fromLatin1(reader.serial)), UsbIdText(reader),
                                  ShownText(status.status == Ok ? *status.version
                                                                : QLatin1Char('(') + StatusText(status) + QLatin1Char(')')))
                         + (name.isEmpty() ? QString() : QStringLiteral("  ") + ShownText(name)));
        }
    }
    if (request.json)
        PrintJson(list);
    if (readers.isEmpty())
        throw CliFailure{ExitNoReader, NoReaderText(bridge, ReaderCli::tr("no reader found"))};
    // A reader in use is accounted for (its holder is named); one that could
    // not be opened at all is a failure a script must see.
    const bool allOpened = std::none_of(statuses.begin(), statuses.end(),
                                        [](const ReaderStatus &status) { return status.status == NotOpened; });
    return allOpened ? ExitDone : ExitNoReader;
}

namespace {

// One reader's info: printed, or with --json its object given back.
int InfoOfReader(const ReaderBridge &bridge, const AttachedReader &reader, const CliRequest &request, QJsonObject *json)
{
    OpenReader session(bridge, reader, request.reader);
    CliLog log(session.serial(), request.verbose);
    const std::optional<QString> serial = session.Query(ReaderCommands::QueryNumber);
    const std::optional<QString> version = session.Query(ReaderCommands::QueryVersion);
    const HeldSettings held = ReadHeldSettings(session, log);
    const std::optional<QString> fingerprint = ReadFingerprint(session);

    if (request.json) {
        QJsonObject info = ReaderIdentity(session.reader());
        info.insert("serial", serial ? QJsonValue(*serial) : QJsonValue(session.serial()));
        info.insert("version", OptionalText(version));
        info.insert("mode", held.mode ? QJsonValue(held.values.mode) : QJsonValue());
        info.insert("address", held.address ? QJsonValue(held.values.address) : QJsonValue());
        info.insert("speed", held.speed ? QJsonValue(held.values.speed.toInt()) : QJsonValue());
        info.insert("fingerprint", OptionalText(fingerprint));
        AddNameKeys(info, session.serial());
        *json = info;
    } else {
        console::Out(ReaderCli::tr("serial   %1").arg(ShownText(serial.value_or(session.serial()))));
        console::Out(ReaderCli::tr("usb      %1").arg(UsbIdText(session.reader())));
        console::Out(ReaderCli::tr("version  %1").arg(ShownText(version.value_or(ReaderCli::tr("(no reply)")))));
        PrintSettings(held);
        console::Out(ReaderCli::tr("table    %1").arg(fingerprint ? *fingerprint : ReaderCli::tr("(not read)")));
        // What this PC keeps of the reader, where it keeps anything.
        const readernames::ReaderName name = KeptNames().Of(session.serial());
        if (!name.name.isEmpty())
            console::Out(ReaderCli::tr("name     %1").arg(ShownText(name.name)));
        if (!name.place.isEmpty())
            console::Out(ReaderCli::tr("place    %1").arg(ShownText(name.place)));
        for (int i = 0; i < readernames::OutputCount; ++i) {
            if (const QString &label = name.outputs[std::size_t(i)]; !label.isEmpty())
                console::Out(ReaderCli::tr("output %1 %2").arg(i + 1).arg(ShownText(label)));
        }
    }
    return SettingsStatus(held, session, log);
}

} // namespace

int RunInfo(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    if (!request.all) {
        QJsonObject info;
        const int status = InfoOfReader(bridge, PickReader(bridge, request.reader), request, &info);
        if (request.json)
            PrintJson(info);
        return status;
    }
    int status = ExitDone;
    const QList<AttachedReader> readers =
        UsableReaders(ChosenReaders(bridge, request.reader, true), status, ReaderCli::tr("nothing was read from them"));
    // Each reader's lines, a blank line between two readers; with --json a
    // list of the readers' objects, in the order they are listed.
    std::vector<std::optional<QJsonObject>> infos(std::size_t(readers.size()));
    status = std::max(status, RunForEachReader(readers, [&](const AttachedReader &reader) {
        const auto index = std::size_t(&reader - readers.constData());
        if (!request.json && index > 0)
            console::Out(QString());
        QJsonObject info;
        const int readerStatus = InfoOfReader(bridge, reader, request, &info);
        infos[index] = info;
        return readerStatus;
    }));
    if (request.json) {
        QJsonArray list;
        for (const std::optional<QJsonObject> &info : infos) {
            if (info && !info->isEmpty())
                list.append(*info);
        }
        PrintJson(list);
    }
    return status;
}

namespace {

// One reader's settings shown or written. With --all each reader's lines
// name it: its serial above what it holds, before each step written.
int SettingsOfReader(const ReaderBridge &bridge, const AttachedReader &reader, const CliRequest &request)
{
    OpenReader session(bridge, reader, request.reader);
    CliLog log(session.serial(), request.verbose);
    ReaderLink &link = session.link();
    const QString prefix = request.all ? session.serial() + QStringLiteral(": ") : QString();

    if (!request.mode && !request.address && !request.speed && !request.save) {
        const HeldSettings held = ReadHeldSettings(session, log);
        if (request.all)
            console::Out(session.serial());
        PrintSettings(held);
        return SettingsStatus(held, session, log);
    }

    const std::optional<SnapshotOrder> order = SnapshotBeforeWrite(request, QStringLiteral("settings"));
    // What the reader holds, read once: for what the write would change and
    // for the snapshot. A setting it holds already is not sent again (unless
    // --force); a save asked for still goes, since what the reader keeps
    // saved is nothing it tells.
    std::optional<snapshots::ReaderSnapshot> held;
    std::optional<QString> unread;
    if (request.dryRun || !request.force) {
        jobs::HeldRead read = order ? jobs::ReadHeld(link) : jobs::HeldRead{};
        if (!order) {
            const SettingsRead settings = jobs::ReadSettings(link, log, {}, false);
            read.held = snapshots::ReaderSnapshot{};
            read.held->mode = settings.mode;
            read.held->address = settings.address;
            read.held->speed = settings.speed;
        }
        held = std::move(read.held);
        unread = std::move(read.failure);
    }
    const SettingsAsked asked{request.mode, request.address, request.speed};
    SettingsWanted wanted{asked, held};
    if (request.dryRun) {
        if (!held) {
            console::Err(QStringLiteral("%1: %2").arg(session.serial(), *unread));
            return session.FailureStatus();
        }
        PrintWouldSet(session.serial(), prefix, wanted, request.save);
        return ExitDone;
    }
    if (held && !wanted.anyToSend() && !request.save) {
        console::Out(ReaderCli::tr("%1: skipped: unchanged").arg(session.serial()));
        return ExitDone;
    }
    // What the reader holds is kept before anything of it changes.
    if (order) {
        if (const jobs::SnapshotTaken taken = jobs::SnapshotReader(link, log, *order, held); taken.failure) {
            console::Err(NoSnapshotText(session.serial()));
            return session.FailureStatus();
        }
    }
    const int status = SendSettings(session, log, asked, wanted, request.save, prefix);
    return status == ExitDone ? ExitDone : session.FailureStatus();
}

} // namespace

int RunSettings(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    if (!request.all)
        return SettingsOfReader(bridge, PickReader(bridge, request.reader), request);
    int status = ExitDone;
    const QList<AttachedReader> readers =
        UsableReaders(ChosenReaders(bridge, request.reader, true), status, ReaderCli::tr("nothing was written to them"));
    return std::max(status, RunForEachReader(readers, [&](const AttachedReader &reader) {
        return SettingsOfReader(bridge, reader, request);
    }));
}

} // namespace cli
