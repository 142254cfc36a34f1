// One card given to a reader or taken from it, the reader's other cards left
// as they are: the daily job once a site runs (a new employee's card to every
// door, a lost card off all of them). The window's "Сервис > Выдать карту…"
// and "Забрать карту…" and reader-cli's cards grant and cards revoke run the
// same job, one reader at a time.
//
//   const std::optional<jobs::CardChange> change = jobs::GrantChange(numberText, codeText, &problem);
//   const jobs::CardChanged changed = jobs::ChangeCard(link, log, *change, options);
//   log.ColorLog(jobs::CardChangedText(changed), ...);
#pragma once

#include "cards/cardrecord.h"
#include "cards/cardtext.h"
#include "reader/jobresults.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

class LogSink;
class ReaderLink;

namespace jobs {

struct CardChange
{
    enum class Kind { Grant, Revoke };
    Kind kind = Kind::Grant;
    cards::CardNumber number = 0;
    QString outputs; // the outputs code a grant gives the card
};

// The card number as a person types it: a plain decimal number, not 0 (the
// reader's "no card"), read as the grid reads it. Nothing, with why, else:
// "-1" or "0x1F" read as numbers nobody meant at a door.
std::optional<cards::CardNumber> TypedCardNumber(QStringView text, QString *problem);
// The outputs code as a person types it: one the outputs column takes as it
// stands (0000 to 2222, each digit 0, 1 or 2; "12" is 0012). Nothing, with
// why, for a text the column would turn into another code.
std::optional<QString> TypedOutputsCode(QStringView text, QString *problem);

// The change a grant or revoke asks for, or nothing with why.
std::optional<CardChange> GrantChange(QStringView number, QStringView outputs, QString *problem);
std::optional<CardChange> RevokeChange(QStringView number, QString *problem);

struct CardChangeOptions
{
    // Read and say what would change; nothing is sent or kept.
    bool dryRun = false;
    // SnapshotReader first; when it fails nothing is sent.
    std::optional<SnapshotOrder> snapshot;
    std::function<bool()> stopRequested;
    std::function<void(int done, int total)> progress;
};

struct CardChanged
{
    enum class Outcome {
        Granted,        // the card was not held; now it is, with its outputs
        OutputsChanged, // held with other outputs (before); now with after
        Revoked,        // held (before); now it is not
        Unchanged,      // nothing to change: nothing was sent
        Refused,        // the change cannot be made as it should (failure): nothing was sent
        NotRead,        // the reader's table did not come whole (failure): nothing was sent
        NotWritten,     // the write did not end verified (or no snapshot could be made): see table
    };
    Outcome outcome = Outcome::NotRead;
    CardChange change;
    QString before; // the outputs the reader held the card with; empty when it held none
    QString after;  // the outputs it holds the card with after; empty when none
    int cardsBefore = 0;
    int cardsAfter = 0;
    bool dryRun = false; // nothing was sent: outcome is what the write would do
    std::optional<QString> failure;
    // The write, once one was asked for (a snapshot that failed included).
    std::optional<TableWritten> table;

    bool changed() const
    {
        return outcome == Outcome::Granted || outcome == Outcome::OutputsChanged || outcome == Outcome::Revoked;
    }
};

// Reads the reader's table and makes the one change: a grant adds the card
// or gives it the outputs, a revoke takes every entry of it off. Then, when
// something changes and not dryRun, the table goes back verified, with a
// snapshot first. The other records go back byte for byte and, sent sorted
// as every write sends, in the order the reader's table would be sent in;
// a table for which that cannot hold (outputs words no grid code gives, a
// card held twice whose entries would swap) is refused, as are a table that
// would hold more than a reader takes, a grant of a card that stands twice
// and a revoke that would leave no card (no reader takes an empty table).
// Nothing is sent for a refusal or no change. Refusals and the outcome are
// for the caller to tell; only the write's own lines go to the log.
CardChanged ChangeCard(ReaderLink &link, LogSink &log, const CardChange &change, const CardChangeOptions &options);

// The outcome in one line, as the window logs it.
QString CardChangedText(const CardChanged &changed);

} // namespace jobs
