// history and undo: the snapshots kept of a reader before its writes, and
// the write of one of them back (readerhistory.h).
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cards/outputscode.h"
#include "cli/clifailure.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "cli/writeback.h"
#include "platform/datafolder.h"
#include "platform/showntext.h"
#include "reader/readerhistory.h"
#include "reader/readerjobs.h"
#include "reader/snapshotgit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

// The grid side of a comparison is the earlier state and the reader side the later one, so the
// flag picks the side that has the card: true for a card that has gone, false for one that has
// appeared.
QJsonArray CardsAsJson(const QList<cards::CardDifference> &differences, bool earlier)
{
    QJsonArray list;
    for (const cards::CardDifference &d : differences)
        list.append(QJsonObject{{"number", cards::CardNumberText(d.number)},
                                {"outputs", earlier ? d.gridOutputs : d.readerOutputs}});
    return list;
}

// Turns one step between two states into JSON. A card whose gridOutputs is 1 and whose
// readerOutputs is 3 comes out with "from" 1 and "to" 3; swapping the two would report the step
// backwards.
QJsonObject ChangeAsJson(const snapshots::StateChange &change)
{
    QJsonArray changed;
    for (const cards::CardDifference &d : change.cards.outputsDiffer)
        changed.append(QJsonObject{{"number", cards::CardNumberText(d.number)}, {"from", d.gridOutputs}, {"to", d.readerOutputs}});
    QJsonArray settings;
    // An empty text on either side becomes JSON null, and the key stays, so a script finds both
    // "from" and "to" in each entry.
    for (const snapshots::SettingChange &s : change.settings)
        settings.append(QJsonObject{{"name", s.name},
                                    {"from", s.from.isEmpty() ? QJsonValue() : QJsonValue(s.from)},
                                    {"to", s.to.isEmpty() ? QJsonValue() : QJsonValue(s.to)}});
    return QJsonObject{{"added", CardsAsJson(change.cards.onlyInReader, false)},
                       {"removed", CardsAsJson(change.cards.onlyInGrid, true)},
                       {"outputsDiffer", changed},
                       {"sameRecords", change.sameRecords},
                       {"settings", settings}};
}

QString SnapshotLine(const snapshots::HistoryEntry &entry)
{
    // Singular and plural are separate source texts because, without a loaded translation, Qt
    // fills in %n but does not choose a plural form: 1 gives "1 card", 3 gives "3 cards".
    const int count = int(entry.snapshot.records.size());
    // The texts go to a single arg call, which fills the places in one pass. With chained calls, a
    // cause that held "%4" would itself be filled in.
    return QStringLiteral("%1  %2  %3  %4  %5")
        .arg(entry.id, ShownText(entry.snapshot.cause),
             count == 1 ? ReaderCli::tr("%n card", nullptr, count) : ReaderCli::tr("%n cards", nullptr, count),
             entry.fingerprint,
             entry.followed ? ChangeSummary(*entry.followed) : ReaderCli::tr("(not compared: the reader is not attached)"));
}

// history --git-init: the snapshots' folder made a git repository, whose
// first commit holds the snapshots kept so far; a folder in a work tree
// already is left as it is.
int InitGitHistory()
{
    const QString folder = SnapshotFolder();
    const QString shown = QDir::toNativeSeparators(folder);
    const snapshots::GitInitialized made = snapshots::InitSnapshotRepository(folder);
    // Each outcome but Made leaves the function here, so the count below is read only for a
    // repository just made.
    switch (made.outcome) {
    case snapshots::GitInitialized::Outcome::NotBuilt:
        throw CliFailure{ExitUsage, ReaderCli::tr("this build of reader-cli has no git support; "
                                                  "the snapshots are kept without git")};
    case snapshots::GitInitialized::Outcome::Failed:
        throw CliFailure{ExitUsage, ReaderCli::tr("%1 was not made a git repository: %2")
                                        .arg(shown, made.failure.value_or(QString()))};
    // Not a failure: the exit status is 0, so a script may ask for the repository on each run.
    case snapshots::GitInitialized::Outcome::AlreadyOne:
        console::Out(ReaderCli::tr("%1 is in the git work tree %2 already; nothing was done")
                         .arg(shown, QDir::toNativeSeparators(made.workTree)));
        return ExitDone;
    case snapshots::GitInitialized::Outcome::Made:
        break;
    }
    const int count = made.committed;
    // With no snapshot kept, the text does not mention a first commit; one and several have their
    // own texts, as in SnapshotLine.
    console::Out(count == 0 ? ReaderCli::tr("%1 is a git repository now; no snapshot is kept yet").arg(shown)
                 : count == 1
                     ? ReaderCli::tr("%1 is a git repository now; its first commit holds the %n snapshot kept so far",
                                     nullptr, count)
                           .arg(shown)
                     : ReaderCli::tr("%1 is a git repository now; its first commit holds the %n snapshots kept so far",
                                     nullptr, count)
                           .arg(shown));
    return ExitDone;
}

} // namespace

