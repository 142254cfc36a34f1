// A reader's history read from its snapshot files: the order, the IDs that
// name them, and what each following write changed.
#include "reader/readerhistory.h"

#include "cards/cardfingerprint.h"
#include "files/cardcsv.h"
#include "files/cardlistformat.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using snapshots::HistoryEntry;
using snapshots::ReaderSnapshot;

namespace {

const QDateTime Start(QDate(2027, 1, 1), QTime(10, 0), Qt::UTC);

ReaderSnapshot State(QList<cards::CardRecord> records, int speed, int minutes)
{
    ReaderSnapshot snapshot;
    snapshot.serial = "OV/7";
    snapshot.time = Start.addSecs(60 * minutes);
    snapshot.cause = QStringLiteral("cards write");
    snapshot.records = std::move(records);
    snapshot.mode = 1;
    snapshot.address = QStringLiteral("0a");
    snapshot.speed = speed;
    return snapshot;
}

} // namespace

class TestReaderHistory : public QObject
{
    Q_OBJECT

private slots:
    void newestFirstWithWhatFollowed()
    {
        QTemporaryDir folder;
        const ReaderSnapshot first = State({{1, 0}, {2, 1}, {3, 2}}, 9600, 0);
        const ReaderSnapshot second = State({{1, 0}, {2, 5}, {4, 2}}, 19200, 5);
        QVERIFY(!snapshots::SaveSnapshot(folder.path(), second, QStringLiteral("cards-write")).failure);
        QVERIFY(!snapshots::SaveSnapshot(folder.path(), first, QStringLiteral("cards-write")).failure);
        // Another reader's and what is no snapshot stay out.
        ReaderSnapshot other = first;
        other.serial = "OV8";
        QVERIFY(!snapshots::SaveSnapshot(folder.path(), other, QStringLiteral("settings")).failure);
        const QString readerFolder = QDir(folder.path()).filePath(snapshots::ReaderFolderName("OV/7"));
        QFile junk(QDir(readerFolder).filePath(QStringLiteral("20270101T120000.000Z-broken.json")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("{ not json");
        junk.close();

        const ReaderSnapshot now = State({{1, 0}, {2, 5}, {4, 2}, {9, 3}}, 19200, 9);
        const QList<HistoryEntry> history = snapshots::ReadHistory(folder.path(), "OV/7", now);
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].id, QStringLiteral("20270101T100500.000Z"));
        QCOMPARE(history[1].id, QStringLiteral("20270101T100000.000Z"));
        QCOMPARE(history[0].snapshot.records, second.records);
        QCOMPARE(history[1].fingerprint, cards::TableFingerprint(first.records));

        // The older one: the write after it added 4, removed 3, changed 2 and the speed.
        QVERIFY(history[1].followed);
        const snapshots::StateChange &older = *history[1].followed;
        QCOMPARE(older.cards.onlyInReader.size(), 1);
        QCOMPARE(older.cards.onlyInReader[0].number, cards::CardNumber(4));
        QCOMPARE(older.cards.onlyInGrid.size(), 1);
        QCOMPARE(older.cards.onlyInGrid[0].number, cards::CardNumber(3));
        QCOMPARE(older.cards.outputsDiffer.size(), 1);
        QCOMPARE(older.cards.outputsDiffer[0].number, cards::CardNumber(2));
        QCOMPARE(older.settings,
                 QList<snapshots::SettingChange>({{QStringLiteral("speed"), QStringLiteral("9600"), QStringLiteral("19200")}}));
        QCOMPARE(snapshots::ChangeText(older),
                 QStringLiteral("добавлено 1, удалено 1, с другими выходами 1; скорость 9600 → 19200"));
        // The newest against what the reader holds now; without it, nothing.
        QVERIFY(history[0].followed);
        QCOMPARE(history[0].followed->cards.onlyInReader.size(), 1);
        QVERIFY(history[0].followed->settings.isEmpty());
        QVERIFY(!snapshots::ReadHistory(folder.path(), "OV/7").first().followed);
        QVERIFY(snapshots::ReadHistory(folder.path(), "OV9").isEmpty());
    }

    void idsNameOneSnapshotEach()
    {
        QTemporaryDir folder;
        const ReaderSnapshot one = State({{1, 0}}, 9600, 0);
        ReaderSnapshot two = State({{2, 0}}, 9600, 0); // the same millisecond
        const QString firstPath = snapshots::SaveSnapshot(folder.path(), one, QStringLiteral("cards-write")).path;
        const QString secondPath = snapshots::SaveSnapshot(folder.path(), two, QStringLiteral("cards-write")).path;
        QVERIFY(firstPath != secondPath);
        const QList<HistoryEntry> history = snapshots::ReadHistory(folder.path(), "OV/7");
        QCOMPARE(history.size(), 2);
        // The later file (with its number) first; each ID is then its whole name.
        QCOMPARE(history[0].path, secondPath);
        QCOMPARE(history[0].id, QFileInfo(secondPath).completeBaseName());
        QCOMPARE(history[1].id, QFileInfo(firstPath).completeBaseName());
        QCOMPARE(snapshots::FindSnapshot(history, history[1].id)->path, firstPath);
        QCOMPARE(snapshots::FindSnapshot(history, QFileInfo(firstPath).fileName())->path, firstPath);
        QVERIFY(!snapshots::FindSnapshot(history, QStringLiteral("20270101T100000.000Z")));
        QVERIFY(!snapshots::FindSnapshot(history, QStringLiteral("yesterday")));
    }

