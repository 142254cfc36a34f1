// The card table's fingerprint: one value for one table, whatever holds it
// (a reader, in its own order, or a card file of any format), and another
// for a table that differs in any record.
#include "cards/cardfingerprint.h"
#include "cards/cardtext.h"
#include "cards/outputscode.h"
#include "files/cardcsv.h"
#include "files/cardjson.h"
#include "files/cardlistformat.h"
#include "files/cardxlsx.h"

#include <QTest>

#include <algorithm>

using cards::CardRecord;
using cards::CardRow;
using cards::TableFingerprint;

namespace {

const QList<CardRecord> Table{
    {77, 0}, {100200300, 9}, {4294967296ULL, 1170}, {1234567890123ULL, 1089}, {18446744073709551615ULL, 1},
};

QList<CardRow> RowsOf(const QList<CardRecord> &records)
{
    QList<CardRow> rows;
    for (qsizetype i = 0; i < records.size(); ++i)
        rows.append({cards::OrdinalText(int(i)), QStringLiteral("Фамилия %1").arg(i),
                     cards::UnpackOutputsCode(records[i].PackedOutputs), cards::CardNumberText(records[i].CardNumber)});
    return rows;
}

} // namespace

class tst_CardFingerprint : public QObject
{
    Q_OBJECT

private slots:
    void encodingIsTheReadersRecords();
    void sameAcrossFormats();
    void independentOfOrder();
    void changesWithAnyRecord_data();
    void changesWithAnyRecord();
};

// The SHA-256 of the 12 bytes the reader gets for the card 1234567890123
// with the outputs 2101 (cb 04 fb 71 1f 01 00 00 41 04 00 00), worked out
// apart from the code; and that of no bytes for the empty table.
void tst_CardFingerprint::encodingIsTheReadersRecords()
{
    QCOMPARE(TableFingerprint(QList<CardRecord>{{1234567890123ULL, 1089}}), QStringLiteral("a99f5360"));
    QCOMPARE(TableFingerprint(QList<CardRecord>{}), QStringLiteral("e3b0c442"));
    QCOMPARE(TableFingerprint(QList<CardRow>{{"  1", "Иванов", "2101", "1234567890123"}}), QStringLiteral("a99f5360"));
}

// Each format written and read back by our own readers, surnames and all,
// gives the table's fingerprint, as does the reader's list of records.
void tst_CardFingerprint::sameAcrossFormats()
{
    const QList<CardRow> rows = RowsOf(Table);
    const QString expected = TableFingerprint(Table);
    QCOMPARE(TableFingerprint(rows), expected);

    const cards::ParsedCardList list = cards::ParseCardList(cards::FormatCardList(rows).bytes);
    QCOMPARE(TableFingerprint(list.rows), expected);

    const cards::ParsedCardCsv csv = cards::ParseCardCsv(cards::FormatCardCsv(rows));
    QVERIFY(csv.ok);
    QCOMPARE(TableFingerprint(csv.rows), expected);

    const std::optional<cards::ParsedCardJson> json = cards::ParseCardJson(cards::FormatCardJson(rows));
    QVERIFY(json);
    QCOMPARE(TableFingerprint(json->rows), expected);

    QString reason;
    const std::optional<QByteArray> workbook = cards::FormatCardXlsx(rows, &reason);
    QVERIFY2(workbook, qPrintable(reason));
    const cards::ParsedCardCsv sheet = cards::ParseCardXlsx(*workbook);
    QVERIFY(sheet.ok);
    QCOMPARE(TableFingerprint(sheet.rows), expected);

    // Surnames never reach the reader.
    QList<CardRow> renamed = rows;
    for (CardRow &row : renamed)
        row[cards::ColumnSurname] = QStringLiteral("Другая");
    QCOMPARE(TableFingerprint(renamed), expected);
}

// Two readers holding one table in other orders (and repeated numbers in
// either order) show one fingerprint.
void tst_CardFingerprint::independentOfOrder()
{
    QList<CardRecord> records = Table;
    records.append({77, 2});
    const QString expected = TableFingerprint(records);
    std::sort(records.begin(), records.end(), [](const CardRecord &a, const CardRecord &b) {
        return a.CardNumber != b.CardNumber ? a.CardNumber < b.CardNumber : a.PackedOutputs < b.PackedOutputs;
    });
    int permutations = 0;
    do {
        QCOMPARE(TableFingerprint(records), expected);
    } while (std::next_permutation(records.begin(), records.end(),
                                   [](const CardRecord &a, const CardRecord &b) {
                                       return a.CardNumber != b.CardNumber ? a.CardNumber < b.CardNumber
                                                                           : a.PackedOutputs < b.PackedOutputs;
                                   })
             && ++permutations < 720);
    std::reverse(records.begin(), records.end());
    QCOMPARE(TableFingerprint(records), expected);
}

void tst_CardFingerprint::changesWithAnyRecord_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<quint64>("number");
    QTest::addColumn<quint32>("outputs");

    QTest::newRow("first number + 1") << 0 << quint64(78) << quint32(0);
    QTest::newRow("number's high bit") << 3 << quint64(1234567890123ULL | (1ULL << 63)) << quint32(1089);
    QTest::newRow("largest number - 1") << 4 << quint64(18446744073709551614ULL) << quint32(1);
    QTest::newRow("output 1 nothing to pulse") << 0 << quint64(77) << quint32(1);
    QTest::newRow("output 4 hold to pulse") << 2 << quint64(4294967296ULL) << quint32(1170 - 512);
    QTest::newRow("bit 12 of the outputs") << 3 << quint64(1234567890123ULL) << quint32(1089 | (1u << 12));
    QTest::newRow("number moved to another's") << 1 << quint64(77) << quint32(9);
}

void tst_CardFingerprint::changesWithAnyRecord()
{
    QFETCH(int, record);
    QFETCH(quint64, number);
    QFETCH(quint32, outputs);

    QList<CardRecord> changed = Table;
    changed[record] = {number, outputs};
    QVERIFY(changed != Table);
    QVERIFY(TableFingerprint(changed) != TableFingerprint(Table));
    // One record more or less is another table too.
    QList<CardRecord> shorter = Table;
    shorter.removeAt(record);
    QVERIFY(TableFingerprint(shorter) != TableFingerprint(Table));
}

QTEST_GUILESS_MAIN(tst_CardFingerprint)
#include "tst_cardfingerprint.moc"
