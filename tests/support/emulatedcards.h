#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <algorithm>

// A reader's table as reader-emulator's state file keeps it: each card its
// number and its 32-bit outputs word, in the reader's order.
struct EmulatedCard
{
    quint64 number;
    quint32 packed;
};

// The state file of a reader with these settings ("mode=…\naddress=…\n
// speed=…\n") and cards.
inline QByteArray EmulatorState(const QList<EmulatedCard> &cards, const QByteArray &settings)
{
    QByteArray state = settings;
    for (const EmulatedCard &card : cards)
        state += "card=" + QByteArray::number(card.number) + ',' + QByteArray::number(card.packed) + '\n';
    return state;
}

// The card's 12-byte record as the reader sends it: the number, then the
// outputs word, each least significant byte first.
inline QByteArray RecordBytes(const EmulatedCard &card)
{
    QByteArray bytes(12, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((card.number >> (8 * i)) & 0xff);
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = char((card.packed >> (8 * i)) & 0xff);
    return bytes;
}

// The table's fingerprint worked out here on its own, not by the program's
// code: SHA-256 of the records sorted by number, then outputs word, its
// first 8 hexadecimal digits.
inline QString FingerprintOf(QList<EmulatedCard> cards)
{
    std::sort(cards.begin(), cards.end(), [](const EmulatedCard &a, const EmulatedCard &b) {
        return a.number != b.number ? a.number < b.number : a.packed < b.packed;
    });
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const EmulatedCard &card : cards)
        hash.addData(RecordBytes(card));
    return QString::fromLatin1(hash.result().toHex().left(8));
}
