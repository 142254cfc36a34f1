#include "cards/cardverification.h"

#include "cards/countwords.h"
#include "cards/cardtext.h"
#include "cards/outputscode.h"
#include "platform/logsink.h"

#include <QCoreApplication>

#include <algorithm>

namespace cards {

namespace {

QString recordText(const std::optional<CardRecord> &record)
{
    if (!record)
        return QCoreApplication::translate("CardVerification", "нет записи");
    return QCoreApplication::translate("CardVerification", "карта %1, выходы %2")
        .arg(CardNumberText(record->CardNumber), UnpackOutputsCode(record->PackedOutputs));
}

// The card a difference is about, the one sent when there is one, and the
// row of the entries that holds it.
QString cardNamed(const CardRecordMismatch &mismatch, const QList<CardRow> &entries)
{
    // One side is always filled in the mismatches VerifyCardTable makes, since its positions stop
    // at the longer list. That is why stored can be read without a check when sent is empty.
    const CardNumber number = mismatch.sent ? mismatch.sent->CardNumber : mismatch.stored->CardNumber;
    for (qsizetype row = 0; row < entries.size(); ++row) {
        // Compared as numbers, so the spelling of the cell does not matter. When several rows hold
        // the same number, the first of them is named.
        if (TextToCardNumber(entries[row][ColumnCardNumber]) == number)
            return QCoreApplication::translate("CardVerification", "Карта %1 (строка %2)").arg(CardNumberText(number)).arg(row + 1);
    }
    return QCoreApplication::translate("CardVerification", "Карта %1").arg(CardNumberText(number));
}

} // namespace

CardTableVerification VerifyCardTable(const QList<CardRecord> &sent, const QList<CardRecord> &stored)
{
    CardTableVerification verification;
    verification.sentCount = int(sent.size());
    verification.storedCount = int(stored.size());
    verification.zeroCards = ZeroCardCount(sent);
    const int positions = int(std::max(sent.size(), stored.size()));
    // Running to the longer length makes surplus records on either side count as differences. A
    // record missing in the middle also shifts those after it: sent A, B, C against stored A, C
    // gives two mismatches, B against C at 1 and C against nothing at 2.
    for (int i = 0; i < positions; ++i) {
        std::optional<CardRecord> wrote;
        std::optional<CardRecord> held;
        if (i < sent.size())
            wrote = sent[i];
        if (i < stored.size())
            held = stored[i];
        // An empty optional differs from any filled one, so this single test covers both changed
        // and absent records.
        if (wrote != held)
            verification.mismatches.append({i, wrote, held});
    }
    return verification;
}

int ZeroCardCount(const QList<CardRecord> &records)
{
    return int(std::count_if(records.begin(), records.end(),
                             [](const CardRecord &record) { return record.CardNumber == 0; }));
}

QString ZeroCardsText(int zeroCards)
{
    return QCoreApplication::translate("CardVerification", "из них с номером 0: %1").arg(zeroCards);
}

void LogCardTableVerification(const CardTableVerification &verification, LogSink &log,
                              const QList<CardRow> &entries)
{
    if (verification.matches()) {
        // Equal tables are still logged in red here, because the match only shows that the zero
        // records were stored as sent.
        if (verification.zeroCards > 0) {
            log.ColorLog(QCoreApplication::translate("CardVerification", "Проверено: таблица считывателя совпадает (%1, %2)")
                             .arg(CardCount(verification.sentCount), ZeroCardsText(verification.zeroCards)),
                         LogColour::Red);
            return;
        }
        log.ColorLog(QCoreApplication::translate("CardVerification", "Проверено: таблица считывателя совпадает (%1)")
                         .arg(CardCount(verification.sentCount)),
                     LogColour::Black);
        return;
    }
    log.ColorLog(QCoreApplication::translate("CardVerification", "Проверка не пройдена: таблица считывателя отличается от записанной, "
                                "различий - %1")
                     .arg(verification.mismatches.size()),
                 LogColour::Red);
    if (verification.sentCount != verification.storedCount) {
        log.ColorLog(QCoreApplication::translate("CardVerification", "Записано карт - %1, в считывателе - %2")
                         .arg(verification.sentCount)
                         .arg(verification.storedCount),
                     LogColour::Red);
    }
    // With 8 mismatches, 5 are named and the closing line counts the other 3; with 5 or fewer
    // there is no closing line.
    const qsizetype shown = std::min<qsizetype>(verification.mismatches.size(), ShownMismatches);
    for (qsizetype i = 0; i < shown; ++i) {
        const CardRecordMismatch &mismatch = verification.mismatches[i];
        // The three texts go into one arg() call, which fills the places together, so a percent
        // sign inside one text is not taken for a place marker.
        log.ColorLog(QCoreApplication::translate("CardVerification", "%1: записано %2; в считывателе %3")
                         .arg(cardNamed(mismatch, entries), recordText(mismatch.sent), recordText(mismatch.stored)),
                     LogColour::Red);
    }
    if (verification.mismatches.size() > shown) {
        log.ColorLog(QCoreApplication::translate("CardVerification", "... и ещё различий - %1").arg(verification.mismatches.size() - shown),
                     LogColour::Red);
    }
}

} // namespace cards
