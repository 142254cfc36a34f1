// The reader's card entry as it travels in a card table transfer.
//
// Frame, 12 bytes, little-endian, no gap between the fields:
//   offset 0, 8 bytes: CardNumber, unsigned 64-bit
//   offset 8, 4 bytes: PackedOutputs, unsigned 32-bit (outputscode.h)
// Example: card 1234567890123 with the code 2101 is
//   cb 04 fb 71 1f 01 00 00 41 04 00 00
#ifndef CARDS_CARDRECORD_H
#define CARDS_CARDRECORD_H

#include <QtGlobal>

#include <array>
#include <span>

namespace cards {

// Size of one record and of its two fields, in bytes.
constexpr int CardRecordSize = 12;
constexpr int CardNumberFieldSize = 8;
constexpr int PackedOutputsFieldSize = 4;
static_assert(CardNumberFieldSize + PackedOutputsFieldSize == CardRecordSize);

struct CardRecord
{
    quint64 CardNumber = 0;
    quint32 PackedOutputs = 0;

    friend bool operator==(const CardRecord &, const CardRecord &) = default;
};

using CardRecordBytes = std::array<quint8, CardRecordSize>;

// The record's bytes, written in little-endian order whatever the host's.
void EncodeCardRecord(const CardRecord &record, std::span<quint8, CardRecordSize> bytes);
CardRecordBytes EncodeCardRecord(const CardRecord &record);

// The record that 12 bytes hold.
CardRecord DecodeCardRecord(std::span<const quint8, CardRecordSize> bytes);

} // namespace cards

#endif