    void rowsGiveTheRecordsBack()
    {
        // Every code of the grid's, the largest card number among them.
        ReaderSnapshot snapshot = State({{18446744073709551615ULL, 0}, {77, 1089}, {4294967296ULL, 1024}, {5, 1}}, 9600, 0);
        QList<cards::CardRecord> again;
        for (const cards::CardRow &row : snapshots::SnapshotRows(snapshot))
            again << cards::CardRecordOfRow(row);
        QCOMPARE(again, snapshot.records);
        QVERIFY(!snapshots::UnwritableRecord(snapshot));
        QVERIFY(snapshots::ChangeBetween(snapshot, snapshot).same());
        // The order is none a write keeps: the same records are the same table.
        ReaderSnapshot reordered = snapshot;
        std::swap(reordered.records[0], reordered.records[1]);
        QVERIFY(snapshots::ChangeBetween(snapshot, reordered).same());
        reordered.records[0].PackedOutputs = 1090;
        QVERIFY(!snapshots::ChangeBetween(snapshot, reordered).sameRecords);

        // Outputs words that are no code of the grid's (another program's)
        // would come back otherwise: named.
        snapshot.records << cards::CardRecord{42, 5266} << cards::CardRecord{43, 10000};
        QCOMPARE(snapshots::UnwritableRecord(snapshot), std::optional<cards::CardRecord>(cards::CardRecord{42, 5266}));
    }

    // «Открыть» names the cards of a snapshot after the file whose write put
    // them in the reader, the file the older snapshot recorded, as long as
    // that file still holds those very cards.
    void fileSurnamesComeFromTheWrittenFile_data()
    {
        QTest::addColumn<QString>("format");   // of the file: "list", "json", "csv"; "" for no file named
        QTest::addColumn<QString>("change");   // what happened to it since: "", "cards", "gone"
        QTest::addColumn<int>("index");        // of the snapshot opened
        QTest::addColumn<bool>("known");

        QTest::newRow("card list") << "list" << "" << 0 << true;
        QTest::newRow("JSON") << "json" << "" << 0 << true;
        QTest::newRow("CSV") << "csv" << "" << 0 << true;
        QTest::newRow("only the surnames edited since") << "list" << "surnames" << 0 << true;
        QTest::newRow("a card edited since") << "list" << "cards" << 0 << false;
        QTest::newRow("file gone") << "list" << "gone" << 0 << false;
        QTest::newRow("written from no file") << "" << "" << 0 << false;
        QTest::newRow("the oldest: no write before it known") << "list" << "" << 1 << false;
    }

    void fileSurnamesComeFromTheWrittenFile()
    {
        QFETCH(QString, format);
        QFETCH(QString, change);
        QFETCH(int, index);
        QFETCH(bool, known);

        QTemporaryDir folder;
        // The table the second snapshot holds was written from the file.
        ReaderSnapshot older = State({{5, 0}}, 9600, 0);
        const ReaderSnapshot newer = State({{77, 1}, {4294967296ULL, 1024}}, 9600, 5);
        QList<cards::CardRow> rows = snapshots::SnapshotRows(newer);
        rows[0][cards::ColumnSurname] = QStringLiteral("Иванов");
        rows[1][cards::ColumnSurname] = QStringLiteral("Петров");
        rows[1][cards::ColumnCardNumber] = QStringLiteral("04294967296"); // read as the same card
        const QString file = folder.filePath(QStringLiteral("cards.") + format);
        if (!format.isEmpty()) {
            older.writtenFrom = file;
            QList<cards::CardRow> inFile = rows;
            if (change == QLatin1String("surnames"))
                inFile[0][cards::ColumnSurname] = QStringLiteral("Иванова");
            if (change == QLatin1String("cards"))
                inFile[0][cards::ColumnOutputs] = QStringLiteral("0002");
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            if (format == QLatin1String("json")) {
                // As cards write takes it, with the surname reader-cli's own output leaves out.
                QJsonArray entries;
                for (const cards::CardRow &row : inFile)
                    entries.append(QJsonObject{{"number", row[cards::ColumnCardNumber]},
                                               {"outputs", row[cards::ColumnOutputs]},
                                               {"surname", row[cards::ColumnSurname]}});
                out.write(QJsonDocument(entries).toJson());
            } else {
                out.write(format == QLatin1String("csv") ? cards::FormatCardCsv(inFile) : cards::FormatCardList(inFile).bytes);
            }
            out.close();
            if (change == QLatin1String("gone"))
                QVERIFY(QFile::remove(file));
        }
        QVERIFY(!snapshots::SaveSnapshot(folder.filePath("s"), older, QStringLiteral("cards-write")).failure);
        QVERIFY(!snapshots::SaveSnapshot(folder.filePath("s"), newer, QStringLiteral("cards-write")).failure);
        const QList<HistoryEntry> history = snapshots::ReadHistory(folder.filePath("s"), "OV/7");
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[1].snapshot.writtenFrom, older.writtenFrom);

        const std::optional<QHash<quint64, QString>> surnames = snapshots::FileSurnames(history, index);
        QCOMPARE(bool(surnames), known);
        if (known) {
            QCOMPARE(surnames->value(77),
                     change == QLatin1String("surnames") ? QStringLiteral("Иванова") : QStringLiteral("Иванов"));
            QCOMPARE(surnames->value(4294967296ULL), QStringLiteral("Петров"));
        }
    }
};

QTEST_GUILESS_MAIN(TestReaderHistory)
#include "tst_readerhistory.moc"
