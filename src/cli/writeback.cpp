/*
 * Turns the outcome of a write to a reader into console lines and an exit status. WriteBack runs
 * the job itself and then reports on it, while SayTableWritten words a result its caller hands
 * over. PrintChange and ChangeSummary show the same StateChange, one item a line or all in one
 * line. Both reporting functions test for an interruption before a general failure, because it has
 * a text and an exit status of its own.
 */
#include "cli/writeback.h"
#include "cli/clitext.h"

#include "cards/cardtext.h"
#include "cli/clilog.h"
#include "cli/exitcode.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "cli/snapshotorder.h"
#include "cli/writeinterruption.h"
#include "reader/readerjobs.h"

namespace cli {

namespace {

QString Known(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("?") : value;
}

} // namespace

// In the difference the grid stands for the state before and the reader for the state after, so a
// card only in the reader was added. Two such cards, one only in the grid and a mode going from 1
// to 0 give "added 2, removed 1, other outputs 0; mode 1 -> 0".
QString ChangeSummary(const snapshots::StateChange &change)
{
    QString text = ReaderCli::tr("added %1, removed %2, other outputs %3")
                       .arg(change.cards.onlyInReader.size())
                       .arg(change.cards.onlyInGrid.size())
                       .arg(change.cards.outputsDiffer.size());
    for (const snapshots::SettingChange &s : change.settings)
        text += QStringLiteral("; %1 %2 -> %3").arg(s.name, Known(s.from), Known(s.to));
    return text;
}

void PrintChange(const snapshots::StateChange &change, const QString &prefix)
{
    for (const cards::CardDifference &d : change.cards.onlyInReader)
        console::Out(prefix + QStringLiteral("+ %1  %2").arg(cards::CardNumberText(d.number), d.readerOutputs));
    for (const cards::CardDifference &d : change.cards.onlyInGrid)
        console::Out(prefix + QStringLiteral("- %1  %2").arg(cards::CardNumberText(d.number), d.gridOutputs));
    // Here too the grid's outputs are the old ones and the reader's the new; swapping them would
    // print the change backwards.
    for (const cards::CardDifference &d : change.cards.outputsDiffer)
        console::Out(prefix + QStringLiteral("~ %1  %2 -> %3").arg(cards::CardNumberText(d.number), d.gridOutputs, d.readerOutputs));
    for (const snapshots::SettingChange &s : change.settings)
        console::Out(prefix + QStringLiteral("~ %1  %2 -> %3").arg(s.name, Known(s.from), Known(s.to)));
}

int SayTableWritten(OpenReader &session, const TableWritten &written, int count, bool verify)
{
    // Said first; the line that the write did not happen follows as for any failed write.
    if (written.snapshotFailure)
        console::Err(NoSnapshotText(session.serial()));
    if (written.stopped) {
        console::Err(ReaderCli::tr("%1: interrupted; the card table in the reader is unchanged")
                         .arg(session.serial()));
        return interruption::ExitStatus();
    }
    if (!written.done) {
        console::Err(QStringLiteral("%1: %2").arg(session.serial(), verify
                                                                  ? ReaderCli::tr("the card table was not verified")
                                                                  : ReaderCli::tr("the card table was not written")));
        return session.FailureStatus();
    }
    // English's two forms stand in the sources; Russian gives each its own three (%n).
    const QString wrote = verify
        ? (count == 1 ? ReaderCli::tr("%1: wrote and verified %n card", nullptr, count)
                      : ReaderCli::tr("%1: wrote and verified %n cards", nullptr, count))
        : (count == 1 ? ReaderCli::tr("%1: wrote %n card", nullptr, count)
                      : ReaderCli::tr("%1: wrote %n cards", nullptr, count));
    // tr has put the count in place of %n by now and left %1 open, which takes the serial here.
    console::Out(wrote.arg(session.serial()));
    return ExitDone;
}

int WriteBack(OpenReader &session, const CliRequest &request, const snapshots::ReaderSnapshot &snapshot,
              const QString &cause, const WriteBackLines &lines)
{
    CliLog log(session.serial(), request.verbose);
    // Declared outside the block so that the write scope ends as soon as the job returns, before
    // anything is printed, while the result lives on.
    jobs::SnapshotWrittenBack back;
    {
        const interruption::WriteScope writing;
        back = jobs::WriteSnapshotBack(session.link(), log, snapshot, SnapshotBeforeWrite(request, cause),
                                       request.dryRun, interruption::Requested);
    }
    // Printed before the outcome is looked at, so a change that was worked out is shown even when
    // the write then failed or was interrupted.
    if (back.change)
        PrintChange(*back.change);
    if (back.snapshotFailure) {
        console::Err(NoSnapshotText(session.serial()));
        return session.FailureStatus();
    }
    if (back.stopped) {
        console::Err(ReaderCli::tr("%1: interrupted; the card table in the reader is unchanged").arg(session.serial()));
        return interruption::ExitStatus();
    }
    if (back.failure) {
        console::Err(QStringLiteral("%1: %2").arg(session.serial(), *back.failure));
        return session.FailureStatus();
    }
    // Both endings from here on read back.change without a test, so they rely on the job giving a
    // change whenever it reports neither a failure nor a stop.
    if (request.dryRun) {
        console::Out(lines.wouldChange(ChangeSummary(*back.change)));
        return ExitDone;
    }
    // A reader that held the snapshot's state already counts as success too; only the wording
    // differs.
    console::Out(lines.done(back.change->same() ? ReaderCli::tr("the reader held it already, nothing was sent")
                                                : ChangeSummary(*back.change)));
    return ExitDone;
}

} // namespace cli
