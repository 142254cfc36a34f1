// A snapshot written back to one reader (jobs::WriteSnapshotBack), as undo
// and restore both do it and say it: the change card by card, each setting,
// then one line of how it ended.
#pragma once

#include "cli/commandline.h"
#include "reader/jobresults.h"
#include "reader/readerhistory.h"

#include <QString>

#include <functional>

namespace cli {

class OpenReader;

// "added 2, removed 1, other outputs 0; speed 9600 -> 19200": the change in one line.
QString ChangeSummary(const snapshots::StateChange &change);

// The change card by card, as cards diff prints it, and each setting; each
// line after the prefix.
void PrintChange(const snapshots::StateChange &change, const QString &prefix = QString());

// How a card table write to the session's reader ended, in the lines cards
// write prints (count: the cards sent); its exit status.
int SayTableWritten(OpenReader &session, const TableWritten &written, int count, bool verify);

// The last line of a write back, given the change in one line (or, when the
// reader held the snapshot already, what says that nothing was sent).
struct WriteBackLines
{
    std::function<QString(const QString &change)> wouldChange; // --dry-run
    std::function<QString(const QString &change)> done;
};

// Writes the snapshot back to the reader of the session (with --dry-run only
// compares it), its own state kept first as a snapshot caused by `cause`
// unless --no-snapshot; prints the change and how it ended. The exit status.
int WriteBack(OpenReader &session, const CliRequest &request, const snapshots::ReaderSnapshot &snapshot,
              const QString &cause, const WriteBackLines &lines);

} // namespace cli
