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
    QList<CardRecordMismatch> mismatches;  // every differing position, ascending

    bool matches() const { return mismatches.isEmpty(); }
};

CardTableVerification VerifyCardTable(const QList<CardRecord> &sent, const QList<CardRecord> &stored);

// Differences named one by one in the log; the rest are only counted.
constexpr int ShownMismatches = 5;

// A match: the black "Проверено: таблица считывателя совпадает (N карт)".
// Otherwise red lines: the count of differences, the first ShownMismatches
// of them, and how many more there are.
void LogCardTableVerification(const CardTableVerification &verification, LogSink &log);

} // namespace cards

#endif
