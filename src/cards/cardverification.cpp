#include "cards/cardverification.h"

#include "cards/cardtext.h"
#include "cards/outputscode.h"
#include "logsink.h"

#include <algorithm>

namespace cards {

namespace {

QString recordText(const std::optional<CardRecord> &record)
{
    if (!record)
        return QStringLiteral("нет записи");
    return QStringLiteral("карта %1, выходы %2")
        .arg(CardNumberText(record->CardNumber), UnpackOutputsCode(record->PackedOutputs));
}

} // namespace

CardTableVerification VerifyCardTable(const QList<CardRecord> &sent, const QList<CardRecord> &stored)
{
    CardTableVerification verification;
    verification.sentCount = int(sent.size());
    verification.storedCount = int(stored.size());
    const int positions = int(std::max(sent.size(), stored.size()));
    for (int i = 0; i < positions; ++i) {
        std::optional<CardRecord> wrote;
        std::optional<CardRecord> held;
        if (i < sent.size())
            wrote = sent[i];
        if (i < stored.size())
            held = stored[i];
        if (wrote != held)
            verification.mismatches.append({i, wrote, held});
    }
    return verification;
}

void LogCardTableVerification(const CardTableVerification &verification, LogSink &log)
{
    if (verification.matches()) {
        log.ColorLog(QStringLiteral("Проверено: таблица считывателя совпадает (%1 карт)").arg(verification.sentCount),
                     LogColour::Black);
        return;
    }
    log.ColorLog(QStringLiteral("Проверка не пройдена: таблица считывателя отличается от записанной, "
                                "различий - %1")
                     .arg(verification.mismatches.size()),
                 LogColour::Red);
    if (verification.sentCount != verification.storedCount) {
        log.ColorLog(QStringLiteral("Записано карт - %1, в считывателе - %2")
                         .arg(verification.sentCount)
                         .arg(verification.storedCount),
                     LogColour::Red);
    }
    const qsizetype shown = std::min<qsizetype>(verification.mismatches.size(), ShownMismatches);
    for (qsizetype i = 0; i < shown; ++i) {
        const CardRecordMismatch &mismatch = verification.mismatches[i];
        log.ColorLog(QStringLiteral("Запись %1: записано %2; в считывателе %3")
                         .arg(mismatch.index + 1)
                         .arg(recordText(mismatch.sent), recordText(mismatch.stored)),
                     LogColour::Red);
    }
    if (verification.mismatches.size() > shown) {
        log.ColorLog(QStringLiteral("... и ещё различий - %1").arg(verification.mismatches.size() - shown),
                     LogColour::Red);
    }
}

} // namespace cards
