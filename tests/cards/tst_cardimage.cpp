/*
 * Checks the packed card image byte by byte: a 64-bit number and a 32-bit outputs word per record,
 * both little-endian, with the records laid end to end and sorted by number. The encode rows go
 * through EncodeCardRecord and back through DecodeCardRecord. The sort rows fill a zeroed image,
 * sort its first n records and read the records back. Because fill stores the starting position in
 * the outputs word, a result shows both the order of the numbers and where each record came from.
 */
#include "cards/cardimage.h"
#include "cards/outputscode.h"

#include <QTest>

#include <limits>

using namespace cards;

using NumberList = QList<quint64>;
using TagList = QList<quint32>;

// QTest carries column values in QVariant, so this type has to be known as a metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(CardRecordBytes)

namespace {

constexpr quint64 AllBits = std::numeric_limits<quint64>::max();

CardRecordBytes bytesOf(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    CardRecordBytes bytes{};
    // The array has a fixed length, so the hex text must give exactly CardRecordSize bytes, 24
    // digits for 12 bytes; the copy below relies on that.
    Q_ASSERT(raw.size() == CardRecordSize);
    std::copy(raw.cbegin(), raw.cend(), bytes.begin());
    return bytes;
}

// Fills the image with records of the given numbers; each record's outputs
// word carries its original position, so the tests can tell equal numbers apart.
void fill(CardImage &image, const NumberList &numbers)
{
    for (int i = 0; i < numbers.size(); ++i)
        SetCardRecordAt(image, i, CardRecord{numbers[i], quint32(i)});
}

} // namespace

class tst_CardImage : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void recordsSitBackToBack();
    void sort_data();
    void sort();
    void sortLeavesOtherRecords();
};

void tst_CardImage::encode_data()
{
    QTest::addColumn<quint64>("number");
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<CardRecordBytes>("bytes");

    // 2101 packs three bits to a digit, first digit highest: 010 001 000 001 is 0x441, stored low
    // byte first as 41 04 00 00.
    QTest::newRow("card 1234567890123, code 2101")
        << Q_UINT64_C(1234567890123) << PackOutputsCode(u"2101")
        << bytesOf("cb04fb711f010000" "41040000");
    QTest::newRow("zero") << Q_UINT64_C(0) << 0u << bytesOf("0000000000000000" "00000000");
    QTest::newRow("all bits, 2222") << AllBits << 1170u << bytesOf("ffffffffffffffff" "92040000");
    QTest::newRow("2^63, high word bits") << Q_UINT64_C(9223372036854775808) << 0x12345678u
                                          << bytesOf("0000000000000080" "78563412");
}

void tst_CardImage::encode()
{
    QFETCH(quint64, number);
    QFETCH(quint32, packed);
    QFETCH(CardRecordBytes, bytes);

    const CardRecord record{number, packed};
    QCOMPARE(EncodeCardRecord(record), bytes);
    QCOMPARE(DecodeCardRecord(bytes), record);
}

void tst_CardImage::recordsSitBackToBack()
{
    CardImage image{};
    SetCardRecordAt(image, 0, CardRecord{1, 2});
    SetCardRecordAt(image, 1, CardRecord{0x0102030405060708, 0x090A0B0C});
    SetCardRecordAt(image, CardImageCapacity - 1, CardRecord{AllBits, 7});

    // Record 1 starts at byte 12 with the low byte of its number, 08, and ends at byte 23 with the
    // top byte of its outputs word, 09.
    QCOMPARE(image[CardRecordSize], quint8(0x08));
    QCOMPARE(image[2 * CardRecordSize - 1], quint8(0x09));
    QCOMPARE(CardRecordAt(image, 1), (CardRecord{0x0102030405060708, 0x090A0B0C}));
    QCOMPARE(CardRecordAt(image, CardImageCapacity - 1), (CardRecord{AllBits, 7}));
    // The last whole record ends before the area's last bytes, which stay untouched.
    QCOMPARE(image[CardImageSize - 1], quint8(0));
}

