#include "reader/readerjobs.h"
#include "reader/verifyrecord.h"
#include "platform/datafolder.h"

#include "cards/cardfingerprint.h"
#include "cards/cardtablecheck.h"
#include "cards/conversionerror.h"
#include "platform/logsink.h"
#include "reader/cardtabletools.h"
#include "reader/cardtransfer.h"
#include "reader/readercommands.h"
#include "reader/readerlink.h"
#include "reader/readerhistory.h"
#include "reader/readerlist.h"
#include "reader/readersettings.h"
#include "reader/readersnapshot.h"
#include "reader/snapshotgit.h"
#include "settings/settingsvalues.h"
#include "reader/readertext.h"
#include "reader/readerworker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

namespace jobs {

namespace {

// The store of a settings job: the values it was given, and what the reader
// reported of them. The mode and the address a write shows are what later
// steps send; the speed keeps its choice.
class ReportedSettings final : public SettingsStore
{
public:
    ReportedSettings(SettingsSnapshot settings, const QList<int> &usualSpeeds, SettingShown shown)
        : m_settings(std::move(settings)), m_usualSpeeds(usualSpeeds), m_shown(std::move(shown))
    {
    }

    int DeviceMode() const override { return m_settings.mode; }
    void ShowDeviceMode(int mode) override
    {
        m_settings.mode = mode;
        reported.mode = mode;
        Tell(&SettingsRead::mode, mode);
    }
    QString ModbusAddr() const override { return m_settings.address; }
    void ShowModbusAddr(const QString &address) override
    {
        m_settings.address = address;
        reported.address = address;
        Tell(&SettingsRead::address, address);
    }
    QString ModbusSpeed() const override { return m_settings.speed; }
    QString ShownModbusSpeed() const override { return m_settings.shownSpeed; }
    bool ShowModbusSpeed(int speed) override
    {
        reported.speed = speed;
        Tell(&SettingsRead::speed, speed);
        return m_usualSpeeds.isEmpty() || m_usualSpeeds.contains(speed);
    }

    SettingsRead reported;

private:
    // Each value as the reader reports it, on its own, before the next step.
    template <typename Field, typename Value>
    void Tell(Field field, const Value &value)
    {
        if (!m_shown)
            return;
        SettingsRead one;
        one.*field = value;
        m_shown(one);
    }

