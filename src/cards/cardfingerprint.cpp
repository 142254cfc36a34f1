/*
 * Reduces a card table to a short hex text by sorting the records, encoding each and feeding the
 * bytes to one running SHA-256. The overload for rows only converts them and passes them on, so
 * both give the same text for the same cards.
 */
#include "cards/cardfingerprint.h"

#include <QCryptographicHash>

#include <algorithm>

namespace cards {

QString TableFingerprint(QList<CardRecord> records)
{
    // Equal records in any order give the same bytes: the order is total.
    std::sort(records.begin(), records.end(), [](const CardRecord &a, const CardRecord &b) {
        return a.CardNumber != b.CardNumber ? a.CardNumber < b.CardNumber : a.PackedOutputs < b.PackedOutputs;
    });
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const CardRecord &record : std::as_const(records)) {
        const CardRecordBytes bytes = EncodeCardRecord(record);
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    }
    // Two hex digits stand for one byte, so 8 digits keep the first 4 bytes of the hash.
    return QString::fromLatin1(hash.result().toHex().left(FingerprintDigits));
}

QString TableFingerprint(const QList<CardRow> &entries)
{
    QList<CardRecord> records;
    records.reserve(entries.size());
    for (const CardRow &row : entries)
        records.append(CardRecordOfRow(row));
    return TableFingerprint(std::move(records));
}

} // namespace cards
