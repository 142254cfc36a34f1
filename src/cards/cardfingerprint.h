// The card table's fingerprint: a short text that is the same for the same
// table wherever it stands (any reader, any card file), so that an installer
// sees at a glance which readers hold the same cards.
//
// It is the first 8 hexadecimal digits (lower case) of the SHA-256 of the
// table's records, each as the 12 bytes that go to the reader
// (EncodeCardRecord), in ascending order of those records: by card number,
// then by packed outputs. The order of the entries does not count; surnames
// never reach the reader and are no part of it.
//
//   const QString shown = cards::TableFingerprint(read.records);   // "3fa2c01b"
#ifndef CARDS_CARDFINGERPRINT_H
#define CARDS_CARDFINGERPRINT_H

#include "cards/cardrecord.h"
#include "cards/cardtablemodel.h"

#include <QList>
#include <QString>

namespace cards {

// Hexadecimal digits of the SHA-256 that the fingerprint keeps.
constexpr int FingerprintDigits = 8;

QString TableFingerprint(QList<CardRecord> records);
// The entries as a write sends them (CardRecordOfRow).
QString TableFingerprint(const QList<CardRow> &entries);

} // namespace cards

#endif
