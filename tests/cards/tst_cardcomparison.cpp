/*
 * Checks the two ways a card table is set against what a reader holds, and the text made from each
 * result. CompareCardTables pairs grid rows with reader records by card number, whatever their
 * order; VerifyCardTable pairs sent and stored records by position. The results then go to
 * CardTableComparisonSummary or, through a RecordingLog, to LogCardTableVerification, and whole
 * lists and exact lines are compared. Each _data slot fills the rows with which Qt Test runs the
 * slot of the same name.
 */
#include "cards/cardcomparison.h"
#include "cards/cardverification.h"
#include "recordinglog.h"

#include <QTest>

using namespace cards;

using Records = QList<CardRecord>;
using Differences = QList<CardDifference>;
using Mismatches = QList<CardRecordMismatch>;
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Differences)
Q_DECLARE_METATYPE(Mismatches)

namespace {

using Kind = CardDifference::Kind;

// Grid entries from "surname|outputs|number" texts.
QList<CardRow> Grid(const QStringList &entries)
{
    QList<CardRow> rows;
    for (int i = 0; i < entries.size(); ++i) {
        const QStringList parts = entries[i].split(u'|');
        rows.append(CardRow{OrdinalText(i), parts.value(0), parts.value(1), parts.value(2)});
    }
    return rows;
}

quint32 Packed(const char16_t *code)
{
    return PackOutputsCode(QStringView(code));
}

} // namespace

class tst_CardComparison : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void summary();
    void verify_data();
    void verify();
    void verifyLog_data();
    void verifyLog();
    void verifyNamesCardsWithoutRow();
};

void tst_CardComparison::compare_data()
{
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<Records>("reader");
    QTest::addColumn<Differences>("onlyInGrid");
    QTest::addColumn<Differences>("onlyInReader");
    QTest::addColumn<Differences>("outputsDiffer");
    QTest::addColumn<int>("matching");

    // Numbers and codes are compared as values, not as text: 0042 is card 42, $10 is hexadecimal
    // 16, and the code 12 is filled up to 0012. The grid has the order 42, 7, 16 and the reader 7,
    // 16, 42, yet all three match.
    QTest::newRow("same, in another order, numbers and codes as the reader sees them")
        << QStringList{"Б|12|0042", "А|2101|7", "В|0000|$10"}
        << Records{{7, Packed(u"2101")}, {16, 0}, {42, Packed(u"0012")}}
        << Differences() << Differences() << Differences() << 3;
    // Each expected difference ends with the grid index and the reader index, with -1 on the side
    // that lacks the card. The lists follow the card number and not the input: 300 at grid index 1
    // comes before 500 at index 0, and 800 at reader index 3 before 900 at index 1.
    QTest::newRow("each kind of difference, each list ascending")
        << QStringList{"Только|0001|500", "Тоже|0001|300", "Разные|2000|200", "Общий|0001|100"}
        << Records{{100, Packed(u"0001")}, {900, Packed(u"0002")}, {200, Packed(u"0200")}, {800, 0}}
        << Differences{{Kind::OnlyInGrid, 300, "0001", "", "Тоже", 1, -1},
                       {Kind::OnlyInGrid, 500, "0001", "", "Только", 0, -1}}
        << Differences{{Kind::OnlyInReader, 800, "", "0000", "", -1, 3},
                       {Kind::OnlyInReader, 900, "", "0002", "", -1, 1}}
        << Differences{{Kind::OutputsDiffer, 200, "2000", "0200", "Разные", 2, 2}}
        << 1;
    QTest::newRow("an unreadable number is the card 0 the reader would get")
        << QStringList{"Буквы|0001|abc"} << Records{{0, Packed(u"0001")}} << Differences() << Differences()
        << Differences() << 1;
    // Equal outputs are paired before the rest: Второй takes reader record 0, both 0002. Первый
    // then gets the remaining record 1 and differs, 0001 against 0010, which leaves Третий with no
    // partner. Pairing in plain list order would give two differing pairs and no match.
    QTest::newRow("duplicates match occurrence by occurrence, equal outputs first")
        << QStringList{"Первый|0001|5", "Второй|0002|5", "Третий|0002|5"}
        << Records{{5, Packed(u"0002")}, {5, Packed(u"0010")}}
        << Differences{{Kind::OnlyInGrid, 5, "0002", "", "Третий", 2, -1}} << Differences()
        << Differences{{Kind::OutputsDiffer, 5, "0001", "0010", "Первый", 0, 1}} << 1;
    QTest::newRow("empty grid against a reader") << QStringList() << Records{{1, 0}} << Differences()
                                                 << Differences{{Kind::OnlyInReader, 1, "", "0000", "", -1, 0}}
                                                 << Differences() << 0;
}

