#include "cards/cardverification.h"

#include "cards/countwords.h"
#include "cards/cardtext.h"
#include "cards/outputscode.h"
#include "logsink.h"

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
    const qsizetype shown = std::min<qsizetype>(verification.mismatches.size(), ShownMismatches);
    for (qsizetype i = 0; i < shown; ++i) {
        const CardRecordMismatch &mismatch = verification.mismatches[i];
        log.ColorLog(QCoreApplication::translate("CardVerification", "Запись %1: записано %2; в считывателе %3")
                         .arg(mismatch.index + 1)
                         .arg(recordText(mismatch.sent), recordText(mismatch.stored)),
                     LogColour::Red);
    }
    if (verification.mismatches.size() > shown) {
        log.ColorLog(QCoreApplication::translate("CardVerification", "... и ещё различий - %1").arg(verification.mismatches.size() - shown),
                     LogColour::Red);
    }
}

} // namespace cards
