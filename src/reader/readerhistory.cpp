#include "reader/readerhistory.h"

#include "cards/cardfingerprint.h"
#include "cards/cardtext.h"
#include "cards/outputscode.h"
#include "files/cardfile.h"
#include "platform/logsink.h"
#include "reader/readerjobs.h"
#include "reader/readerlink.h"
#include "reader/readersettings.h"
#include "settings/settingsvalues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace snapshots {

namespace {

constexpr int TimeTextLength = 20; // yyyyMMddTHHmmss.zzzZ

template <typename T>
QString ValueText(const std::optional<T> &value)
{
    if (!value)
        return {};
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else
        return QString::number(*value);
}

template <typename T>
void NoteSetting(QList<SettingChange> &changes, const char *name, const std::optional<T> &from,
                 const std::optional<T> &to)
{
    if (from != to)
        changes << SettingChange{QString::fromLatin1(name), ValueText(from), ValueText(to)};
}

QString Shown(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("?") : value;
}

} // namespace

StateChange ChangeBetween(const ReaderSnapshot &earlier, const ReaderSnapshot &later)
{
    StateChange change;
    change.cards = cards::CompareCardTables(SnapshotRows(earlier), later.records);
    const auto sorted = [](QList<cards::CardRecord> records) {
        std::sort(records.begin(), records.end(), [](const cards::CardRecord &a, const cards::CardRecord &b) {
            return a.CardNumber != b.CardNumber ? a.CardNumber < b.CardNumber : a.PackedOutputs < b.PackedOutputs;
        });
        return records;
    };
    change.sameRecords = sorted(earlier.records) == sorted(later.records);
    NoteSetting(change.settings, "mode", earlier.mode, later.mode);
    NoteSetting(change.settings, "address", earlier.address, later.address);
    NoteSetting(change.settings, "speed", earlier.speed, later.speed);
    return change;
}

QString ChangeText(const StateChange &change)
{
    QString text = QCoreApplication::translate("ReaderHistory", "добавлено %1, удалено %2, с другими выходами %3")
                       .arg(change.cards.onlyInReader.size())
                       .arg(change.cards.onlyInGrid.size())
                       .arg(change.cards.outputsDiffer.size());
    for (const SettingChange &setting : change.settings) {
        const QString name = setting.name == QLatin1String("mode")
            ? QCoreApplication::translate("ReaderHistory", "режим")
            : setting.name == QLatin1String("address") ? QCoreApplication::translate("ReaderHistory", "адрес")
                                                       : QCoreApplication::translate("ReaderHistory", "скорость");
        text += QStringLiteral("; %1 %2 → %3").arg(name, Shown(setting.from), Shown(setting.to));
    }
    return text;
}

QList<HistoryEntry> ReadHistory(const QString &folder, const QByteArray &serial,
                                const std::optional<ReaderSnapshot> &heldNow)
{
    const QDir readerFolder(QDir(folder).filePath(ReaderFolderName(serial)));
    QStringList names = readerFolder.entryList({QStringLiteral("*.json")}, QDir::Files);
    QList<HistoryEntry> history;
    for (const QString &name : std::as_const(names)) {
        if (!SnapshotFileTime(name))
            continue;
        QFile file(readerFolder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        std::optional<ReaderSnapshot> snapshot = ParseSnapshot(file.readAll());
        if (!snapshot)
            continue;
        HistoryEntry entry;
        entry.id = name.left(TimeTextLength);
        entry.path = file.fileName();
        entry.fingerprint = cards::TableFingerprint(snapshot->records);
        entry.snapshot = std::move(*snapshot);
        history << entry;
    }
    // Newest first, by the time in the name; a second file of one
    // millisecond (its name carries a number) after the first.
    std::sort(history.begin(), history.end(), [](const HistoryEntry &a, const HistoryEntry &b) {
        const QString nameA = QFileInfo(a.path).completeBaseName(), nameB = QFileInfo(b.path).completeBaseName();
        if (a.id != b.id)
            return a.id > b.id;
        return nameA.size() != nameB.size() ? nameA.size() > nameB.size() : nameA > nameB;
    });
    QHash<QString, int> stamps;
    for (const HistoryEntry &entry : std::as_const(history))
        ++stamps[entry.id];
    for (HistoryEntry &entry : history) {
        if (stamps.value(entry.id) > 1)
            entry.id = QFileInfo(entry.path).completeBaseName();
    }
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (i > 0)
            history[i].followed = ChangeBetween(history[i].snapshot, history[i - 1].snapshot);
        else if (heldNow)
            history[i].followed = ChangeBetween(history[i].snapshot, *heldNow);
    }
    return history;
}

const HistoryEntry *FindSnapshot(const QList<HistoryEntry> &history, const QString &id)
{
    for (const HistoryEntry &entry : history) {
        const QString name = QFileInfo(entry.path).fileName();
        if (entry.id == id || name == id || QFileInfo(entry.path).completeBaseName() == id)
            return &entry;
    }
    return nullptr;
}

QList<cards::CardRow> SnapshotRows(const ReaderSnapshot &snapshot)
{
    QList<cards::CardRow> rows;
    rows.reserve(snapshot.records.size());
    for (qsizetype i = 0; i < snapshot.records.size(); ++i) {
        cards::CardRow row;
        row[cards::ColumnOrdinal] = cards::OrdinalText(int(i));
        row[cards::ColumnCardNumber] = cards::CardNumberText(snapshot.records[i].CardNumber);
        row[cards::ColumnOutputs] = cards::UnpackOutputsCode(snapshot.records[i].PackedOutputs);
        rows << row;
    }
    return rows;
}