void tst_CardComparison::compare()
{
    QFETCH(QStringList, grid);
    QFETCH(Records, reader);
    QFETCH(Differences, onlyInGrid);
    QFETCH(Differences, onlyInReader);
    QFETCH(Differences, outputsDiffer);
    QFETCH(int, matching);

    const CardTableComparison comparison = CompareCardTables(Grid(grid), reader);

    QCOMPARE(comparison.onlyInGrid, onlyInGrid);
    QCOMPARE(comparison.onlyInReader, onlyInReader);
    QCOMPARE(comparison.outputsDiffer, outputsDiffer);
    QCOMPARE(comparison.matching, matching);
    QCOMPARE(comparison.same(), onlyInGrid.isEmpty() && onlyInReader.isEmpty() && outputsDiffer.isEmpty());
}

void tst_CardComparison::summary()
{
    const CardTableComparison same = CompareCardTables(Grid({"|0001|1", "|0001|2"}), {{2, 1}, {1, 1}});
    QCOMPARE(CardTableComparisonSummary(same), QStringLiteral("Сравнение со считывателем: таблицы совпадают (карт - 2)"));

    // Card 1 matches, card 2 has code 0002 against the reader's packed 1, card 3 is only in the
    // grid and card 4 only in the reader, so each of the four counts is 1.
    const CardTableComparison differ = CompareCardTables(Grid({"|0001|1", "|0002|2", "|0001|3"}), {{1, 1}, {2, 1}, {4, 0}});
    QCOMPARE(CardTableComparisonSummary(differ),
             QStringLiteral("Сравнение со считывателем: только в таблице - 1, только в считывателе - 1, "
                            "выходы различаются - 1, совпадают - 1"));
}

void tst_CardComparison::verify_data()
{
    QTest::addColumn<Records>("sent");
    QTest::addColumn<Records>("stored");
    QTest::addColumn<Mismatches>("mismatches");

    const Records three{{1, 1}, {2, 2}, {3, 8}};
    QTest::newRow("the same") << three << three << Mismatches();
    QTest::newRow("empty both") << Records() << Records() << Mismatches();
    QTest::newRow("one number changed")
        << three << Records{{1, 1}, {6, 2}, {3, 8}} << Mismatches{{1, CardRecord{2, 2}, CardRecord{6, 2}}};
    // The packed outputs are compared as whole 32-bit values: bit 20 alone makes 2 into 1048578,
    // which has to count as a mismatch at position 1.
    QTest::newRow("outputs changed, even in bits nobody shows")
        << three << Records{{1, 1}, {2, 2 | (1u << 20)}, {3, 8}}
        << Mismatches{{1, CardRecord{2, 2}, CardRecord{2, 2 | (1u << 20)}}};
    // std::nullopt stands for the side whose list has ended, so each position past the shorter
    // list gives one mismatch: 1 and 2 here.
    QTest::newRow("reader holds fewer")
        << three << Records{{1, 1}} << Mismatches{{1, CardRecord{2, 2}, std::nullopt}, {2, CardRecord{3, 8}, std::nullopt}};
    QTest::newRow("reader holds more")
        << three << Records{{1, 1}, {2, 2}, {3, 8}, {4, 0}} << Mismatches{{3, std::nullopt, CardRecord{4, 0}}};
    QTest::newRow("same cards, another order")
        << three << Records{{2, 2}, {1, 1}, {3, 8}}
        << Mismatches{{0, CardRecord{1, 1}, CardRecord{2, 2}}, {1, CardRecord{2, 2}, CardRecord{1, 1}}};
}

void tst_CardComparison::verify()
{
    QFETCH(Records, sent);
    QFETCH(Records, stored);
    QFETCH(Mismatches, mismatches);

    const CardTableVerification verification = VerifyCardTable(sent, stored);

    QCOMPARE(verification.mismatches, mismatches);
    QCOMPARE(verification.matches(), mismatches.isEmpty());
    QCOMPARE(verification.sentCount, int(sent.size()));
    QCOMPARE(verification.storedCount, int(stored.size()));
}

