// Each reader's last verify: when a verified write last read the reader's
// table back and whether it matched what was sent. One small JSON file per
// reader in the verifies' folder (platform/datafolder.h VerifyFolder), named
// as the reader's snapshot folder is (snapshots::ReaderFolderName):
//
//   <folder>/OV000123.json   {"time": "2027-01-01T10:37:54.123Z", "matched": true, "fingerprint": "3fa2c01b"}
//
// jobs::WriteTable saves it whenever a verify ran; the commissioning report
// shows it.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace verifies {

struct VerifyRecord
{
    QDateTime time; // UTC
    bool matched = false;
    // Of the table that was sent and checked.
    QString fingerprint;
    friend bool operator==(const VerifyRecord &, const VerifyRecord &) = default;
};

QString VerifyFilePath(const QString &folder, const QByteArray &serial);

// Replaces the reader's record as a whole (the folder created when missing);
// why not, when it could not be saved.
std::optional<QString> SaveVerify(const QString &folder, const QByteArray &serial, const VerifyRecord &record);

// The reader's record; nothing when there is none or it cannot be read.
std::optional<VerifyRecord> LoadVerify(const QString &folder, const QByteArray &serial);

} // namespace verifies