int RunHistory(const CliRequest &request)
{
    // Returns before the bridge is loaded, so this needs no reader attached.
    if (request.gitInit)
        return InitGitHistory();
    // What the newest snapshot is compared with: the reader's table and
    // settings now. A reader asked for by its serial that is not attached
    // still has its history.
    QByteArray serial = request.reader.toLatin1();
    std::optional<snapshots::ReaderSnapshot> heldNow;
    int status = ExitDone;
    // The session lives only inside this block: it is destroyed before the history is read and
    // printed.
    try {
        const ReaderBridge &bridge = LoadBridge();
        OpenReader session(bridge, PickReader(bridge, request.reader), request.reader);
        // The opened reader's own serial replaces the one asked for, which is empty when no reader
        // was named; the history is looked up by it.
        serial = session.reader().serial;
        const jobs::HeldRead read = jobs::ReadHeld(session.link());
        // A failed read does not end the command. The reason goes to standard error, the history
        // is still listed, and the status kept here is returned at the end.
        if (read.failure) {
            console::Err(QStringLiteral("%1: %2").arg(session.serial(), *read.failure));
            status = session.FailureStatus();
        }
        heldNow = read.held;
    } catch (const CliFailure &failure) {
        // With no reader named there is no serial to look up, so the failure goes on to the caller
        // with its own exit code. With one named, any CliFailure from this block is dropped and
        // the status stays 0.
        if (request.reader.isEmpty())
            throw;
    }
    const QList<snapshots::HistoryEntry> history = snapshots::ReadHistory(SnapshotFolder(), serial, heldNow);
    if (request.json) {
        QJsonArray list;
        for (const snapshots::HistoryEntry &entry : history) {
            // The JSON carries the cause as kept, while the text line passes it through ShownText.
            // A setting the snapshot lacks is null.
            const snapshots::ReaderSnapshot &s = entry.snapshot;
            list.append(QJsonObject{
                {"id", entry.id},
                {"time", s.time.toString(Qt::ISODateWithMs)},
                {"cause", s.cause},
                {"cards", int(s.records.size())},
                {"fingerprint", entry.fingerprint},
                {"settings", QJsonObject{{"mode", s.mode ? QJsonValue(*s.mode) : QJsonValue()},
                                         {"address", s.address ? QJsonValue(*s.address) : QJsonValue()},
                                         {"speed", s.speed ? QJsonValue(*s.speed) : QJsonValue()}}},
                {"path", entry.path},
                {"followed", entry.followed ? QJsonValue(ChangeAsJson(*entry.followed)) : QJsonValue()},
            });
        }
        console::OutBytes(console::JsonText(QJsonDocument(list)));
    } else {
        for (const snapshots::HistoryEntry &entry : history)
            console::Out(SnapshotLine(entry));
        // Goes to standard error, so standard output stays empty, and the exit status does not
        // change. With --json an empty history is an empty list and no message.
        if (history.isEmpty())
            console::Err(ReaderCli::tr("%1: no snapshot kept").arg(ShownText(QString::fromLatin1(serial))));
    }
    return status;
}

// Unlike RunHistory, this catches nothing: without a reader that opens, the command ends with that
// failure.
int RunUndo(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    OpenReader session(bridge, PickReader(bridge, request.reader), request.reader);
    const QList<snapshots::HistoryEntry> history = snapshots::ReadHistory(SnapshotFolder(), session.reader().serial);
    // Must come before the choice below, which takes the first entry and may do so only on a list
    // that has one.
    if (history.isEmpty())
        throw CliFailure{ExitUsage, ReaderCli::tr("%1: no snapshot kept, nothing to undo").arg(session.serial())};
    // Points into the history list, which therefore has to stay unchanged until WriteBack has
    // returned.
    const snapshots::HistoryEntry *chosen = request.to.isEmpty() ? &history.first() : snapshots::FindSnapshot(history, request.to);
    if (!chosen)
        throw CliFailure{ExitUsage, ReaderCli::tr("%1: no snapshot \"%2\"; reader-cli history lists their IDs")
                                        .arg(session.serial(), ShownValue(request.to))};

    const QString serial = session.serial();
    // The two functions word the outcome: the first for a run that sends nothing, the second for
    // the write itself. Both hold serial and chosen by reference, so they may be called only while
    // this function runs.
    return WriteBack(session, request, chosen->snapshot, QStringLiteral("undo"),
                     {[&](const QString &change) {
                          return ReaderCli::tr("%1: undo to %2 would change: %3; nothing was sent")
                              .arg(serial, chosen->id, change);
                      },
                      [&](const QString &change) {
                          return ReaderCli::tr("%1: back to %2 (%3): %4").arg(serial, chosen->id, chosen->fingerprint, change);
                      }});
}

} // namespace cli
