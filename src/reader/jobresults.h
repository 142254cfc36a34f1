// What the reader jobs take and give back (readerjobs.h): plain values, copied
// between the thread that asks for a job and the one that runs it. No widget,
// model or link is among them.
#pragma once

#include "cards/cardcomparison.h"
#include "cards/cardtablemodel.h"

#include <QList>
#include <QString>

#include <optional>

// The settings as the window's controls held them when a command was given,
// for a settings write.
struct SettingsSnapshot
{
    int mode = -1;
    QString address;
    // The selected item's speed, which is sent, and the one the user sees,
    // which the reader's echo must match.
    QString speed;
    QString shownSpeed;
};

// The settings the reader reported, each only when it did.
struct SettingsRead
{
    std::optional<int> mode;
    std::optional<QString> address;
    std::optional<int> speed;
};

// What a settings write came to: what the reader then held of the mode and
// the address (its speed is only compared), and the error that ended the
// sequence when one did (a speed of the controls that is no integer): the
// steps before it stay done.
struct SettingsWritten
{
    SettingsRead held;
    std::optional<QString> error;
    // No snapshot of the reader could be made: nothing was sent (why).
    std::optional<QString> snapshotFailure = std::nullopt;
};

// Where a write first keeps what the reader holds (jobs::SnapshotReader).
struct SnapshotOrder
{
    QString folder; // the snapshots' folder, one folder per reader below it
    QString cause;  // kept in the snapshot: the command that writes
    QString tag;    // the cause in the file's name: ASCII letters, digits, '-'
    // The card file the write sends, as an absolute path, when the cards
    // are that file's; kept in the snapshot so that the table it puts in
    // the reader can later be shown with the file's surnames.
    QString writtenFrom = QString();
};

// A table write (or write and verify): the rows given and what the reader
// acknowledged of them, which the table model is told.
struct TableWritten
{
    QList<cards::CardRow> rows;
    cards::ReaderWriteOutcome outcome = cards::ReaderWriteOutcome::Unchanged;
    // Every block went out and was acknowledged (and, verifying, the table
    // read back equals what was sent).
    bool done = false;
    // A stop was asked for and the write ended so.
    bool stopped = false;
    // No snapshot of the reader could be made: nothing was sent (why).
    std::optional<QString> snapshotFailure = std::nullopt;
    // Asked to compare first: what the write changes of the reader's table,
    // as snapshots::ChangeBetween tells it (what the reader held where the
    // grid stands: onlyInReader are the cards the write adds), and whether
    // the reader held those very records already, in any order.
    std::optional<cards::CardTableComparison> change = std::nullopt;
    bool sameRecords = false;
    // The reader held them already and was left as it was.
    bool skipped = false;
    // Why a dry run could not tell what would change: the table not read.
    std::optional<QString> failure = std::nullopt;
};

// What a link check found that decides the next one.
struct LinkChecked
{
    // A reader was listed that could not be opened (another program holds it).
    bool listedNotOpened = false;
};
