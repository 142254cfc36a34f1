// The snapshots kept of a reader before each write: their files, what a
// file holds, and which go when a new one is saved.
#include "reader/readersnapshot.h"

#include "cards/cardfingerprint.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using snapshots::ReaderSnapshot;

namespace {

// A fixed time makes names and ages repeatable: a snapshot taken at Now is always named
// 20270101T100000.000Z followed by its label.
const QDateTime Now(QDate(2027, 1, 1), QTime(10, 0), Qt::UTC);

ReaderSnapshot Sample()
{
    ReaderSnapshot snapshot;
    snapshot.serial = "OV000123";
    snapshot.time = Now;
    snapshot.cause = QStringLiteral("cards write");
    // Outputs 5266 and 10000 are no code the grid shows: the records keep them.
    snapshot.records = {{77, 0}, {4294967296ULL, 5266}, {18446744073709551615ULL, 10000}, {5, 1089}};
    snapshot.mode = 1;
    snapshot.address = QStringLiteral("0a");
    snapshot.speed = 57600;
    return snapshot;
}

// Names of count snapshots, the newest ageDays days before Now, one day apart
// going back.
QStringList Names(int count, int firstAgeDays)
{
    QStringList names;
    // The list runs from newest to oldest, so the names due for pruning are its tail: Names(101,
    // 40) covers ages of 40 to 140 days and its last entry is the oldest.
    for (int i = 0; i < count; ++i)
        names << snapshots::SnapshotFileName(Now.addDays(-(firstAgeDays + i)), QStringLiteral("cards-write"));
    return names;
}

// The content is a mere placeholder, as SnapshotsToPrune is given names and never sees what the
// files hold.
bool WriteFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
}

} // namespace

// The cases go from the bytes of one snapshot, through its name and the choice of what to prune,
// to SaveSnapshot working on real folders. Each builds its own data, so they share no state and
// can run alone.
class tst_ReaderSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void fileHoldsTableAndSettings();
    void refusedSettingIsUnknown();
    void namesCarryTheTime();
    void pruning_data();
    void pruning();
    void savePrunesOnlyAfterSaving();
    void failedSaveRemovesNothing();
};

void tst_ReaderSnapshot::fileHoldsTableAndSettings()
{
    const ReaderSnapshot snapshot = Sample();
    const QByteArray bytes = snapshots::FormatSnapshot(snapshot);
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(object["serial"].toString(), QStringLiteral("OV000123"));
    QCOMPARE(object["time"].toString(), QStringLiteral("2027-01-01T10:00:00.000Z"));
    QCOMPARE(object["cause"].toString(), QStringLiteral("cards write"));
    QCOMPARE(object["fingerprint"].toString(), cards::TableFingerprint(snapshot.records));
    // Each record takes 12 bytes, low byte first: 8 for the card number and 4 for the outputs.
    // Card 77 begins with 4d, outputs 5266 (hex 1492) become 92140000 and 10000 (hex 2710) become
    // 10270000.
    QCOMPARE(object["records"].toString(),
             QStringLiteral("4d0000000000000000000000" "000000000100000092140000"
                            "ffffffffffffffff10270000" "050000000000000041040000"));
    QCOMPARE(object["cards"].toArray().size(), 4);
    // Card numbers are JSON strings, since many JSON readers hold numbers as doubles and would
    // round those above 2^53, such as the largest one in Sample. For a JSON number toString would
    // give an empty string here.
    QCOMPARE(object["cards"].toArray()[1].toObject()["number"].toString(), QStringLiteral("4294967296"));
    QCOMPARE(object["settings"].toObject()["address"].toString(), QStringLiteral("0a"));

    const std::optional<ReaderSnapshot> parsed = snapshots::ParseSnapshot(bytes);
    QVERIFY(parsed);
    QCOMPARE(parsed->records, snapshot.records);
    QCOMPARE(parsed->mode, snapshot.mode);
    QCOMPARE(parsed->address, snapshot.address);
    QCOMPARE(parsed->speed, snapshot.speed);
    QCOMPARE(parsed->time, snapshot.time);
    QCOMPARE(parsed->serial, snapshot.serial);
    QVERIFY(!snapshots::ParseSnapshot("[]"));
    // The hex stands for two bytes, which is no whole record of 12.
    QVERIFY(!snapshots::ParseSnapshot(R"({"records": "0102", "settings": {}})"));
}

