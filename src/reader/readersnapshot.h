// What a reader held before a write: its card table and settings, kept in
// the user's data folder so that a wrong write can be looked into and undone.
// One folder per reader serial below the snapshots' folder, one file per
// snapshot, named by its UTC time and what caused it:
//
//   <folder>/OV000123/20270101T103754.123Z-cards-write.json
//
// The file is a JSON object: serial, time (ISO 8601, UTC), cause,
// fingerprint (cardfingerprint.h), settings {mode, address, speed} (null
// for a setting the reader refused to tell), cards
// (the table in the JSON card format of cards read, in the reader's order)
// and records (the 12-byte records as the reader sent them, hexadecimal, so
// that the table comes back byte for byte); and, when the write that
// followed sent the cards of a file, writtenFrom: that file's path.
//
// Taking one is jobs::SnapshotReader; these are its pure parts and its store.
#pragma once

#include "cards/cardrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace snapshots {

// Kept of every reader: the newest KeptCount, and besides them all those of
// the last KeptDays days.
constexpr int KeptCount = 100;
constexpr int KeptDays = 30;

struct ReaderSnapshot
{
    QByteArray serial;
    QDateTime time; // UTC
    QString cause;
    QList<cards::CardRecord> records; // in the reader's order
    // Each setting as the reader reported it; nothing for one it refused
    // or answered with what is no value.
    std::optional<int> mode;
    std::optional<QString> address;
    std::optional<int> speed;
    // The card file the write after this snapshot sent; empty when none.
    QString writtenFrom;
};

QByteArray FormatSnapshot(const ReaderSnapshot &snapshot);
// Nothing when the bytes are no snapshot.
std::optional<ReaderSnapshot> ParseSnapshot(const QByteArray &bytes);

// The reader's folder below the snapshots' folder: the serial, with every
// byte that could not stand in a file's name percent-encoded.
QString ReaderFolderName(const QByteArray &serial);
// yyyyMMddTHHmmss.zzzZ-<tag>.json; of the tag only ASCII letters and digits
// stand, in lower case, each run of anything else one '-'.
QString SnapshotFileName(const QDateTime &time, const QString &tag);
// The UTC time a snapshot file's name gives; nothing for another file.
std::optional<QDateTime> SnapshotFileTime(const QString &fileName);

// Of a reader's snapshot files, those that go once a new one is saved at
// now: every one that is neither among the KeptCount newest nor younger than
// KeptDays days. Files whose names are no snapshot's are never named.
QStringList SnapshotsToPrune(const QStringList &fileNames, const QDateTime &now);

// Saves the snapshot in its reader's folder below folder, created when
// missing, as a new file that appears whole or not at all; then, and only
// then, removes what SnapshotsToPrune names. The file's path, or why it was
// not saved (nothing old is then removed), and the paths of the old ones
// removed.
struct SavedSnapshot
{
    QString path;
    std::optional<QString> failure;
    QStringList removed = {};
};
SavedSnapshot SaveSnapshot(const QString &folder, const ReaderSnapshot &snapshot, const QString &tag);

} // namespace snapshots
