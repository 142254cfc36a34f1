/*
 * Converts a card record to and from its 12 transfer bytes, placing each field by its own offset
 * through Qt's endian helpers, so that neither the host's byte order nor padding in the struct
 * reaches the transfer.
 */
#include "cards/cardrecord.h"

#include <QtEndian>

namespace cards {

void EncodeCardRecord(const CardRecord &record, std::span<quint8, CardRecordSize> bytes)
{
    qToLittleEndian<quint64>(record.CardNumber, bytes.data());
    qToLittleEndian<quint32>(record.PackedOutputs, bytes.data() + CardNumberFieldSize);
}

CardRecordBytes EncodeCardRecord(const CardRecord &record)
{
    CardRecordBytes bytes{};
    EncodeCardRecord(record, bytes);
    return bytes;
}

CardRecord DecodeCardRecord(std::span<const quint8, CardRecordSize> bytes)
{
    CardRecord record;
    record.CardNumber = qFromLittleEndian<quint64>(bytes.data());
    record.PackedOutputs = qFromLittleEndian<quint32>(bytes.data() + CardNumberFieldSize);
    return record;
}

} // namespace cards
