// plan check and plan apply: a whole site's readers set up from one plan,
// checked before anything is sent to any of them.
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cards/cardtablemodel.h"
#include "reader/cardtransfer.h"
#include "cli/clifailure.h"
#include "cli/clilog.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "cli/readernaming.h"
#include "cli/readersatonce.h"
#include "cli/settingswrite.h"
#include "cli/siteplan.h"
#include "cli/snapshotorder.h"
#include "cli/writeback.h"
#include "cli/writeinterruption.h"
#include "files/readernames.h"
#include "platform/datafolder.h"
#include "platform/showntext.h"
#include "reader/readerjobs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace cli {

namespace {

// Blocks of a card table write: every full block and the last, shorter one.
int WriteBlocks(int cardCount)
{
    return cardCount * cards::CardRecordSize / cards::TransferBlockSize + 1;
}

// The plan read and checked; a plan at fault is refused whole, each fault
// named by its line, before any reader is opened for a write.
SitePlan CheckedPlan(const ReaderBridge &bridge, const QString &path)
{
    const SitePlan plan = ReadSitePlan(path, AttachedReaders(bridge));
    if (plan.faults.isEmpty())
        return plan;
    for (const PlanFault &fault : plan.faults)
        console::Err(PlanFaultText(plan, fault));
    const int count = int(plan.faults.size());
    throw CliFailure{ExitUsage, (count == 1 ? ReaderCli::tr("the plan has %n fault; nothing was sent", nullptr, count)
                                            : ReaderCli::tr("the plan has %n faults; nothing was sent", nullptr, count))};
}

// What the reader holds against what its row asks for.
struct ReaderChange
{
    SettingsAsked asked;
    SettingsWanted wanted;
    snapshots::StateChange change; // the table's and the settings'
    bool tableToWrite = false;

