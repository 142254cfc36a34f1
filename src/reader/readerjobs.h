// The reader jobs: each a plain function of an open link that runs one
// request to the end and returns what came of it. Whatever runs them (the
// window's reader thread through ReaderSession, a thread of reader-cli for
// one reader) calls the same functions; each logs its lines to the sink it
// is given, in the order they happen, and returns plain values.
//
//   const SettingsRead read = jobs::ReadSettings(link, log);
//   const TableWritten written = jobs::WriteTable(link, log, rows);
//   log.ColorLog(..., written.done ? ... : ...);
#pragma once

#include "cards/cardcomparison.h"
#include "cards/newcardcapture.h"
#include "cards/readertable.h"
#include "reader/jobresults.h"
#include "reader/readersnapshot.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

class LogSink;
class ReaderLink;

namespace jobs {

// The three settings, in the order mode, address, speed; a read that gets no
// usable reply leaves its setting out and the next one still runs.
// usualSpeeds: the speeds the caller offers as its own choices (a speed of
// the reader that is none of them gets a line that says so); empty, every
// speed is one. With logFaults, a refused or unreadable reply is a red line.
// shown, when given, is told each setting as the reader reports it, before
// the next step runs, so that a caller can show it at once.
using SettingShown = std::function<void(const SettingsRead &one)>;
SettingsRead ReadSettings(ReaderLink &link, LogSink &log, const QList<int> &usualSpeeds = {},
                          bool logFaults = true, const SettingShown &shown = {});

// The reader's table read without a line of the log (what info and a
// snapshot show of it is the table itself); why not, when it did not come
// whole: the first red line the read would have logged.
struct QuietTable
{
    std::optional<cards::ReaderTable> table;
    std::optional<QString> failure;
};
QuietTable ReadTableQuietly(ReaderLink &link);

// What the reader holds now, its table and its settings, read without a
// line of the log (serial and time set, no cause); why not, when it could
// not be read whole. SnapshotReader's read, and what a dry run of undo
// compares with.
struct HeldRead
{
    std::optional<snapshots::ReaderSnapshot> held;
    std::optional<QString> failure;
};
HeldRead ReadHeld(ReaderLink &link);

// What the reader holds, its table and its settings, read and kept as a
// snapshot (readersnapshot.h) before a write replaces it. Every write of the
// window and of reader-cli comes through here first. The read logs nothing;
// a snapshot that cannot be made (no reply, a short table, a folder or disk
// that takes no file) is one red line that says why, and the write must not
// go on unless the user says so. Where the snapshots' folder is a git work
// tree the snapshot is also committed (snapshotgit.h); a commit that fails
// is one red line too, but the snapshot stands and the write goes on.
struct SnapshotTaken
{
    QString path;
    QString fingerprint;
    std::optional<QString> failure;
    // What was kept: the reader's table and settings as they were.
    std::optional<snapshots::ReaderSnapshot> held;
};
// held: what the reader holds, when the caller has just read it (ReadHeld).
SnapshotTaken SnapshotReader(ReaderLink &link, LogSink &log, const SnapshotOrder &order,
                             const std::optional<snapshots::ReaderSnapshot> &held = std::nullopt);

// The three writes of the snapshot's values and then the save; nothing
// unless the link is ready. A refused or unreadable reply is a red line and
// the next step still runs. With a snapshot order, SnapshotReader first;
// when it fails nothing is sent.
SettingsWritten WriteSettings(ReaderLink &link, LogSink &log, const SettingsSnapshot &settings,
                              const SettingShown &shown = {},
                              const std::optional<SnapshotOrder> &snapshot = std::nullopt);

// The reader's table, its failures logged; nothing when no usable reply came.
std::optional<cards::ReaderTable> ReadTable(ReaderLink &link, LogSink &log);

struct TableWriteOptions
{
    // Read the table back after the write and compare it with what was sent.
    bool verify = false;
    // The caller has checked the rows and logged the findings already.
    bool findingsLogged = false;
    // Asked before the command and each block (CardTransfer::setStopRequest).
    std::function<bool()> stopRequested;
    // Blocks done, of all (CardTransfer::setProgress).
    std::function<void(int done, int total)> progress;
    // SnapshotReader first; when it fails nothing is sent.
    std::optional<SnapshotOrder> snapshot;
    // What the reader holds is read first and compared with the rows
    // (TableWritten::change). With dryRun nothing is sent or kept. With
    // skipUnchanged a reader that holds those very records already is left as
    // it is, and nothing is kept of it either (TableWritten::skipped); one
    // whose table cannot be read is written as asked.
    bool dryRun = false;
    bool skipUnchanged = false;
};

// The rows' entries sent as the reader's table (CardTransfer::WriteCardsToReader),
// and read back and compared when asked (CardTableTools::WriteAndVerify).
// Begun, the write goes out whole even while the link's owner stops.
TableWritten WriteTable(ReaderLink &link, LogSink &log, const QList<cards::CardRow> &rows,
                        const TableWriteOptions &options = {});

// The reader's table read and compared with the rows by card number, one
// summary line; nothing, with a red line, when it was not read.
std::optional<cards::CardTableComparison> CompareTable(ReaderLink &link, LogSink &log,
                                                       const QList<cards::CardRow> &rows);

// One poll of the card held at the reader. A repeat of the last poll's card
// or "no card" costs no allocation and no log work, since it comes twice a
// second. Nothing is asked while the bridge has not loaded.
cards::PollResult PollCard(ReaderLink &link);

// Whether a connected reader answers its polls: one red line when it first
// leaves a poll unanswered, one line when it answers again. Lives with the
// link it watches.
class PollAnswerWatch
{
public:
    void Note(const ReaderLink &link, bool answered, LogSink &log);
    static QString SilentReaderText();
    static QString AnswersAgainText();

private:
    // The reader the last poll asked, and whether it left that poll unanswered.
    QByteArray m_polledReader;
    bool m_silent = false;
};

// The window's poll: PollCard, the watch told of the answer (a reader pulled
// out, no longer listed, is no silent reader: the link check that follows
// says it is gone), the line of an unreadable reply left to the caller.
cards::PollResult PollWatched(ReaderLink &link, PollAnswerWatch &watch, LogSink &log);

} // namespace jobs
