// The check after a write: the reader's table, read back, against the records
// that were sent, record by record in the order sent (sorted by card number).
//
// How to call it:
//   if (transfer.WriteCardsToReader()) {
//       const QList<CardRecord> sent = transfer.CardImageRecords();
//       if (const auto stored = transfer.ReadReaderTable())
//           LogCardTableVerification(VerifyCardTable(sent, *stored), log);
//   }
// CardTableTools::WriteAndVerify() does exactly this.
#ifndef CARDS_CARDVERIFICATION_H
#define CARDS_CARDVERIFICATION_H

#include "cards/cardrecord.h"
#include "cards/cardtablemodel.h"

#include <QList>
#include <QString>

#include <optional>

class LogSink;

namespace cards {

// One position where the two tables differ; a side that has no record there
// is empty.
struct CardRecordMismatch
{
    int index = 0;  // from 0
    std::optional<CardRecord> sent;
    std::optional<CardRecord> stored;

    friend bool operator==(const CardRecordMismatch &, const CardRecordMismatch &) = default;
};

struct CardTableVerification
{
    int sentCount = 0;
    int storedCount = 0;
    int zeroCards = 0;  // records sent as card 0
    QList<CardRecordMismatch> mismatches;  // every differing position, ascending

    bool matches() const { return mismatches.isEmpty(); }
};

CardTableVerification VerifyCardTable(const QList<CardRecord> &sent, const QList<CardRecord> &stored);

// Records that reach the reader as card 0, its "no card": rows without a
// number, with a number that does not read, or with 0.
int ZeroCardCount(const QList<CardRecord> &records);
// "из них с номером 0: N", the end of the lines that count such records.
QString ZeroCardsText(int zeroCards);

// Differences named one by one in the log; the rest are only counted.
constexpr int ShownMismatches = 5;

// A match: the black "Проверено: таблица считывателя совпадает (N карт)",
// red and naming them when records went as card 0. Otherwise red lines: the
// count of differences, the first ShownMismatches of them by card number
// (and by the row of entries holding it, when entries are given), and how
// many more there are.
void LogCardTableVerification(const CardTableVerification &verification, LogSink &log,
                              const QList<CardRow> &entries = {});

} // namespace cards

#endif