std::optional<cards::CardRecord> UnwritableRecord(const ReaderSnapshot &snapshot)
{
    const QList<cards::CardRow> rows = SnapshotRows(snapshot);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (cards::CardRecordOfRow(rows[i]) != snapshot.records[i])
            return snapshot.records[i];
    }
    return std::nullopt;
}

namespace {

// The surnames of the card file at path, while it holds the table with that
// fingerprint: a file edited since may name other cards, whose surnames
// then belong to another table.
std::optional<QHash<quint64, QString>> SurnamesOfFileHolding(const QString &path, const QString &fingerprint)
{
    const std::optional<cards::CardFileSurnames> file = cards::ReadCardFileSurnames(path);
    if (!file || cards::TableFingerprint(file->rows) != fingerprint)
        return std::nullopt;
    return file->surnames;
}

} // namespace

std::optional<QHash<quint64, QString>> FileSurnames(const QList<HistoryEntry> &history, int index)
{
    if (index < 0 || index + 1 >= history.size())
        return std::nullopt;
    return SurnamesOfFileHolding(history.at(index + 1).snapshot.writtenFrom, history.at(index).fingerprint);
}

std::optional<QHash<quint64, QString>> HeldSurnames(const QList<HistoryEntry> &history, const QString &heldFingerprint)
{
    if (history.isEmpty())
        return std::nullopt;
    return SurnamesOfFileHolding(history.first().snapshot.writtenFrom, heldFingerprint);
}

} // namespace snapshots

namespace jobs {

SnapshotWrittenBack WriteSnapshotBack(ReaderLink &link, LogSink &log, const snapshots::ReaderSnapshot &snapshot,
                                      const std::optional<SnapshotOrder> &order, bool dryRun,
                                      const std::function<bool()> &stopRequested)
{
    SnapshotWrittenBack back;
    const auto fail = [&](const QString &why) {
        back.failure = why;
        log.ColorLog(QCoreApplication::translate("ReaderHistory", "Снимок не возвращён: %1").arg(why), LogColour::Red);
        return back;
    };
    // Written, such a table would come back other than it was: said before
    // anything is sent or kept.
    if (const std::optional<cards::CardRecord> record = snapshots::UnwritableRecord(snapshot))
        return fail(QCoreApplication::translate("ReaderHistory",
                                                "у карты %1 в снимке выходы %2, а такие запись не передаёт")
                        .arg(cards::CardNumberText(record->CardNumber))
                        .arg(record->PackedOutputs));
    std::optional<snapshots::ReaderSnapshot> held;
    if (order && !dryRun) {
        const SnapshotTaken taken = SnapshotReader(link, log, *order);
        if (taken.failure) {
            back.snapshotFailure = taken.failure;
            return back;
        }
        held = taken.held;
    } else {
        const HeldRead read = ReadHeld(link);
        if (read.failure)
            return fail(*read.failure);
        held = read.held;
    }
    // What undo changes is the way back: from what the reader holds now to
    // the snapshot.
    back.change = snapshots::ChangeBetween(*held, snapshot);
    // No reader takes an empty table: a snapshot of one cannot come back.
    if (snapshot.records.isEmpty() && !back.change->sameRecords)
        return fail(QCoreApplication::translate("ReaderHistory", "в снимке нет карт, а пустую таблицу считыватель не примет"));
    if (dryRun)
        return back;

    // Settings first: the table write then meets the reader as it was.
    SettingsValues values;
    bool settingsOk = true;
    bool anySetting = false;
    if (snapshot.mode && snapshot.mode != held->mode) {
        values.mode = *snapshot.mode;
        settingsOk = WriteDeviceMode(link, values, log) == SettingStep::Ok && settingsOk;
        anySetting = true;
    }
    if (snapshot.address && snapshot.address != held->address) {
        values.address = *snapshot.address;
        settingsOk = WriteModbusAddr(link, values, log) == SettingStep::Ok && settingsOk;
        anySetting = true;
    }
    if (snapshot.speed && snapshot.speed != held->speed) {
        values.speed = QString::number(*snapshot.speed);
        settingsOk = WriteModbusSpeed(link, values, log) == SettingStep::Ok && settingsOk;
        anySetting = true;
    }
    if (anySetting) {
        settingsOk = SaveReaderConfig(link, log) == SettingStep::Ok && settingsOk;
        back.settingsWritten = settingsOk;
        if (!settingsOk)
            return fail(QCoreApplication::translate("ReaderHistory", "считыватель не подтвердил настройки; таблица не записана"));
    }

    if (!back.change->sameRecords) {
        TableWriteOptions options;
        options.verify = true;
        options.stopRequested = stopRequested;
        const TableWritten written = WriteTable(link, log, snapshots::SnapshotRows(snapshot), options);
        back.table = written;
        back.stopped = written.stopped;
        if (!written.done)
            return fail(QCoreApplication::translate("ReaderHistory", "таблица карт не записана или не сверена"));
        back.tableWritten = true;
    }
    back.done = true;
    return back;
}

} // namespace jobs
