/*
 * Reads, writes and sorts the records of a card image through fixed-size views of its bytes, which
 * the public functions hand to the record decoder and encoder.
 */
#include "cards/cardimage.h"

#include <algorithm>

namespace cards {

namespace {

// A view into the image itself, so writing through it changes the image. The index is not checked
// here; callers keep it within 0 to CardImageCapacity - 1.
std::span<quint8, CardRecordSize> recordBytes(CardImage &image, int index)
{
    return std::span<quint8, CardRecordSize>(image.data() + qsizetype(index) * CardRecordSize,
                                             CardRecordSize);
}

std::span<const quint8, CardRecordSize> recordBytes(const CardImage &image, int index)
{
    return std::span<const quint8, CardRecordSize>(image.data() + qsizetype(index) * CardRecordSize,
                                                   CardRecordSize);
}

} // namespace

CardRecord CardRecordAt(const CardImage &image, int index)
{
    Q_ASSERT(index >= 0 && index < CardImageCapacity);
    return DecodeCardRecord(recordBytes(image, index));
}

void SetCardRecordAt(CardImage &image, int index, const CardRecord &record)
{
    Q_ASSERT(index >= 0 && index < CardImageCapacity);
    EncodeCardRecord(record, recordBytes(image, index));
}

void SortCardImage(CardImage &image, int n)
{
    const int count = std::clamp(n, 0, CardImageCapacity);
    for (int i = 0; i < count; ++i) {
        int smallest = i;
        quint64 smallestNumber = CardRecordAt(image, i).CardNumber;
        for (int j = i + 1; j < count; ++j) {
            const quint64 number = CardRecordAt(image, j).CardNumber;
            // Strictly less, so the first of several equal numbers is kept.
            if (number < smallestNumber) {
                smallest = j;
                smallestNumber = number;
            }
        }
        if (smallest != i) {
            // Both views point into the image, so the first record is saved in held before it is
            // overwritten. Numbers 5, 5, 3 become 3, 5, 5 in one exchange, the two fives having
            // changed places.
            CardRecordBytes held{};
            const auto first = recordBytes(image, i);
            const auto found = recordBytes(image, smallest);
            std::copy(first.begin(), first.end(), held.begin());
            std::copy(found.begin(), found.end(), first.begin());
            std::copy(held.begin(), held.end(), found.begin());
        }
    }
}

} // namespace cards