    SettingsSnapshot m_settings;
    const QList<int> &m_usualSpeeds;
    SettingShown m_shown;
};

// The reply value as a card number, read in place: the value is at most
// 63 single-byte characters, and a number is made of ASCII characters only.
// The empty value is no card; a value that is no unsigned 64-bit number
// (one with a minus sign, one too large, not a number) is nothing.
std::optional<cards::CardNumber> ReplyCardNumber(const char *value)
{
    char16_t wide[ReplyFieldBytes];
    const std::size_t length = qstrnlen(value, ReplyFieldBytes - 1);
    for (std::size_t i = 0; i < length; ++i)
        wide[i] = static_cast<unsigned char>(value[i]);
    const QStringView text(wide, qsizetype(length));
    if (length == 0)
        return cards::CardNumber(0);
    if (text.contains(u'-'))
        return std::nullopt;
    return cards::ParseCardNumber(text);
}

// Keeps the first red line of what runs under it, for a caller that says
// why in its own words.
class QuietLog final : public LogSink
{
public:
    void ColorLog(const QString &text, int colour) override
    {
        if (colour == LogColour::Red && !failure)
            failure = text;
    }
    std::optional<QString> failure;
};

} // namespace

SettingsRead ReadSettings(ReaderLink &link, LogSink &log, const QList<int> &usualSpeeds, bool logFaults,
                          const SettingShown &shown)
{
    ReportedSettings store({}, usualSpeeds, shown);
    if (logFaults) {
        ReadReaderSettings(link, store, log);
    } else {
        ReadDeviceMode(link, store, log);
        ReadModbusAddr(link, store, log);
        ReadModbusSpeed(link, store, log);
    }
    return store.reported;
}

QuietTable ReadTableQuietly(ReaderLink &link)
{
    QuietLog quiet;
    QuietTable read;
    read.table = ReadTable(link, quiet);
    if (!read.table || quiet.failure) {
        read.table.reset();
        read.failure = quiet.failure.value_or(
            QCoreApplication::translate("ReaderSnapshot", "считыватель не прислал таблицу карт"));
    }
    return read;
}

HeldRead ReadHeld(ReaderLink &link)
{
    HeldRead read;
    if (!link.isLoaded() || !link.hasFlag(LinkOpen)) {
        read.failure = QCoreApplication::translate("ReaderSnapshot", "считыватель не подключён");
        return read;
    }
    const QuietTable table = ReadTableQuietly(link);
    if (!table.table) {
        read.failure = table.failure;
        return read;
    }
    QuietLog quiet;
    // A setting the reader refuses to tell is one it does not hold: it is
    // kept as unknown. Silence is no snapshot.
    snapshots::ReaderSnapshot held;
    SettingsValues settings;
    const SettingStep mode = ReadDeviceMode(link, settings, quiet);
    const SettingStep address = ReadModbusAddr(link, settings, quiet);
    const SettingStep speed = ReadModbusSpeed(link, settings, quiet);
    if (mode == SettingStep::NoReply || address == SettingStep::NoReply || speed == SettingStep::NoReply) {
        read.failure = QCoreApplication::translate("ReaderSnapshot", "считыватель не ответил на запрос настроек");
        return read;
    }
    if (mode == SettingStep::Ok)
        held.mode = settings.mode;
    if (address == SettingStep::Ok)
        held.address = settings.address;
    if (speed == SettingStep::Ok)
        held.speed = settings.speed.toInt();
    held.serial = link.ReaderSerial;
    held.time = QDateTime::currentDateTimeUtc();
    held.records = table.table->records;
    read.held = held;
    return read;
}

SnapshotTaken SnapshotReader(ReaderLink &link, LogSink &log, const SnapshotOrder &order,
                             const std::optional<snapshots::ReaderSnapshot> &held)
{
    SnapshotTaken taken;
    const auto fail = [&](const QString &why) {
        taken.failure = why;
        log.ColorLog(QCoreApplication::translate("ReaderSnapshot", "Снимок считывателя не сделан: %1").arg(why),
                     LogColour::Red);
        return taken;
    };
    const HeldRead read = held ? HeldRead{held, std::nullopt} : ReadHeld(link);
    if (read.failure)
        return fail(*read.failure);
    snapshots::ReaderSnapshot snapshot = *read.held;
    snapshot.cause = order.cause;
    snapshot.writtenFrom = order.writtenFrom;
    const snapshots::SavedSnapshot saved = snapshots::SaveSnapshot(order.folder, snapshot, order.tag);
    if (saved.failure)
        return fail(*saved.failure);
    taken.path = saved.path;
    taken.fingerprint = cards::TableFingerprint(snapshot.records);
    // Kept in the folder's git work tree too, where it is one; a commit that
    // fails is said and the write goes on: the snapshot stands.
    const snapshots::GitCommitted git = snapshots::CommitSnapshot(
        order.folder, saved.path, saved.removed,
        snapshots::SnapshotCommitMessage(snapshot.serial, order.tag, taken.fingerprint, snapshot.time));
    if (git.failure)
        log.ColorLog(QCoreApplication::translate("ReaderSnapshot", "Снимок %1 сохранён, но в git не записан: %2")
                         .arg(QDir::toNativeSeparators(saved.path), *git.failure),
                     LogColour::Red);
    taken.held = snapshot;
    return taken;
}

SettingsWritten WriteSettings(ReaderLink &link, LogSink &log, const SettingsSnapshot &settings,
                              const SettingShown &shown, const std::optional<SnapshotOrder> &snapshot)
{
    // Nothing is sent to a reader that is not ready, so nothing is kept either.
    if (snapshot && link.hasFlag(LinkReady)) {
        if (const SnapshotTaken taken = SnapshotReader(link, log, *snapshot); taken.failure) {
            SettingsWritten refused;
            refused.snapshotFailure = taken.failure;
            return refused;
        }
    }
    const QList<int> everySpeed;
    ReportedSettings store(settings, everySpeed, shown);
    SettingsWritten written;
    try {
        WriteReaderSettings(link, store, log);
    } catch (const cards::ConversionError &error) {
        written.error = error.message();
    }
    written.held = store.reported;
    return written;
}

std::optional<cards::ReaderTable> ReadTable(ReaderLink &link, LogSink &log)
{
    // Only the exchange: the grid it would fill is the caller's.
    cards::CardTableModel unused;
    cards::CardTransfer transfer(link, unused, log);
    return transfer.ReadTable();
}

TableWritten WriteTable(ReaderLink &link, LogSink &log, const QList<cards::CardRow> &rows,
                        const TableWriteOptions &options)
{
    cards::CardTableModel table;
    table.LoadRows(rows);
    cards::CardTransfer transfer(link, table, log);
    transfer.setTableCheckLogged(options.findingsLogged);
    transfer.setStopRequest(options.stopRequested);
    transfer.setProgress(options.progress);
    TableWritten written{rows};
    // Kept for the commissioning report: when this reader was last checked
    // and whether it held what was sent. A record that cannot be saved costs
    // the write nothing.
    const auto keepVerify = [&](bool matched) {
        verifies::SaveVerify(VerifyFolder(), link.ReaderSerial,
                             {QDateTime::currentDateTimeUtc(), matched, cards::TableFingerprint(rows)});
    };
    // An empty table is refused before anything is sent: nothing to compare
    // or keep.
    std::optional<snapshots::ReaderSnapshot> held;
    if ((options.dryRun || options.skipUnchanged) && !rows.isEmpty()) {
        HeldRead read = ReadHeld(link);
        if (read.failure && options.dryRun) {
            written.failure = read.failure;
            log.ColorLog(QCoreApplication::translate("ReaderSnapshot", "Таблица считывателя не прочитана: %1").arg(*read.failure),
                         LogColour::Red);
            return written;
        }
        held = std::move(read.held);
    }
    if (held) {
        snapshots::ReaderSnapshot wanted = *held;
        wanted.records.clear();
        for (const cards::CardRow &row : rows)
            wanted.records << cards::CardRecordOfRow(row);
        const snapshots::StateChange change = snapshots::ChangeBetween(*held, wanted);
        written.change = change.cards;
        written.sameRecords = change.sameRecords;
        if (options.dryRun)
            return written;
        if (change.sameRecords) {
            written.skipped = true;
            written.done = true;
            // The read that found these very records is a verify of its own.
            if (options.verify)
                keepVerify(true);
            return written;
        }
    }
    if (options.snapshot && !rows.isEmpty()) {
        if (const SnapshotTaken taken = SnapshotReader(link, log, *options.snapshot, held); taken.failure) {
            written.snapshotFailure = taken.failure;
            return written;
        }
    }
    // Begun, a write goes out whole, also when the owner of the link stops;
    // so does the read back that checks it.
    ReaderWorker::WriteGuard guard(link);
    if (options.verify) {
        cards::CardTableTools tools(transfer, table, log);
        written.done = tools.WriteAndVerify();
        written.outcome = tools.writeOutcome();
        if (tools.verifyRan())
            keepVerify(written.done);
    } else {
        written.done = transfer.WriteCardsToReader();
        written.outcome = transfer.writeOutcome();
    }
    written.stopped = transfer.wasStopped();
    return written;
}

std::optional<cards::CardTableComparison> CompareTable(ReaderLink &link, LogSink &log,
                                                       const QList<cards::CardRow> &rows)
{
    cards::CardTableModel table;
    table.LoadRows(rows);
    cards::CardTransfer transfer(link, table, log);
    cards::CardTableTools tools(transfer, table, log);
    return tools.CompareWithReader();
}

cards::PollResult PollCard(ReaderLink &link)
{
    // Nothing to ask while the bridge library has not loaded.
    if (!link.isLoaded())
        return {};
    link.SendCommand(ReaderCommands::QueryCardNumber);
    if (link.ReadReply() != 0)
        return {};
    const std::optional<cards::CardNumber> read = ReplyCardNumber(link.ReplyValue());
    if (!read) {
        const QByteArray reply(link.ReplyValue());
        if (reply == link.LastUnreadableCard)
            return {true, std::nullopt, std::nullopt};
        link.LastUnreadableCard = reply;
        return {true, std::nullopt, DecodeReaderText(reply)};
    }
    if (!link.LastUnreadableCard.isEmpty())
        link.LastUnreadableCard.clear();
    const cards::CardNumber number = *read;
    if (number == 0) {
        link.LastPolledCard = 0;
        return {true, std::nullopt, std::nullopt};
    }
    if (number == link.LastPolledCard)
        return {true, std::nullopt, std::nullopt};
    link.LastPolledCard = number;
    return {true, cards::PolledCard{number, DecodeReaderText(link.ReplyValue())}, std::nullopt};
}

QString PollAnswerWatch::SilentReaderText()
{
    return QCoreApplication::translate("PollAnswerWatch", "Считыватель не отвечает");
}

QString PollAnswerWatch::AnswersAgainText()
{
    return QCoreApplication::translate("PollAnswerWatch", "Считыватель снова отвечает");
}

void PollAnswerWatch::Note(const ReaderLink &link, bool answered, LogSink &log)
{
    // Another reader, or none, starts afresh.
    if (!link.hasFlag(LinkReady) || link.ReaderSerial != m_polledReader) {
        m_silent = false;
        m_polledReader = link.hasFlag(LinkReady) ? link.ReaderSerial : QByteArray();
    }
    if (!link.hasFlag(LinkReady) || answered == !m_silent)
        return;
    m_silent = !answered;
    if (m_silent)
        log.ColorLog(SilentReaderText(), LogColour::Red);
    else
        log.ColorLog(AnswersAgainText(), LogColour::Black);
}

cards::PollResult PollWatched(ReaderLink &link, PollAnswerWatch &watch, LogSink &log)
{
    const cards::PollResult result = PollCard(link);
    if (link.isLoaded() && (result.answered || !link.hasFlag(LinkReady) || IsReaderStillListed(link)))
        watch.Note(link, result.answered, log);
    return result;
}

} // namespace jobs