void tst_CardImage::sort_data()
{
    QTest::addColumn<NumberList>("numbers");
    QTest::addColumn<int>("n");
    QTest::addColumn<NumberList>("sortedNumbers");
    QTest::addColumn<TagList>("sortedOrigins");

    QTest::newRow("n = 0 changes nothing") << NumberList{9, 3} << 0 << NumberList{9, 3} << TagList{0, 1};
    QTest::newRow("n = 1 changes nothing") << NumberList{9, 3} << 1 << NumberList{9, 3} << TagList{0, 1};
    QTest::newRow("30 10 20") << NumberList{30, 10, 20} << 3 << NumberList{10, 20, 30} << TagList{1, 2, 0};
    // Equal numbers need not keep their order. The result expected here is what one exchange of
    // the first and last record gives; in the next row the two fives stay in order.
    QTest::newRow("5a 5b 3: 3 5b 5a") << NumberList{5, 5, 3} << 3 << NumberList{3, 5, 5} << TagList{2, 1, 0};
    QTest::newRow("5a 3 5b: 3 5a 5b") << NumberList{5, 3, 5} << 3 << NumberList{3, 5, 5} << TagList{1, 0, 2};
    // 2^32 has a low word of 0 and 2^32 - 1 a low word of all ones, so comparing low words first
    // would leave this pair unsorted.
    QTest::newRow("high word compares first")
        << NumberList{Q_UINT64_C(4294967296), Q_UINT64_C(4294967295)} << 2
        << NumberList{Q_UINT64_C(4294967295), Q_UINT64_C(4294967296)} << TagList{1, 0};
    QTest::newRow("all bits sorts last")
        << NumberList{AllBits, Q_UINT64_C(9223372036854775808), 1} << 3
        << NumberList{1, Q_UINT64_C(9223372036854775808), AllBits} << TagList{2, 1, 0};
    QTest::newRow("all bits already last stays")
        << NumberList{2, 1, AllBits} << 3 << NumberList{1, 2, AllBits} << TagList{1, 0, 2};
    QTest::newRow("negative n counts as 0") << NumberList{2, 1} << -5 << NumberList{2, 1} << TagList{0, 1};
}

void tst_CardImage::sort()
{
    QFETCH(NumberList, numbers);
    QFETCH(int, n);
    QFETCH(NumberList, sortedNumbers);
    QFETCH(TagList, sortedOrigins);

    CardImage image{};
    fill(image, numbers);
    SortCardImage(image, n);
    for (int i = 0; i < numbers.size(); ++i) {
        const CardRecord record = CardRecordAt(image, i);
        QCOMPARE(record.CardNumber, sortedNumbers[i]);
        QCOMPARE(record.PackedOutputs, sortedOrigins[i]);
    }
}

void tst_CardImage::sortLeavesOtherRecords()
{
    CardImage image{};
    NumberList numbers;
    // The record at index MaxCards gets number 0, smaller than all before it, so a sort that
    // reached one record too far would pull it to the front.
    for (int i = 0; i <= MaxCards; ++i)
        numbers.append(quint64(MaxCards - i) * 7919 % 1000);
    fill(image, numbers);
    SortCardImage(image, MaxCards);

    for (int i = 1; i < MaxCards; ++i)
        QVERIFY(CardRecordAt(image, i - 1).CardNumber <= CardRecordAt(image, i).CardNumber);
    QCOMPARE(CardRecordAt(image, MaxCards), (CardRecord{numbers[MaxCards], quint32(MaxCards)}));

    // Nothing was lost or duplicated: every origin is still there once.
    QList<bool> seen(MaxCards, false);
    for (int i = 0; i < MaxCards; ++i) {
        const CardRecord record = CardRecordAt(image, i);
        QVERIFY(record.PackedOutputs < quint32(MaxCards));
        QVERIFY(!seen[record.PackedOutputs]);
        seen[record.PackedOutputs] = true;
        QCOMPARE(record.CardNumber, numbers[record.PackedOutputs]);
    }
}

QTEST_APPLESS_MAIN(tst_CardImage)
#include "tst_cardimage.moc"
