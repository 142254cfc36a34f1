/*
 * Table-driven tests that turn lists of card number texts into rows and compare both the
 * structured findings of CheckCardTable and the lines logged for them. One test passes rows
 * straight to the check and hands its findings to LogCardTableFindings; the other loads the same
 * kind of rows into a CardTableModel and runs CheckCardTableCommand, which also logs a closing
 * summary. Findings hold zero-based row indexes while the log shows rows counted from 1, so row 0
 * in an expected finding is «Строка 1» in the expected text.
 */
#include "cards/cardtablecheck.h"
#include "recordinglog.h"

#include <QTest>

using namespace cards;

using Findings = QList<CardTableFinding>;
// The test data columns carry their values through Qt's meta-type system, so the list type is
// declared to it here.
Q_DECLARE_METATYPE(Findings)

namespace {

using Kind = CardTableFinding::Kind;

// Only the number text varies between rows. Surname, ordinal and output code are filled with
// harmless values, so a difference in the findings comes from the numbers alone.
QList<CardRow> EntriesWithNumbers(const QStringList &numbers)
{
    QList<CardRow> entries;
    for (int i = 0; i < numbers.size(); ++i)
        entries.append(CardRow{OrdinalText(i), QStringLiteral("Фамилия %1").arg(i), NoActionsCode(), numbers[i]});
    return entries;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once for each row
// added there. Renaming one of a pair breaks that link.
class tst_CardTableCheck : public QObject
{
    Q_OBJECT

private slots:
    void findings_data();
    void findings();
    void commandLog_data();
    void commandLog();
};

void tst_CardTableCheck::findings_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<Findings>("expected");
    QTest::addColumn<QStringList>("lines");

    // The third number is 2^64 - 1, the largest an unsigned 64-bit value can hold. It is accepted
    // without a finding.
    QTest::newRow("clean") << QStringList{"1", "2", "18446744073709551615"} << Findings() << QStringList();
    QTest::newRow("no entries") << QStringList() << Findings() << QStringList();
    // Numbers are compared by value, not by text: 42, 0042 and $2A (2 * 16 + 10) are all 42. Row 3
    // also gets a NotPlain finding of its own, placed second because the duplicate starts at row
    // 0.
    QTest::newRow("duplicate as the reader sees it: 0042, 42, $2A and three times")
        << QStringList{"42", "7", "0042", "$2A", "8"}
        << Findings{{Kind::Duplicate, {0, 2, 3}, 42, QString()}, {Kind::NotPlain, {3}, 42, "$2A"}}
        << QStringList{"Номер карты 42 повторяется в строках 1, 3, 4",
                       "Строка 4: номер карты «$2A» считыватель получит как 42"};
    // A minus sign wraps around in 64 bits, so -1 becomes 2^64 - 1 and equals the second row. Both
    // findings start at row 0, and here NotPlain comes before Duplicate.
    QTest::newRow("-1 and the largest number are one card")
        << QStringList{"-1", "18446744073709551615"}
        << Findings{{Kind::NotPlain, {0}, 18446744073709551615ull, "-1"},
                    {Kind::Duplicate, {0, 1}, 18446744073709551615ull, QString()}}
        << QStringList{"Строка 1: номер карты «-1» считыватель получит как 18446744073709551615",
                       "Номер карты 18446744073709551615 повторяется в строках 1, 2"};
    // The sign or prefix is what gets reported: -5000 wraps to 2^64 - 5000, and x1F is 1 * 16 + 15
    // = 31. Leading zeros in 0042 and blanks around 77 change nothing a person would misread, so
    // the last two rows yield no finding.
    QTest::newRow("numbers a person hardly meant: a sign or a hexadecimal prefix")
        << QStringList{"-5000", "0xFF", "$100", "x1F", "+5", "0042", " 77 "}
        << Findings{{Kind::NotPlain, {0}, 18446744073709546616ull, "-5000"},
                    {Kind::NotPlain, {1}, 255, "0xFF"},
                    {Kind::NotPlain, {2}, 256, "$100"},
                    {Kind::NotPlain, {3}, 31, "x1F"},
                    {Kind::NotPlain, {4}, 5, "+5"}}
        << QStringList{"Строка 1: номер карты «-5000» считыватель получит как 18446744073709546616",
                       "Строка 2: номер карты «0xFF» считыватель получит как 255",
                       "Строка 3: номер карты «$100» считыватель получит как 256",
                       "Строка 4: номер карты «x1F» считыватель получит как 31",
                       "Строка 5: номер карты «+5» считыватель получит как 5"};
    // Blanks and tabs at either end are dropped before comparison, so these rows produce
    // duplicates but no NotPlain finding.
    QTest::newRow("blanks around a number are no part of it")
        << QStringList{" 42", "42 ", "\t7\t", "7"}
        << Findings{{Kind::Duplicate, {0, 1}, 42, QString()}, {Kind::Duplicate, {2, 3}, 7, QString()}}
        << QStringList{"Номер карты 42 повторяется в строках 1, 2", "Номер карты 7 повторяется в строках 3, 4"};
    // A zero is reported as Zero however it is spelled. -0 and $0 get no additional NotPlain
    // finding, and the three zeros are not duplicates of each other.
    QTest::newRow("zero in its spellings")
        << QStringList{"0", "5", "-0", "$0"}
        << Findings{{Kind::Zero, {0}, 0, "0"}, {Kind::Zero, {2}, 0, "-0"}, {Kind::Zero, {3}, 0, "$0"}}
        << QStringList{"Строка 1: номер карты 0", "Строка 3: номер карты 0", "Строка 4: номер карты 0"};
    // 18446744073709551616 is 2^64, one more than fits, and is rejected instead of wrapping to 0.
    // An unreadable text carries the number 0 in its finding but is not reported as Zero.
    QTest::newRow("unreadable: empty, letters, a blank inside, beyond 64 bits")
        << QStringList{"", "abc", "4 2", "18446744073709551616"}
        << Findings{{Kind::Unreadable, {0}, 0, ""},
                    {Kind::Unreadable, {1}, 0, "abc"},
                    {Kind::Unreadable, {2}, 0, "4 2"},
                    {Kind::Unreadable, {3}, 0, "18446744073709551616"}}
        << QStringList{"Строка 1: нет номера карты", "Строка 2: номер карты «abc» не читается как число",
                       "Строка 3: номер карты «4 2» не читается как число",
                       "Строка 4: номер карты «18446744073709551616» не читается как число"};
    // A duplicate takes its place by its first row: the pair of nines starts at row 1 and so
    // precedes the zero in row 2, although its second member is in row 4.
    QTest::newRow("in row order of the first row; unreadable and zero are no duplicates")
        << QStringList{"abc", "9", "0", "5", "9", "5", "abc", "0"}
        << Findings{{Kind::Unreadable, {0}, 0, "abc"},
                    {Kind::Duplicate, {1, 4}, 9, QString()},
                    {Kind::Zero, {2}, 0, "0"},
                    {Kind::Duplicate, {3, 5}, 5, QString()},
                    {Kind::Unreadable, {6}, 0, "abc"},
                    {Kind::Zero, {7}, 0, "0"}}
        << QStringList{"Строка 1: номер карты «abc» не читается как число",
                       "Номер карты 9 повторяется в строках 2, 5",
                       "Строка 3: номер карты 0",
                       "Номер карты 5 повторяется в строках 4, 6",
                       "Строка 7: номер карты «abc» не читается как число",
                       "Строка 8: номер карты 0"};
}

void tst_CardTableCheck::findings()
{
    QFETCH(QStringList, numbers);
    QFETCH(Findings, expected);
    QFETCH(QStringList, lines);

    const Findings found = CheckCardTable(EntriesWithNumbers(numbers));

    // The findings are compared before they are logged, so a failure here points at the check and
    // a later one at the wording.
    QCOMPARE(found, expected);
    RecordingLog log;
    LogCardTableFindings(found, log);
    QCOMPARE(log.lines, lines);
    // Black is the colour of the summary for a clean table, so no line about a finding may use it.
    QVERIFY(!log.colours.contains(LogColour::Black));
}

void tst_CardTableCheck::commandLog_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QList<RecordingLog::Line>>("log");