void tst_ReaderSnapshot::refusedSettingIsUnknown()
{
    ReaderSnapshot snapshot = Sample();
    snapshot.address.reset();
    const QByteArray bytes = snapshots::FormatSnapshot(snapshot);
    // A setting that was not read is written as null, which keeps it apart from one read as empty
    // text.
    QVERIFY(QJsonDocument::fromJson(bytes).object()["settings"].toObject()["address"].isNull());
    const std::optional<ReaderSnapshot> parsed = snapshots::ParseSnapshot(bytes);
    QVERIFY(parsed);
    QVERIFY(!parsed->address);
    // One unknown setting leaves the others as they were.
    QCOMPARE(parsed->mode, std::optional<int>(1));
}

void tst_ReaderSnapshot::namesCarryTheTime()
{
    // Much of Europe skips 02:30 local time on this date, so a detour through local time would
    // shift the hour. The single-digit second and the 42 milliseconds show the padding to 05 and
    // 042.
    const QDateTime time(QDate(2026, 3, 29), QTime(2, 30, 5, 42), Qt::UTC);
    // The label is lowered, the Cyrillic word is dropped, and the colon, spaces and exclamation
    // mark leave just one hyphen between the words and none at the ends.
    const QString name = snapshots::SnapshotFileName(time, QStringLiteral("Сохранить: Cards  write!"));
    QCOMPARE(name, QStringLiteral("20260329T023005.042Z-cards-write.json"));
    // Nothing of this label survives, so the name falls back to "write".
    QCOMPARE(snapshots::SnapshotFileName(time, QStringLiteral("Настройки")),
             QStringLiteral("20260329T023005.042Z-write.json"));
    QCOMPARE(snapshots::SnapshotFileTime(name), std::optional<QDateTime>(time));
    // The number added to a repeated name does not disturb reading the time.
    QCOMPARE(snapshots::SnapshotFileTime(QStringLiteral("20260329T023005.042Z-settings-2.json")),
             std::optional<QDateTime>(time));
    // Refused in turn: no time at all, no label after the time, a month 13, and another extension.
    for (const char *other : {"notes.json", "20260329T023005.042Z.json", "20261329T023005.042Z-x.json",
                              "20260329T023005.042Z-settings.txt"})
        QVERIFY2(!snapshots::SnapshotFileTime(QString::fromLatin1(other)), other);
    QCOMPARE(snapshots::ReaderFolderName("OV-12_3"), QStringLiteral("OV-12_3"));
    // The dots are encoded as well as the slash, so a serial number cannot lead out of the
    // snapshots folder.
    QCOMPARE(snapshots::ReaderFolderName("../x"), QStringLiteral("%2E%2E%2Fx"));
    // An empty serial number still needs a name, because an empty one would mean the parent folder
    // itself.
    QCOMPARE(snapshots::ReaderFolderName(""), QStringLiteral("%00"));
}

// Counts and ages: the newest 100 stay whatever their age, and so do all of
// the last 30 days however many.
void tst_ReaderSnapshot::pruning_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstAgeDays");
    QTest::addColumn<int>("pruned");

    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("100 old ones") << 100 << 40 << 0;
    QTest::newRow("101 old ones: the oldest goes") << 101 << 40 << 1;
    // Ages run from 31 to 180 days, so the age rule keeps none and the count alone decides: 150
    // less the newest 100 leaves 50.
    QTest::newRow("150 old ones") << 150 << 31 << 50;
    // Days 0 to 119: those of days 100 to 119 are outside both.
    QTest::newRow("120, a day apart from today") << 120 << 0 << 20;
    // Days 0 to 29 are all of the last 30 days and fewer than 100.
    QTest::newRow("30 of the last month") << 30 << 0 << 0;
}

void tst_ReaderSnapshot::pruning()
{
    QFETCH(int, count);
    QFETCH(int, firstAgeDays);
    QFETCH(int, pruned);

    QStringList names = Names(count, firstAgeDays);
    // These must neither be pruned nor be counted: with 100 old snapshots there are 102 names
    // here, and still none may go.
    names << QStringLiteral("notes.json") << QStringLiteral("README");
    const QStringList gone = snapshots::SnapshotsToPrune(names, Now);
    QCOMPARE(gone.size(), pruned);
    // The oldest go, never a file of another kind.
    QCOMPARE(gone, Names(count, firstAgeDays).mid(count - pruned));
}

