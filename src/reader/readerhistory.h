// A reader's history: the snapshots kept before its writes (readersnapshot.h),
// newest first, each with what the write that followed it changed; and undo,
// the write of a chosen snapshot back to the reader. The window's history
// dialog and reader-cli's history and undo both stand on these.
//
//   const QList<snapshots::HistoryEntry> history = snapshots::ReadHistory(folder, serial, heldNow);
//   const snapshots::HistoryEntry *chosen = snapshots::FindSnapshot(history, id);
//   const jobs::SnapshotWrittenBack back = jobs::WriteSnapshotBack(link, log, chosen->snapshot, order);
#pragma once

#include "cards/cardcomparison.h"
#include "reader/jobresults.h"
#include "reader/readersnapshot.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class LogSink;
class ReaderLink;

namespace snapshots {

// One setting that differs between two states; an unknown value is empty.
struct SettingChange
{
    QString name; // "mode", "address" or "speed"
    QString from;
    QString to;
    friend bool operator==(const SettingChange &, const SettingChange &) = default;
};

// What changed from one state of a reader to a later one. The cards are
// compared as cards diff compares them (CompareCardTables, the earlier
// table where the grid stands): onlyInReader are the cards added,
// onlyInGrid those removed.
struct StateChange
{
    cards::CardTableComparison cards;
    QList<SettingChange> settings;
    // The same records, byte for byte, whatever their order: a write sends
    // them sorted by card number, so the order is none a write can keep.
    bool sameRecords = false;

    bool same() const { return sameRecords && settings.isEmpty(); }
};
StateChange ChangeBetween(const ReaderSnapshot &earlier, const ReaderSnapshot &later);

// "added 2, removed 1, other outputs 0; speed 9600 → 19200": the change in
// one line, as the history shows it.
QString ChangeText(const StateChange &change);

struct HistoryEntry
{
    // What names the snapshot to undo: its file's UTC time stamp
    // (yyyyMMddTHHmmss.zzzZ), or its file's whole name without ".json"
    // where two share a time stamp.
    QString id;
    QString path;
    ReaderSnapshot snapshot;
    QString fingerprint;
    // What the write after it changed: against the next newer snapshot, or
    // for the newest against what the reader holds now, when that was given.
    std::optional<StateChange> followed;
};

// The reader's snapshots below the snapshots' folder, newest first; files
// that are no snapshot are left out. heldNow: what the reader holds now.
QList<HistoryEntry> ReadHistory(const QString &folder, const QByteArray &serial,
                                const std::optional<ReaderSnapshot> &heldNow = std::nullopt);

// The entry an ID names (its id, or its file's name with or without
// ".json"); null when none does.
const HistoryEntry *FindSnapshot(const QList<HistoryEntry> &history, const QString &id);

// The snapshot's table as rows a write sends, in the reader's order.
QList<cards::CardRow> SnapshotRows(const ReaderSnapshot &snapshot);
// The first record that no row gives back as it is (outputs words that are
// no code of the grid's, which another program may have written); nothing
// when a write of SnapshotRows puts every record back byte for byte.
std::optional<cards::CardRecord> UnwritableRecord(const ReaderSnapshot &snapshot);

// The surnames, by card number, for the cards of history[index]: those of
// the card file whose write put that table in the reader (the writtenFrom of
// the next older snapshot), while that file still holds those very cards.
// Nothing when that is not known: the oldest snapshot, a write of no file,
// a file gone, changed or unreadable.
std::optional<QHash<quint64, QString>> FileSurnames(const QList<HistoryEntry> &history, int index);

// The surnames, by card number, for what the reader holds now, whose table
// has the fingerprint heldFingerprint: those of the card file the newest
// snapshot's write sent, while that file holds those very cards. Nothing
// when that is not known, as for FileSurnames, or when the reader was
// written since without a snapshot and holds another table.
std::optional<QHash<quint64, QString>> HeldSurnames(const QList<HistoryEntry> &history,
                                                    const QString &heldFingerprint);

} // namespace snapshots

namespace jobs {

// What writing a snapshot back came to.
struct SnapshotWrittenBack
{
    // The reader was read first and what would change is this (against the
    // snapshot); nothing when it could not be read.
    std::optional<snapshots::StateChange> change;
    // Settings written (each that differed, then the save), table written
    // and verified: all of them confirmed.
    bool done = false;
    bool tableWritten = false;
    bool settingsWritten = false;
    // The table write, once one began: what was sent and what the reader
    // acknowledged of it, as for any write of the grid.
    std::optional<TableWritten> table;
    // A stop was asked for during the table write, which then ended so.
    bool stopped = false;
    // Why it stopped: the reader not read, a setting or the table not
    // confirmed, a snapshot without cards (no reader takes an empty table)
    // or with a record no write gives back (UnwritableRecord).
    std::optional<QString> failure;
    // No snapshot of the reader could be made: nothing was sent (why).
    std::optional<QString> snapshotFailure;
};

// Writes the snapshot back: first what the reader holds is read (and, with
// an order, kept as a snapshot of its own, so that the undo can be undone);
// then each setting the snapshot knows and the reader holds otherwise, and
// the save; then, unless the reader holds those very records already, the
// table, verified. A snapshot whose table cannot come back as it was is
// refused before anything. With dryRun only the read: nothing is sent or kept.
// stopRequested: asked before each block of the table (CardTransfer::setStopRequest).
SnapshotWrittenBack WriteSnapshotBack(ReaderLink &link, LogSink &log, const snapshots::ReaderSnapshot &snapshot,
                                      const std::optional<SnapshotOrder> &order, bool dryRun = false,
                                      const std::function<bool()> &stopRequested = {});

} // namespace jobs