    // The summary of a clean table gives the number of cards, here 2 although the model also has
    // an entry row.
    QTest::newRow("clean") << QStringList{"1", "2"}
                           << QList<RecordingLog::Line>{{"Проверка таблицы: замечаний нет (карт - 2)", LogColour::Black}};
    // The summary counts findings, not rows: one duplicate over two rows plus one zero makes 2.
    QTest::newRow("findings")
        << QStringList{"1", "1", "0"}
        << QList<RecordingLog::Line>{{"Номер карты 1 повторяется в строках 1, 2", LogColour::Red},
                                     {"Строка 3: номер карты 0", LogColour::Red},
                                     {"Проверка таблицы: замечаний - 2", LogColour::Red}};
}

void tst_CardTableCheck::commandLog()
{
    QFETCH(QStringList, numbers);
    QFETCH(QList<RecordingLog::Line>, log);

    CardTableModel table;
    table.LoadRows(EntriesWithNumbers(numbers));
    // The entry row is not part of the table, whatever it holds.
    table.setCell(table.entryRow(), ColumnCardNumber, QStringLiteral("1"));
    RecordingLog recorded;

    CheckCardTableCommand(table, recorded);

    QCOMPARE(recorded.entries(), log);
}

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CardTableCheck)
#include "tst_cardtablecheck.moc"
