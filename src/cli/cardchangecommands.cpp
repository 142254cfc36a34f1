// cards grant and cards revoke: one card given to the readers or taken off
// them, each reader's other cards left as they were.
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cli/clifailure.h"
#include "cli/clilog.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "cli/readersatonce.h"
#include "cli/snapshotorder.h"
#include "cli/writeinterruption.h"
#include "platform/showntext.h"
#include "reader/cardchange.h"

namespace cli {

namespace {

using jobs::CardChanged;

// What was done, as the reader's line says it; a dry run says the same of
// what the run would do.
QString DoneText(const CardChanged &changed)
{
    const QString number = cards::CardNumberText(changed.change.number);
    switch (changed.outcome) {
    case CardChanged::Outcome::Granted:
        return ReaderCli::tr("granted %1, outputs %2").arg(number, changed.after);
    case CardChanged::Outcome::OutputsChanged:
        return ReaderCli::tr("%1: outputs %2 → %3").arg(number, changed.before, changed.after);
    case CardChanged::Outcome::Revoked:
        return ReaderCli::tr("revoked %1").arg(number);
    default:
        return ReaderCli::tr("skipped: unchanged");
    }
}

int ChangeOnReader(const ReaderBridge &bridge, const AttachedReader &reader, const jobs::CardChange &change,
                   const CliRequest &request)
{
    try {
        OpenReader session(bridge, reader, request.reader);
        CliLog log(session.serial(), request.verbose);
        jobs::CardChangeOptions options;
        options.dryRun = request.dryRun;
        options.stopRequested = interruption::Requested;
        options.snapshot = SnapshotBeforeWrite(request, request.command);
        CardChanged changed;
        {
            const interruption::WriteScope writing;
            changed = jobs::ChangeCard(session.link(), log, change, options);
        }
        log.EndWrite();
        const QString serial = session.serial();
        if (changed.changed() || changed.outcome == CardChanged::Outcome::Unchanged) {
            console::Out(request.dryRun ? ReaderCli::tr("%1: dry run: %2").arg(serial, DoneText(changed))
                                        : QStringLiteral("%1: %2").arg(serial, DoneText(changed)));
            return ExitDone;
        }
        if (changed.table && changed.table->snapshotFailure)
            console::Err(NoSnapshotText(serial));
        if (changed.table && changed.table->stopped) {
            console::Err(ReaderCli::tr("%1: interrupted; the card table in the reader is unchanged").arg(serial));
            return interruption::ExitStatus();
        }
        const QString number = cards::CardNumberText(change.number);
        const QString what = change.kind == jobs::CardChange::Kind::Grant
            ? ReaderCli::tr("%1: %2 not granted: %3")
            : ReaderCli::tr("%1: %2 not revoked: %3");
        console::Err(what.arg(serial, number, ShownText(changed.failure.value_or(QString()))));
        // A change the table cannot take is the reader's table refusing it;
        // a read or write that failed is the reader's, or its going.
        return changed.outcome == CardChanged::Outcome::Refused ? int(ExitRefused) : session.FailureStatus();
    } catch (const CliFailure &failure) {
        console::Err(QStringLiteral("reader-cli: ") + failure.message);
        return failure.code;
    }
}

int RunCardChange(const CliRequest &request, const jobs::CardChange &change)
{
    const ReaderBridge &bridge = LoadBridge();
    int status = ExitDone;
    const QList<AttachedReader> targets =
        UsableReaders(ChosenReaders(bridge, request.reader, request.all), status, ReaderCli::tr("nothing was written to them"));
    return std::max(status, RunForEachReader(targets, [&](const AttachedReader &reader) {
        return ChangeOnReader(bridge, reader, change, request);
    }));
}

} // namespace

int RunCardsGrant(const CliRequest &request)
{
    QString problem;
    const std::optional<jobs::CardChange> change = jobs::GrantChange(request.card, request.outputs, &problem);
    if (!change)
        throw CliFailure{ExitUsage, problem};
    // The reader has no place for it, and this command writes no card file.
    if (request.surname)
        console::Err(ReaderCli::tr("reader-cli: --surname \"%1\" is not kept: a reader holds no surnames; "
                                   "a card file keeps them")
                         .arg(ShownValue(*request.surname)));
    return RunCardChange(request, *change);
}

int RunCardsRevoke(const CliRequest &request)
{
    QString problem;
    const std::optional<jobs::CardChange> change = jobs::RevokeChange(request.card, &problem);
    if (!change)
        throw CliFailure{ExitUsage, problem};
    return RunCardChange(request, *change);
}

} // namespace cli