// Many within the last 30 days all stay: 150 snapshots an hour apart.
void tst_ReaderSnapshot::savePrunesOnlyAfterSaving()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString readerFolder = folder.filePath(QStringLiteral("OV000123"));
    QVERIFY(QDir().mkpath(readerFolder));
    const QStringList old = Names(101, 40);
    for (const QString &name : old)
        QVERIFY(WriteFile(QDir(readerFolder).filePath(name)));
    QStringList recent;
    // One to 150 hours before Now, a little over six days, so all are inside the 30 days and
    // already more than 100 by themselves. That leaves the 101 old ones outside both rules.
    for (int i = 0; i < 150; ++i)
        recent << snapshots::SnapshotFileName(Now.addSecs(-3600 * (i + 1)), QStringLiteral("settings"));
    for (const QString &name : recent)
        QVERIFY(WriteFile(QDir(readerFolder).filePath(name)));

    const snapshots::SavedSnapshot saved = snapshots::SaveSnapshot(folder.path(), Sample(), QStringLiteral("cards-write"));
    QVERIFY2(!saved.failure, qPrintable(saved.failure.value_or(QString())));
    QCOMPARE(QFileInfo(saved.path).fileName(), QStringLiteral("20270101T100000.000Z-cards-write.json"));
    QFile file(saved.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), snapshots::FormatSnapshot(Sample()));
    // The new one and the 150 of the last day stay; every old one goes.
    const QStringList left = QDir(readerFolder).entryList(QDir::Files);
    // The 150 recent files and the one just saved.
    QCOMPARE(left.size(), 151);
    for (const QString &name : old)
        QVERIFY(!left.contains(name));
    // What went is told, path by path, for whatever keeps the folder's history.
    QStringList removed;
    for (const QString &path : saved.removed)
        removed << QFileInfo(path).fileName();
    // Both lists are sorted because the order of removal is not part of what is checked.
    removed.sort();
    QStringList oldSorted = old;
    oldSorted.sort();
    QCOMPARE(removed, oldSorted);
    // The removed paths are full ones, in the same folder as the new file. The comparison above
    // has already shown that the list is not empty.
    QVERIFY(QFileInfo(saved.removed.first()).absolutePath() == QFileInfo(saved.path).absolutePath());

    // A second within the same millisecond gets a name of its own.
    const snapshots::SavedSnapshot again = snapshots::SaveSnapshot(folder.path(), Sample(), QStringLiteral("cards-write"));
    QVERIFY(!again.failure);
    // Numbering starts at 2, and the first file keeps its name and is not overwritten.
    QCOMPARE(QFileInfo(again.path).fileName(), QStringLiteral("20270101T100000.000Z-cards-write-2.json"));
}

void tst_ReaderSnapshot::failedSaveRemovesNothing()
{
    // A file where the reader's folder would be.
    QTemporaryDir blocked;
    QVERIFY(WriteFile(blocked.filePath(QStringLiteral("OV000123"))));
    const snapshots::SavedSnapshot refused = snapshots::SaveSnapshot(blocked.path(), Sample(), QStringLiteral("x"));
    QVERIFY(refused.failure);
    // The failure text must name the folder, so that a user can tell what stands in the way.
    QVERIFY2(refused.failure->contains(QStringLiteral("OV000123")), qPrintable(*refused.failure));

    // A reader's folder that takes no new file keeps every old one.
#ifdef Q_OS_WIN
    QSKIP("a folder's permission bits are POSIX");
#else
    // Root is not bound by permission bits, so the save below would succeed.
    if (geteuid() == 0)
        QSKIP("root writes into a read-only folder");
#endif
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString readerFolder = folder.filePath(QStringLiteral("OV000123"));
    QVERIFY(QDir().mkpath(readerFolder));
    // Twenty more than the newest 100, all past 30 days, so a save that succeeds would have files
    // to prune.
    const QStringList old = Names(120, 40);
    for (const QString &name : old)
        QVERIFY(WriteFile(QDir(readerFolder).filePath(name)));
    // Without write permission the folder takes no new file, yet its names can still be listed.
    QVERIFY(QFile::setPermissions(readerFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const snapshots::SavedSnapshot saved = snapshots::SaveSnapshot(folder.path(), Sample(), QStringLiteral("cards-write"));
    // Given back before the checks, as a failing one returns at once and QTemporaryDir could then
    // not delete the folder's files.
    QFile::setPermissions(readerFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(saved.failure);
    QVERIFY(saved.path.isEmpty());
    // Names gives the newest first, while entryList sorts by name, which for these time stamps
    // means oldest first; hence the reversal.
    QCOMPARE(QDir(readerFolder).entryList(QDir::Files), QStringList(old.crbegin(), old.crend()));
}

QTEST_GUILESS_MAIN(tst_ReaderSnapshot)
#include "tst_readersnapshot.moc"
