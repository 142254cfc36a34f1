// The check of a card table before it goes to the reader: card numbers that
// stand in more than one entry, the card number 0 (the reader's "no card"),
// number texts that do not read as a number (which the reader would get
// as 0), and number texts that read as a number other than their digits say
// ("-1", "0xFF", "$100": see IsPlainCardNumberText), naming the number the
// reader gets. The check only reports; the table is written as it stands.
//
// How to call it:
//   const QList<CardTableFinding> findings = CheckCardTable(EntryRows(table));
//   LogCardTableFindings(findings, log);      // one red line each
// or, for a command that reports a clean table too, CheckCardTableCommand().
#ifndef CARDS_CARDTABLECHECK_H
#define CARDS_CARDTABLECHECK_H

#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"

#include <QList>
#include <QString>

class LogSink;

namespace cards {

struct CardTableFinding
{
    enum class Kind {
        Duplicate,   // number: one card number; rows: every entry that holds it
        Zero,        // rows: the one entry whose number reads as 0
        Unreadable,  // rows: the one entry; text: its number text, empty included
        NotPlain,    // rows: the one entry; text: its number text; number: what it reads as
    };

    Kind kind = Kind::Duplicate;
    QList<int> rows;  // row indexes from 0, ascending
    CardNumber number = 0;
    QString text;

    friend bool operator==(const CardTableFinding &, const CardTableFinding &) = default;
};

// The entries of the table: every row but the entry row, in row order.
QList<CardRow> EntryRows(const CardTableModel &table);

// Findings in row order of their first row: for each entry an unreadable,
// zero or not plainly written number, and for each number that stands more
// than once one duplicate finding at its first row. Numbers compare as the reader sees them, the
// 64-bit values ("0042" and "42" are one card).
QList<CardTableFinding> CheckCardTable(const QList<CardRow> &entries);

// The red log line of one finding; rows are named by their ordinals (from 1).
QString CardTableFindingText(const CardTableFinding &finding);

// Writes each finding as a red line.
void LogCardTableFindings(const QList<CardTableFinding> &findings, LogSink &log);

// Before a write: the question whether to write a table whose card numbers
// in some entries do not read as a number (empty included), which the reader
// would get as card 0; it names those rows by their ordinals. The empty text
// when no finding is such.
QString UnreadableCardsQuestion(const QList<CardTableFinding> &findings);

// "Проверить таблицу": the findings in red followed by a red count, or one
// black line for a table without findings. Returns the findings.
QList<CardTableFinding> CheckCardTableCommand(const CardTableModel &table, LogSink &log);

} // namespace cards

#endif