void tst_CardComparison::verifyLog_data()
{
    QTest::addColumn<Records>("stored");
    QTest::addColumn<QList<RecordingLog::Line>>("log");

    // This list has to equal the one built again in verifyLog(): cards 100 to 109, each with
    // outputs 1. The rows below derive their stored tables from it.
    Records sent;
    for (int i = 0; i < 10; ++i)
        sent.append({quint64(100 + i), 1});
    QTest::newRow("match") << sent
                           << QList<RecordingLog::Line>{{"Проверено: таблица считывателя совпадает (10 карт)", LogColour::Black}};

    // Position 4 is card 104. verifyLog() lists the grid from 109 down, so that card is in row 109
    // - 104 + 1 = 6, the row the message names. Both tables have ten cards, so no line with the
    // two counts is expected.
    Records oneChanged = sent;
    oneChanged[4].CardNumber = 999;
    QTest::newRow("one record")
        << oneChanged
        << QList<RecordingLog::Line>{
               {"Проверка не пройдена: таблица считывателя отличается от записанной, различий - 1", LogColour::Red},
               {"Карта 104 (строка 6): записано карта 104, выходы 0001; в считывателе карта 999, выходы 0001",
                LogColour::Red}};

    QList<RecordingLog::Line> lines{
        {"Проверка не пройдена: таблица считывателя отличается от записанной, различий - 8", LogColour::Red},
        {"Записано карт - 10, в считывателе - 2", LogColour::Red}};
    // Stored cards 100 and 101 match, so the differences start at position 2; card 102 is in row
    // 10 - 2 = 8. The first arg() fills both places of %1.
    for (int i = 2; i < 2 + ShownMismatches; ++i) {
        lines.append({QStringLiteral("Карта %1 (строка %2): записано карта %1, выходы 0001; в считывателе нет записи")
                          .arg(100 + i)
                          .arg(10 - i),
                      LogColour::Red});
    }
    // The 3 is the 8 differences less the ShownMismatches lines above, so it holds only while that
    // constant is 5.
    lines.append({"... и ещё различий - 3", LogColour::Red});
    QTest::newRow("short table: the first differences and the count") << sent.mid(0, 2) << lines;
}

void tst_CardComparison::verifyLog()
{
    QFETCH(Records, stored);
    QFETCH(QList<RecordingLog::Line>, log);

    Records sent;
    for (int i = 0; i < 10; ++i)
        sent.append({quint64(100 + i), 1});
    // The grid holds the cards in the other order: row 1 holds card 109.
    QList<CardRow> entries;
    for (int i = 9; i >= 0; --i)
        entries.append({OrdinalText(9 - i), QString(), QStringLiteral("0001"), QString::number(100 + i)});
    RecordingLog recorded;

    LogCardTableVerification(VerifyCardTable(sent, stored), recorded, entries);

    QCOMPARE(recorded.entries(), log);
}

void tst_CardComparison::verifyNamesCardsWithoutRow()
{
    // A card the reader holds that was not sent, with no grid to look in;
    // and a match that holds cards sent as 0.
    const Records sent{{0, 1}, {5, 1}};
    RecordingLog recorded;

    // Card 7 is named from the stored record, as there is no sent one, and without grid rows the
    // message has no row in brackets.
    LogCardTableVerification(VerifyCardTable(sent, {{0, 1}, {5, 1}, {7, 2}}), recorded);
    // The tables match, yet the line is expected in red because one of the two cards has number 0.
    LogCardTableVerification(VerifyCardTable(sent, sent), recorded);

    QCOMPARE(recorded.entries(),
             (QList<RecordingLog::Line>{
                 {"Проверка не пройдена: таблица считывателя отличается от записанной, различий - 1", LogColour::Red},
                 {"Записано карт - 2, в считывателе - 3", LogColour::Red},
                 {"Карта 7: записано нет записи; в считывателе карта 7, выходы 0002", LogColour::Red},
                 {"Проверено: таблица считывателя совпадает (2 карты, из них с номером 0: 1)", LogColour::Red}}));
}

QTEST_GUILESS_MAIN(tst_CardComparison)
#include "tst_cardcomparison.moc"
