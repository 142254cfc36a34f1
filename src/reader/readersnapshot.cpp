#include "reader/readersnapshot.h"

#include "cards/cardfingerprint.h"
#include "cards/cardtext.h"
#include "cards/outputscode.h"
#include "files/cardjson.h"
#include "files/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace snapshots {

namespace {

const QString TimeFormat = QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'");
constexpr int TimeTextLength = 20; // yyyyMMddTHHmmss.zzzZ
const QString Extension = QStringLiteral(".json");

QByteArray RecordBytes(const QList<cards::CardRecord> &records)
{
    QByteArray bytes;
    bytes.reserve(records.size() * cards::CardRecordSize);
    for (const cards::CardRecord &record : records) {
        const cards::CardRecordBytes one = cards::EncodeCardRecord(record);
        bytes.append(reinterpret_cast<const char *>(one.data()), qsizetype(one.size()));
    }
    return bytes;
}

QList<cards::CardRow> RowsOf(const QList<cards::CardRecord> &records)
{
    QList<cards::CardRow> rows;
    rows.reserve(records.size());
    for (const cards::CardRecord &record : records) {
        cards::CardRow row;
        row[cards::ColumnCardNumber] = cards::CardNumberText(record.CardNumber);
        row[cards::ColumnOutputs] = cards::UnpackOutputsCode(record.PackedOutputs);
        rows << row;
    }
    return rows;
}

} // namespace

QByteArray FormatSnapshot(const ReaderSnapshot &snapshot)
{
    const QJsonObject settings{{"mode", snapshot.mode ? QJsonValue(*snapshot.mode) : QJsonValue()},
                               {"address", snapshot.address ? QJsonValue(*snapshot.address) : QJsonValue()},
                               {"speed", snapshot.speed ? QJsonValue(*snapshot.speed) : QJsonValue()}};
    QJsonObject object{
        {"serial", QString::fromLatin1(snapshot.serial)},
        {"time", snapshot.time.toUTC().toString(Qt::ISODateWithMs)},
        {"cause", snapshot.cause},
        {"fingerprint", cards::TableFingerprint(snapshot.records)},
        {"settings", settings},
        {"cards", QJsonDocument::fromJson(cards::FormatCardJson(RowsOf(snapshot.records))).array()},
        {"records", QString::fromLatin1(RecordBytes(snapshot.records).toHex())},
    };
    if (!snapshot.writtenFrom.isEmpty())
        object.insert("writtenFrom", snapshot.writtenFrom);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<ReaderSnapshot> ParseSnapshot(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QByteArray records = QByteArray::fromHex(object.value("records").toString().toLatin1());
    const QJsonObject settings = object.value("settings").toObject();
    if (!object.value("records").isString() || records.size() % cards::CardRecordSize != 0
        || !object.value("settings").isObject())
        return std::nullopt;
    ReaderSnapshot snapshot;
    snapshot.serial = object.value("serial").toString().toLatin1();
    snapshot.time = QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs).toUTC();
    snapshot.cause = object.value("cause").toString();
    snapshot.writtenFrom = object.value("writtenFrom").toString();
    for (qsizetype at = 0; at < records.size(); at += cards::CardRecordSize) {
        const auto *start = reinterpret_cast<const quint8 *>(records.constData() + at);
        snapshot.records << cards::DecodeCardRecord(std::span<const quint8, cards::CardRecordSize>(start, cards::CardRecordSize));
    }
    if (settings.value("mode").isDouble())
        snapshot.mode = settings.value("mode").toInt();
    if (settings.value("address").isString())
        snapshot.address = settings.value("address").toString();
    if (settings.value("speed").isDouble())
        snapshot.speed = settings.value("speed").toInt();
    return snapshot;
}

QString ReaderFolderName(const QByteArray &serial)
{
    // Letters, digits, '-' and '_' stand as they are; a leading '.' would
    // hide the folder, so it is encoded as any other byte.
    QByteArray name = serial.toPercentEncoding("_", ".~");
    if (name.isEmpty())
        name = "%00";
    return QString::fromLatin1(name);
}

QString SnapshotFileName(const QDateTime &time, const QString &tag)
{
    // Runs of anything else become one '-'.
    QString word;
    for (const QChar c : tag) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            word += c.toLower();
        else if (!word.isEmpty() && !word.endsWith(QLatin1Char('-')))
            word += QLatin1Char('-');
    }
    while (word.endsWith(QLatin1Char('-')))
        word.chop(1);
    if (word.isEmpty())
        word = QStringLiteral("write");
    return time.toUTC().toString(TimeFormat) + QLatin1Char('-') + word + Extension;
}

std::optional<QDateTime> SnapshotFileTime(const QString &fileName)
{
    if (!fileName.endsWith(Extension) || fileName.size() <= TimeTextLength || fileName.at(TimeTextLength) != u'-')
        return std::nullopt;
    // Read as UTC field by field: the local time zone may have no such hour.
    const QDate date = QDate::fromString(fileName.left(8), QStringLiteral("yyyyMMdd"));
    const QTime clock = QTime::fromString(fileName.mid(9, 10), QStringLiteral("HHmmss.zzz"));
    if (!date.isValid() || !clock.isValid() || fileName.at(8) != u'T' || fileName.at(TimeTextLength - 1) != u'Z')
        return std::nullopt;
    return QDateTime(date, clock, Qt::UTC);
}

QStringList SnapshotsToPrune(const QStringList &fileNames, const QDateTime &now)
{
    struct Dated
    {
        QString name;
        QDateTime time;
    };
    QList<Dated> dated;
    for (const QString &name : fileNames) {
        if (const std::optional<QDateTime> time = SnapshotFileTime(name))
            dated << Dated{name, *time};
    }
    std::sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) {
        return a.time != b.time ? a.time > b.time : a.name > b.name;
    });
    const QDateTime oldestKept = now.addDays(-KeptDays);
    QStringList pruned;
    for (qsizetype i = KeptCount; i < dated.size(); ++i) {
        if (dated.at(i).time < oldestKept)
            pruned << dated.at(i).name;
    }
    return pruned;
}

SavedSnapshot SaveSnapshot(const QString &folder, const ReaderSnapshot &snapshot, const QString &tag)
{
    const QString readerFolder = QDir(folder).filePath(ReaderFolderName(snapshot.serial));
    if (!QDir().mkpath(readerFolder))
        return {{}, QCoreApplication::translate("ReaderSnapshot", "папка %1 не создана").arg(QDir::toNativeSeparators(readerFolder))};
    const QByteArray bytes = FormatSnapshot(snapshot);
    const QString name = SnapshotFileName(snapshot.time, tag);
    QString path = QDir(readerFolder).filePath(name);
    // Two snapshots within one millisecond: the second takes a number.
    std::optional<QString> failure;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        bool existed = false;
        failure = cards::CreateNewFile(path, bytes, &existed);
        if (!failure || !existed)
            break;
        path = QDir(readerFolder).filePath(name.chopped(Extension.size()) + QStringLiteral("-%1").arg(attempt + 1)
                                           + Extension);
    }
    if (failure)
        return {{}, *failure};
    // Only now that the new one stands do old ones go.
    const QStringList names = QDir(readerFolder).entryList({QStringLiteral("*") + Extension}, QDir::Files);
    QStringList removed;
    for (const QString &old : SnapshotsToPrune(names, snapshot.time)) {
        if (QFile::remove(QDir(readerFolder).filePath(old)))
            removed << QDir(readerFolder).filePath(old);
    }
    return {path, std::nullopt, removed};
}

} // namespace snapshots