    bool any() const { return wanted.anyToSend() || tableToWrite; }
};

ReaderChange ChangeOf(const PlanRow &row, const snapshots::ReaderSnapshot &held)
{
    const SettingsAsked asked{row.mode, row.address, row.speed};
    ReaderChange change{asked, SettingsWanted{asked, held}, {}, false};
    change.change.settings = change.wanted.changes;
    change.change.sameRecords = true;
    if (row.cards) {
        snapshots::ReaderSnapshot wanted = held;
        wanted.records.clear();
        for (const cards::CardRow &card : *row.cards)
            wanted.records << cards::CardRecordOfRow(card);
        const snapshots::StateChange tableChange = snapshots::ChangeBetween(held, wanted);
        change.change.cards = tableChange.cards;
        change.change.sameRecords = tableChange.sameRecords;
        change.tableToWrite = !tableChange.sameRecords;
    }
    return change;
}

// One reader's row: read, compared, then its settings (confirmed and saved)
// and its table (verified), with a snapshot first. The exit status.
int ApplyToReader(const ReaderBridge &bridge, const AttachedReader &reader, const PlanRow &row,
                  const CliRequest &request)
{
    try {
        OpenReader session(bridge, reader);
        CliLog log(session.serial(), request.verbose);
        ReaderLink &link = session.link();
        const QString serial = session.serial();
        const QString prefix = serial + QStringLiteral(": ");
        // Read once: for what would change, for the skip and for the snapshot.
        const jobs::HeldRead read = jobs::ReadHeld(link);
        if (!read.held) {
            console::Err(QStringLiteral("%1: %2").arg(serial, read.failure.value_or(NoReplyText())));
            return session.FailureStatus();
        }
        const ReaderChange change = ChangeOf(row, *read.held);
        PrintChange(change.change, prefix);
        if (request.dryRun) {
            // What settings --dry-run says, the save with it: apply saves what it sets.
            if (change.wanted.anyToSend())
                console::Out(ReaderCli::tr("%1: would send: %2")
                                 .arg(serial, WouldSend(change.wanted, true).join(QStringLiteral(", "))));
            if (change.tableToWrite) {
                snapshots::StateChange cardsOnly = change.change;
                cardsOnly.settings.clear();
                console::Out(ReaderCli::tr("%1: would write: %2").arg(serial, ChangeSummary(cardsOnly)));
            }
            if (!change.any())
                console::Out(ReaderCli::tr("%1: would skip: unchanged").arg(serial));
            return ExitDone;
        }
        if (!change.any() && !request.force) {
            console::Out(ReaderCli::tr("%1: skipped: unchanged").arg(serial));
            return ExitDone;
        }
        if (const std::optional<SnapshotOrder> order = SnapshotBeforeWrite(request, QStringLiteral("plan apply"))) {
            SnapshotOrder kept = *order;
            if (row.cards)
                kept.writtenFrom = QFileInfo(QFileInfo(request.file).absoluteDir().filePath(row.table)).absoluteFilePath();
            if (const jobs::SnapshotTaken taken = jobs::SnapshotReader(link, log, kept, read.held); taken.failure) {
                console::Err(NoSnapshotText(serial));
                return session.FailureStatus();
            }
        }
        // With --force every value of the row goes, held or not.
        const SettingsWanted wanted = request.force ? SettingsWanted{change.asked, std::nullopt} : change.wanted;
        const bool sendSettings = request.force ? change.asked.any() : change.wanted.anyToSend();
        int status = ExitDone;
        if (sendSettings && SendSettings(session, log, change.asked, wanted, true, prefix) != ExitDone)
            status = session.FailureStatus();
        if (row.cards && (change.tableToWrite || request.force)) {
            const int count = int(row.cards->size());
            log.ExpectWriteBlocks(WriteBlocks(count));
            jobs::TableWriteOptions options;
            options.verify = true;
            options.stopRequested = interruption::Requested;
            TableWritten written;
            {
                const interruption::WriteScope writing;
                written = jobs::WriteTable(link, log, *row.cards, options);
            }
            log.EndWrite();
            status = std::max(status, SayTableWritten(session, written, count, true));
        }
        return status;
    } catch (const CliFailure &failure) {
        console::Err(QStringLiteral("reader-cli: ") + failure.message);
        return failure.code;
    }
}

// The name column kept as each reader's name (on this PC, so also in a dry
// run nothing of it is written); one after the other, since they share a file.
int KeepNames(const SitePlan &plan, bool dryRun)
{
    int status = ExitDone;
    for (const PlanRow &row : plan.rows) {
        if (row.name.isEmpty())
            continue;
        readernames::ReaderName name = KeptNames().Of(row.serial);
        if (name.name == readernames::Cleaned(row.name))
            continue;
        name.name = readernames::Cleaned(row.name);
        if (dryRun) {
            console::Out(ReaderCli::tr("%1: would name: %2").arg(row.serial, ShownText(name.name)));
            continue;
        }
        if (const std::optional<QString> problem = readernames::SaveReaderName(ReaderNamesFile(), row.serial, name)) {
            console::Err(QStringLiteral("%1: %2").arg(row.serial, *problem));
            status = ExitUsage;
            continue;
        }
        console::Out(ReaderCli::tr("%1: named %2").arg(row.serial, ShownText(name.name)));
    }
    return status;
}

} // namespace

int RunPlanCheck(const CliRequest &request)
{
    const SitePlan plan = CheckedPlan(LoadBridge(), request.file);
    const int count = int(plan.rows.size());
    console::Out(count == 1 ? ReaderCli::tr("plan OK: %n reader", nullptr, count)
                            : ReaderCli::tr("plan OK: %n readers", nullptr, count));
    return ExitDone;
}

int RunPlanApply(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    const SitePlan plan = CheckedPlan(bridge, request.file);
    QHash<QByteArray, const PlanRow *> rowOf;
    for (const PlanRow &row : plan.rows)
        rowOf.insert(row.serial.toLatin1(), &row);
    QList<AttachedReader> targets;
    for (const AttachedReader &reader : AttachedReaders(bridge)) {
        if (rowOf.contains(reader.serial))
            targets << reader;
    }
    int status = KeepNames(plan, request.dryRun);
    return std::max(status, RunForEachReader(targets, [&](const AttachedReader &reader) {
        return ApplyToReader(bridge, reader, *rowOf.value(reader.serial), request);
    }));
}

} // namespace cli
