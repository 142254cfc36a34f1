// CardImage: the staging area of the card table transfers, holding
// CardRecords back to back from its first byte; record i starts at byte
// CardRecordSize * i. A transfer builds or receives at most MaxCards records
// there; the rest of the area only receives bytes when the reader announces
// more than the table can show.
#ifndef CARDS_CARDIMAGE_H
#define CARDS_CARDIMAGE_H

#include "cards/cardrecord.h"

#include <array>

namespace cards {

// The most entries the card table (and so the reader's table) holds.
constexpr int MaxCards = 250;

// Size of the staging area in bytes, and the records that fit in it whole.
constexpr int CardImageSize = 16384;
constexpr int CardImageCapacity = CardImageSize / CardRecordSize;
static_assert(MaxCards <= CardImageCapacity);

// Zero-initialise it ({}), as the area starts as zeros.
using CardImage = std::array<quint8, CardImageSize>;

// Record index of the image (0 to CardImageCapacity - 1).
CardRecord CardRecordAt(const CardImage &image, int index);
void SetCardRecordAt(CardImage &image, int index, const CardRecord &record);

// Orders records 0 to n - 1 ascending by unsigned CardNumber, in place, by a
// selection sort with exchanges: position i takes the first record of the
// smallest number among i to n - 1, the two whole records being exchanged.
// The sort is not stable: equal numbers can change their relative order.
// n is the number of entries; n below 0 counts as 0, n beyond the image's
// capacity as its capacity.
void SortCardImage(CardImage &image, int n);

} // namespace cards

#endif
