/*
 * Saves and loads one compact JSON object per reader, in a file whose name both directions derive
 * from the serial in the same way. Saving returns the reason for a failure as text, while loading
 * turns a failed read or malformed content into an empty result.
 */
#include "reader/verifyrecord.h"

#include "files/wholefile.h"
#include "reader/readersnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace verifies {

namespace {

// A record is a few dozen bytes; anything much larger is no record.
constexpr qint64 MaxRecordBytes = 4096;

} // namespace

QString VerifyFilePath(const QString &folder, const QByteArray &serial)
{
    return QDir(folder).filePath(snapshots::ReaderFolderName(serial) + QStringLiteral(".json"));
}

std::optional<QString> SaveVerify(const QString &folder, const QByteArray &serial, const VerifyRecord &record)
{
    if (!QDir().mkpath(folder))
        return QCoreApplication::translate("VerifyRecord", "папка %1 не создана").arg(QDir::toNativeSeparators(folder));
    // The time goes out as UTC with milliseconds, the same format LoadVerify parses, so a record
    // read back names the same instant.
    const QJsonObject object{{"time", record.time.toUTC().toString(Qt::ISODateWithMs)},
                             {"matched", record.matched},
                             {"fingerprint", record.fingerprint}};
    return cards::WriteWholeFile(VerifyFilePath(folder, serial), QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

std::optional<VerifyRecord> LoadVerify(const QString &folder, const QByteArray &serial)
{
    QByteArray bytes;
    if (cards::ReadWholeFile(VerifyFilePath(folder, serial), bytes, MaxRecordBytes))
        return std::nullopt;
    // Bytes that are not JSON give an empty object here, and its missing time fails the check
    // below.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    VerifyRecord record;
    record.time = QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs);
    // Time and matched are required. A missing fingerprint is not: it loads as an empty string.
    if (!record.time.isValid() || !object.value("matched").isBool())
        return std::nullopt;
    record.time = record.time.toUTC();
    record.matched = object.value("matched").toBool();
    record.fingerprint = object.value("fingerprint").toString();
    return record;
}

} // namespace verifies
