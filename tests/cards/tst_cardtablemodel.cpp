/*
 * Checks CardTableModel's cell access, Enter handling, outputs editing, deletion, search, card
 * images and record of unsaved changes. Each test starts from a fresh one-row table with a model
 * tester attached, usually fills it through addEntries, acts on it and compares cell text, row
 * counts and signals. The tests count on the last row being the entry row, where a new card is
 * typed: rowCount is one more than entryCount unless a grid was sized by hand. Card numbers and
 * outputs are held as text, so several tests look at how that text turns into numbers and back.
 */
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using namespace cards;

using BoxIndexes = std::array<int, OutputCount>;
// The alias keeps the comma of std::array's arguments out of the macro, which would otherwise take
// it as a second parameter. The macro must stand at global scope; the type then passes through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(BoxIndexes)

namespace {

// A table of the given entries: surname "S<i>", outputs "0000", card number 100 + i.
void addEntries(CardTableModel &table, int entries)
{
    // Rows count from 0 but ordinals from 1, so row 0 gets "  1", "S0" and "100". With no entries
    // the list is empty and LoadRows leaves the lone entry row.
    QList<CardRow> rows;
    for (int i = 0; i < entries; ++i)
        rows.append(CardRow{OrdinalText(i), QStringLiteral("S%1").arg(i), NoActionsCode(),
                            QString::number(100 + i)});
    table.LoadRows(rows);
}

// Texts of one column from top to bottom, the entry row included, so an expected list has one item
// more than there are entries.
QStringList column(const CardTableModel &table, int col)
{
    QStringList texts;
    for (int r = 0; r < table.rowCount(); ++r)
        texts.append(table.cell(r, col));
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests, calling init and cleanup around each test and each of
// its data rows. A slot ending in _data supplies the rows for the slot of the same name and is not
// run as a test itself.
class tst_CardTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsAsOneEmptyEntryRow();
    void cellsThroughTheItemInterface();
    void rowCountGrowsEmptyAndShrinks();
    void clearCardTable_data();
    void clearCardTable();
    void loadRows();

    void enterInOutputsColumn_data();
    void enterInOutputsColumn();
    void enterCommitsEntryRow_data();
    void enterCommitsEntryRow();
    void enterRefusedWhenFull();
    void enterWithoutCurrentRow();

    void outputBoxIndexes_data();
    void outputBoxIndexes();
    void setOutputAction_data();
    void setOutputAction();

    void deleteFirstOfThree();
    void deleteLastEntry();
    void deleteRefused_data();
    void deleteRefused();

    void findCardInTable_data();
    void findCardInTable();
    void appendCapturedCard();
    void copyAt249EntriesWithTwoNumbers();

    void buildCardImage();
    void fillFromCardImage();
    void fillFromCardImageAtLimit_data();
    void fillFromCardImageAtLimit();
    void fillKeepsSurnamesAndLongerGrid();
    void numbersAboveSignedRangeSurviveReadAndWrite();
    void modifiedUntilSavedOrWritten_data();
    void modifiedUntilSavedOrWritten();

private:
    std::unique_ptr<CardTableModel> m_table;
    // Declared after m_table so that it is destroyed first: it watches the table through a plain
    // pointer.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void tst_CardTableModel::modifiedUntilSavedOrWritten_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("afterChange"); // UnkeptPart, the table loaded from a file
    // The reader can take over the cards but no surnames, so after a write a changed table is left
    // with either its surnames unkept or nothing.
    QTest::addColumn<int>("afterWrite");  // once the changed table was written to the reader
    const int none = int(UnkeptPart::None);
    const int surnames = int(UnkeptPart::Surnames);
    const int cards = int(UnkeptPart::Cards);
    // The file pairs Petrov with 4242: a card changed and written leaves his
    // surname in no file.
    QTest::newRow("a surname") << "surname" << surnames << surnames;
    QTest::newRow("a card number") << "number" << cards << surnames;
    QTest::newRow("the outputs") << "outputs" << cards << surnames;
    // Row 1 goes, Petrov stays. The saved file no longer matches the cards, and the reader covers
    // only those, so his surname still counts as unkept after the write.
    QTest::newRow("a row deleted") << "delete" << cards << surnames;
    // The one row left has an empty surname, so once the reader has the cards there is nothing
    // more to keep.
    QTest::newRow("the named row deleted") << "delete named" << cards << none;
    // Kept state comes from comparing contents, not from a flag set by edits: going back to the
    // old text makes the table unmodified again.
    QTest::newRow("a surname changed and changed back") << "undone" << none << none;
    // Ordinals take no part in the comparison, and neither does text in the entry row, which is
    // not an entry yet.
    QTest::newRow("an ordinal") << "ordinal" << none << none;
    QTest::newRow("the entry row's surname only") << "entry row" << none << none;
}

// The model holds what a file and the reader were last told to hold and
// compares: the reader keeps no surnames.
void tst_CardTableModel::modifiedUntilSavedOrWritten()
{
    QFETCH(QString, change);
    QFETCH(int, afterChange);
    QFETCH(int, afterWrite);
    CardTableModel &t = *m_table;
    // Only the first row has a surname, which lets the data rows tell the loss of a named card
    // from the loss of an unnamed one.
    t.LoadRows({{"  1", "Petrov", "0001", "4242"}, {"  2", "", "0000", "77"}});
    QCOMPARE(t.Unkept(), UnkeptPart::Cards); // in no file, not in the reader
    t.MarkSavedToFile();
    QCOMPARE(t.Unkept(), UnkeptPart::None);

    if (change == QLatin1String("surname")) {
        t.setData(t.index(0, ColumnSurname), QStringLiteral("Ivanov"));
    } else if (change == QLatin1String("number")) {
        t.setData(t.index(0, ColumnCardNumber), QStringLiteral("4243"));
    } else if (change == QLatin1String("outputs")) {
        // Output 1 is the rightmost digit, so item 2 turns "0001" into "0002".
        t.SetOutputAction(0, 1, 2);
    } else if (change == QLatin1String("delete")) {
        QVERIFY(t.DeleteSelectedRow(1));
    } else if (change == QLatin1String("delete named")) {
        QVERIFY(t.DeleteSelectedRow(0));
    } else if (change == QLatin1String("undone")) {
        t.setData(t.index(0, ColumnSurname), QStringLiteral("Ivanov"));
        t.setData(t.index(0, ColumnSurname), QStringLiteral("Petrov"));
    } else if (change == QLatin1String("ordinal")) {
        t.setData(t.index(0, ColumnOrdinal), QStringLiteral("9"));
    } else {
        t.setData(t.index(t.entryRow(), ColumnSurname), QStringLiteral("Ivanov"));
    }
    QCOMPARE(int(t.Unkept()), afterChange);
    QCOMPARE(t.isModified(), afterChange != int(UnkeptPart::None));

    // Taken before the edits below, as a write in progress would hold them. The model is told what
    // was sent, not asked to assume that it equals the present table.
    const QList<CardRow> sent = EntryRows(t);
    // Unchanged means the reader still holds what it held before, so the unkept part must not
    // shrink.
    t.NoteReaderWrite(sent, ReaderWriteOutcome::Unchanged);
    QCOMPARE(int(t.Unkept()), afterChange);
    t.NoteReaderWrite(sent, ReaderWriteOutcome::Acknowledged);
    QCOMPARE(int(t.Unkept()), afterWrite);
    // An edit after the rows were taken for the write is in neither place.
    t.setData(t.index(0, ColumnCardNumber), QStringLiteral("555"));
    QCOMPARE(t.Unkept(), UnkeptPart::Cards);
    // Putting back the text that was sent makes the table match the reader again, without another
    // write.
    t.setData(t.index(0, ColumnCardNumber), sent[0][ColumnCardNumber]);
    QCOMPARE(int(t.Unkept()), afterWrite);
    // A write whose end the reader did not acknowledge: nobody knows.
    t.NoteReaderWrite(sent, ReaderWriteOutcome::Unknown);
    QCOMPARE(int(t.Unkept()), afterChange);
    // Acknowledged once more first, so that ForgetReaderTable has knowledge to discard; otherwise
    // the next comparison would pass without it.
    t.NoteReaderWrite(sent, ReaderWriteOutcome::Acknowledged);
    t.ForgetReaderTable(); // the reader went away
    QCOMPARE(int(t.Unkept()), afterChange);
    t.MarkSavedToFile();
    QCOMPARE(t.Unkept(), UnkeptPart::None);
    // A table that has nothing has nothing to lose.
    t.ClearCardTable();
    QCOMPARE(t.Unkept(), UnkeptPart::None);
}

void tst_CardTableModel::init()
{
    // A new table for each data row keeps typed text and kept-state from leaking between cases.
    // The tester then checks the model's signals and indexes during every test and reports a
    // broken rule as a Qt Test failure.
    m_table = std::make_unique<CardTableModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_table.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void tst_CardTableModel::cleanup()
{
    // The tester goes first because it still points at the table.
    m_tester.reset();
    m_table.reset();
}

void tst_CardTableModel::startsAsOneEmptyEntryRow()
{
    CardTableModel &t = *m_table;
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.rowCount(QModelIndex()), 1);
    QCOMPARE(t.columnCount(), CardColumnCount);
    QCOMPARE(t.entryCount(), 0);
    QCOMPARE(t.entryRow(), 0);
    QCOMPARE(t.row(0), CardRow());
    // Reading outside the grid, below it or at row -1, gives an empty string, so callers may pass
    // a missing current row.
    QCOMPARE(t.cell(1, ColumnCardNumber), QString());
    QCOMPARE(t.cell(-1, ColumnSurname), QString());
    QCOMPARE(t.flags(t.index(0, ColumnOrdinal)),
             Qt::ItemIsEditable | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void tst_CardTableModel::cellsThroughTheItemInterface()
{
    CardTableModel &t = *m_table;
    QSignalSpy changed(&t, &QAbstractItemModel::dataChanged);
    const QModelIndex surname = t.index(0, ColumnSurname);

    QVERIFY(t.setData(surname, QStringLiteral("Петров"), Qt::EditRole));
    QCOMPARE(t.cell(0, ColumnSurname), QStringLiteral("Петров"));
    QCOMPARE(t.data(surname, Qt::DisplayRole).toString(), QStringLiteral("Петров"));
    QCOMPARE(t.data(surname, Qt::EditRole).toString(), QStringLiteral("Петров"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), surname);

    // A role other than those for text is refused. Neither this call nor the setCell below the
    // grid may emit dataChanged or add rows, hence the count stays at 1.
    QVERIFY(!t.setData(surname, QStringLiteral("x"), Qt::ToolTipRole));
    t.setCell(5, ColumnSurname, QStringLiteral("below the grid"));
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(changed.size(), 1);
}

void tst_CardTableModel::rowCountGrowsEmptyAndShrinks()
{
    CardTableModel &t = *m_table;
    t.setRowCount(3);
    t.setCell(2, ColumnCardNumber, QStringLiteral("42"));
    // Shrinking has to discard the text of the dropped row: when the grid grows back to 3 rows,
    // "42" must not reappear.
    t.setRowCount(2);
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.cell(2, ColumnCardNumber), QString());
    t.setRowCount(3);
    QCOMPARE(t.row(2), CardRow());

    // The count is clamped at both ends: 0 becomes 1, since the entry row cannot go, and 261
    // becomes 251.
    t.setRowCount(0);
    QCOMPARE(t.rowCount(), 1);
    t.setRowCount(MaxTableRows + 10);
    QCOMPARE(t.rowCount(), MaxTableRows);
}

void tst_CardTableModel::clearCardTable_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("lone entry row") << 0;
    QTest::newRow("three entries") << 3;
    // MaxCards is 250; the entry row makes it 251 rows, the most the grid holds.
    QTest::newRow("full grid of 251 rows") << MaxCards;
}

void tst_CardTableModel::clearCardTable()
{
    QFETCH(int, entries);
    CardTableModel &t = *m_table;
    addEntries(t, entries);
    t.setCell(t.entryRow(), ColumnSurname, QStringLiteral("typed"));
    // The spies are set up after the table is filled, so that they count the signals of
    // ClearCardTable alone: one reset and no row removals.
    QSignalSpy reset(&t, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&t, &QAbstractItemModel::rowsRemoved);

    t.ClearCardTable();

    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.row(0), CardRow());
    QCOMPARE(reset.size(), 1);
    QCOMPARE(removed.size(), 0);
    // Growing to the full size brings every row back into view, which would show old text that
    // clearing had merely hidden.
    t.setRowCount(MaxTableRows);
    for (int r = 0; r < t.rowCount(); ++r)
        QCOMPARE(t.row(r), CardRow());
}

void tst_CardTableModel::loadRows()
{
    CardTableModel &t = *m_table;
    addEntries(t, 2);
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.row(2), CardRow());

    // 256 rows are offered and the list is cut at 251. The row with index 250 lands in the entry
    // row with its own text, number "250" and ordinal "251", so a list this long leaves no blank
    // row at the end.
    QList<CardRow> full;
    for (int i = 0; i < MaxTableRows + 5; ++i)
        full.append(CardRow{OrdinalText(i), QString(), QString(), QString::number(i)});
    t.LoadRows(full);
    QCOMPARE(t.rowCount(), MaxTableRows);
    QCOMPARE(t.cell(MaxCards, ColumnCardNumber), QString::number(MaxCards));
    QCOMPARE(t.cell(MaxCards, ColumnOrdinal), QStringLiteral("251"));

    t.LoadRows({});
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(t.row(0), CardRow());
}

void tst_CardTableModel::enterInOutputsColumn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");

    QTest::newRow("12") << "12" << "0012";
    // Enter turns digits above 2 into 0, so 1234 becomes 1200. That is done for values up to 2222;
    // the larger ones here, such as 2300, become 0000 as a whole rather than 2000.
    QTest::newRow("1234") << "1234" << "1200";
    QTest::newRow("2300") << "2300" << "0000";
    QTest::newRow("9999") << "9999" << "0000";
    QTest::newRow("abc") << "abc" << "0000";
    QTest::newRow("2222") << "2222" << "2222";
}

void tst_CardTableModel::enterInOutputsColumn()
{
    QFETCH(QString, typed);
    QFETCH(QString, code);
    CardTableModel &t = *m_table;
    addEntries(t, 3);
    t.setCell(1, ColumnOutputs, typed);

    // On a row above the entry row, Enter moves the current row down by one and adds nothing: 3
    // entries and the entry row remain 4 rows.
    const EnterResult result = t.EnterKey(1, ColumnOutputs);

    QCOMPARE(t.cell(1, ColumnOutputs), code);
    QCOMPARE(result.outcome, EnterOutcome::MovedDown);
    QCOMPARE(result.currentRow, 2);
    QCOMPARE(t.rowCount(), 4);
}

void tst_CardTableModel::enterCommitsEntryRow_data()
{
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("committedOutputs");

    QTest::newRow("nothing typed, number column") << "" << ColumnCardNumber << "0000";
    QTest::newRow("nothing typed, outputs column") << "" << ColumnOutputs << "0000";
    // Normalising belongs to the outputs column. Enter in another column replaces only an empty
    // text with "0000" and commits "1" or blanks as typed.
    QTest::newRow("1 kept outside the outputs column") << "1" << ColumnCardNumber << "1";
    QTest::newRow("blanks kept") << "  " << ColumnSurname << "  ";
    QTest::newRow("1 normalised in the outputs column") << "1" << ColumnOutputs << "0001";
}

void tst_CardTableModel::enterCommitsEntryRow()
{
    QFETCH(QString, outputs);
    QFETCH(int, column);
    QFETCH(QString, committedOutputs);
    CardTableModel &t = *m_table;
    t.setCell(0, ColumnOutputs, outputs);
    QSignalSpy inserted(&t, &QAbstractItemModel::rowsInserted);

    // Committing writes the ordinal into the old entry row and inserts one blank row below it,
    // which becomes current.
    const EnterResult result = t.EnterKey(0, column);

    QCOMPARE(result.outcome, EnterOutcome::Committed);
    QCOMPARE(result.currentRow, 1);
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.row(0), (CardRow{QStringLiteral("  1"), QString(), committedOutputs, QString()}));
    QCOMPARE(t.row(1), CardRow());
    QCOMPARE(inserted.size(), 1);
}

void tst_CardTableModel::enterRefusedWhenFull()
{
    CardTableModel &t = *m_table;
    addEntries(t, MaxCards);
    const int entry = t.entryRow();
    QCOMPARE(entry, MaxCards);
    t.setCell(entry, ColumnSurname, QStringLiteral("Сидоров"));
    t.setCell(entry, ColumnCardNumber, QStringLiteral("777"));

    // With 250 entries there is no room for another entry row. The refusal keeps the current row
    // and the surname but empties the card number, and it writes neither an ordinal nor outputs.
    const EnterResult result = t.EnterKey(entry, ColumnCardNumber);

    QCOMPARE(result.outcome, EnterOutcome::TableFull);
    QCOMPARE(result.currentRow, entry);
    QCOMPARE(t.rowCount(), MaxTableRows);
    QCOMPARE(t.row(entry), (CardRow{QString(), QStringLiteral("Сидоров"), QString(), QString()}));
    QCOMPARE(TableFullText(), QStringLiteral("Число карт больше 250"));
}

void tst_CardTableModel::enterWithoutCurrentRow()
{
    CardTableModel &t = *m_table;
    // Row -1 stands for no current row, and row 1 is just below a one-row grid; both leave the
    // table alone.
    QCOMPARE(t.EnterKey(-1, ColumnOutputs).outcome, EnterOutcome::Ignored);
    QCOMPARE(t.EnterKey(1, ColumnOutputs).outcome, EnterOutcome::Ignored);
    QCOMPARE(t.rowCount(), 1);
}

void tst_CardTableModel::outputBoxIndexes_data()
{
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<BoxIndexes>("indexes");

    // Index 0 of the array is output 1, the rightmost digit, so the boxes read the code backwards:
    // "0012" gives 2, 1, 0, 0.
    QTest::newRow("0012") << "0012" << BoxIndexes{2, 1, 0, 0};
    QTest::newRow("2101") << "2101" << BoxIndexes{1, 0, 1, 2};
    // The boxes look at the last four digits, 2345, and show 3, 4 and 5 as 0, leaving 2 for output
    // 4.
    QTest::newRow("12345") << "12345" << BoxIndexes{0, 0, 0, 2};
    // Read as a 32-bit unsigned number, -1 is 4294967295. Of its last digits 7, 2, 9 and 5 only
    // the 2, in the place of output 3, is a valid action.
    QTest::newRow("-1 as unsigned") << "-1" << BoxIndexes{0, 0, 2, 0};
    QTest::newRow("empty") << "" << BoxIndexes{0, 0, 0, 0};
    QTest::newRow("abc") << "abc" << BoxIndexes{0, 0, 0, 0};
}

void tst_CardTableModel::outputBoxIndexes()
{
    QFETCH(QString, outputs);
    QFETCH(BoxIndexes, indexes);
    CardTableModel &t = *m_table;
    addEntries(t, 2);
    t.setCell(1, ColumnOutputs, outputs);
    QCOMPARE(t.OutputBoxIndexes(1), indexes);
}

void tst_CardTableModel::setOutputAction_data()
{
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("itemIndex");
    QTest::addColumn<QString>("code");

    QTest::newRow("cbOut3 pulse on 2222") << "2222" << 3 << OutputPulse << "2122";
    QTest::newRow("cbOut3 pulse on abc") << "abc" << 3 << OutputPulse << "0100";
    QTest::newRow("cbOut1 hold on empty") << "" << 1 << OutputHold << "0002";
    QTest::newRow("cbOut4 hold on 0012") << "0012" << 4 << OutputHold << "2012";
    // Setting one output also rewrites the others: the 3 is replaced by the chosen 0 and the 2
    // stays. Enter on the same text gives "0000" instead.
    QTest::newRow("cbOut2 nothing on 2300 cleans others") << "2300" << 2 << OutputNothing << "2000";
    // A combo box without a selection reports -1, which is stored as action 0.
    QTest::newRow("no item selected gives 0") << "0111" << 1 << -1 << "0110";
    // Above 9999 the old text is dropped entirely, although the boxes still show a 2 for output 4
    // of "12345".
    QTest::newRow("above 9999 starts from 0000") << "12345" << 2 << OutputPulse << "0010";
}

void tst_CardTableModel::setOutputAction()
{
    QFETCH(QString, outputs);
    QFETCH(int, output);
    QFETCH(int, itemIndex);
    QFETCH(QString, code);
    CardTableModel &t = *m_table;
    addEntries(t, 1);
    // The loop takes in the entry row too: outputs can be set there before the card is committed.
    for (int row = 0; row < t.rowCount(); ++row) {
        t.setCell(row, ColumnOutputs, outputs);
        t.SetOutputAction(row, output, itemIndex);
        QCOMPARE(t.cell(row, ColumnOutputs), code);
    }
}

void tst_CardTableModel::deleteFirstOfThree()
{
    CardTableModel &t = *m_table;
    addEntries(t, 3);
    // Text in the entry row must move up with it when a row above is deleted. Its ordinal is the
    // exception and is blanked, because the row is not an entry.
    t.setCell(3, ColumnSurname, QStringLiteral("typed"));
    t.setCell(3, ColumnCardNumber, QStringLiteral("999"));
    t.setCell(3, ColumnOrdinal, QStringLiteral("  4"));
    QSignalSpy removed(&t, &QAbstractItemModel::rowsRemoved);

    QVERIFY(t.DeleteSelectedRow(0));

    QCOMPARE(removed.size(), 1);
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(column(t, ColumnOrdinal), (QStringList{"  1", "  2", ""}));
    QCOMPARE(column(t, ColumnSurname), (QStringList{"S1", "S2", "typed"}));
    QCOMPARE(column(t, ColumnCardNumber), (QStringList{"101", "102", "999"}));
    QCOMPARE(t.cell(3, ColumnSurname), QString());
}

void tst_CardTableModel::deleteLastEntry()
{
    CardTableModel &t = *m_table;
    addEntries(t, 2);
    // A hand-edited ordinal above the deleted row has to survive: renumbering starts at the
    // deleted position and does not touch earlier rows.
    t.setCell(0, ColumnOrdinal, QStringLiteral("edited"));
    t.setCell(2, ColumnOutputs, QStringLiteral("21"));

    QVERIFY(t.DeleteSelectedRow(1));

    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(column(t, ColumnOrdinal), (QStringList{"edited", ""}));
    QCOMPARE(column(t, ColumnOutputs), (QStringList{"0000", "21"}));
}

void tst_CardTableModel::deleteRefused_data()
{
    QTest::addColumn<int>("row");
    // With 2 entries, row 2 is the entry row. It cannot be deleted, or the grid would have no
    // place to type a card.
    QTest::newRow("entry row") << 2;
    QTest::newRow("no current row") << -1;
    QTest::newRow("below the grid") << 3;
}

void tst_CardTableModel::deleteRefused()
{
    QFETCH(int, row);
    CardTableModel &t = *m_table;
    addEntries(t, 2);
    t.setCell(2, ColumnSurname, QStringLiteral("typed"));
    const QList<CardRow> before{t.row(0), t.row(1), t.row(2)};

    QVERIFY(!t.DeleteSelectedRow(row));

    QCOMPARE(t.rowCount(), 3);
    QCOMPARE((QList<CardRow>{t.row(0), t.row(1), t.row(2)}), before);
}

void tst_CardTableModel::findCardInTable_data()
{
    QTest::addColumn<quint64>("number");
    QTest::addColumn<int>("row");

    QTest::newRow("plain") << Q_UINT64_C(100) << 0;
    // The search compares numeric values, not text, so 42 finds "0042" and 7 finds both "7" and "
    // 7", of which the upper row wins.
    QTest::newRow("leading zeros name the same card") << Q_UINT64_C(42) << 1;
    QTest::newRow("first of two equal") << Q_UINT64_C(7) << 2;
    // The text "-1" is read as an unsigned 64-bit number with all bits set, the largest quint64.
    QTest::newRow("all bits from -1") << std::numeric_limits<quint64>::max() << 4;
    // Row 5 follows the five entries: a number typed but not yet committed is found as well.
    QTest::newRow("typed in the entry row") << Q_UINT64_C(555) << 5;
    QTest::newRow("absent") << Q_UINT64_C(8) << -1;
}

void tst_CardTableModel::findCardInTable()
{
    QFETCH(quint64, number);
    QFETCH(int, row);
    CardTableModel &t = *m_table;
    const QStringList numbers{"100", "0042", "7", " 7", "-1"};
    addEntries(t, int(numbers.size()));
    for (int r = 0; r < numbers.size(); ++r)
        t.setCell(r, ColumnCardNumber, numbers[r]);
    t.setCell(t.entryRow(), ColumnCardNumber, QStringLiteral("555"));

    QCOMPARE(t.FindCardInTable(number), row);
}

void tst_CardTableModel::appendCapturedCard()
{
    CardTableModel &t = *m_table;
    t.setCell(0, ColumnSurname, QStringLiteral("Иванов"));

    // A captured number goes into the entry row, which is then committed. The surname already
    // typed there stays, empty outputs become "0000", and the number keeps its exact text, zeros
    // and blanks included.
    QVERIFY(t.AppendCapturedCard(QStringLiteral("0042")));
    QVERIFY(t.AppendCapturedCard(QStringLiteral("  43")));

    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.row(0), (CardRow{"  1", "Иванов", "0000", "0042"}));
    QCOMPARE(t.row(1), (CardRow{"  2", "", "0000", "  43"}));
    QCOMPARE(t.row(2), CardRow());
}

void tst_CardTableModel::copyAt249EntriesWithTwoNumbers()
{
    CardTableModel &t = *m_table;
    addEntries(t, MaxCards - 1);

    // The first number takes the 250th and last place; the second must be refused without leaving
    // a trace in the entry row, which the search would otherwise find.
    QVERIFY(t.AppendCapturedCard(QStringLiteral("9001")));
    QCOMPARE(t.rowCount(), MaxTableRows);
    QCOMPARE(t.row(MaxCards - 1), (CardRow{"250", "", "0000", "9001"}));

    QVERIFY(!t.AppendCapturedCard(QStringLiteral("9002")));
    QCOMPARE(t.rowCount(), MaxTableRows);
    QCOMPARE(t.row(MaxCards), CardRow());
    QCOMPARE(t.FindCardInTable(9002), -1);
}

void tst_CardTableModel::buildCardImage()
{
    CardTableModel &t = *m_table;
    addEntries(t, 4);
    const QStringList numbers{"30", "10", "abc", "18446744073709551615"};
    const QStringList outputs{"2101", "12345", "2300", ""};
    for (int r = 0; r < 4; ++r) {
        t.setCell(r, ColumnCardNumber, numbers[r]);
        t.setCell(r, ColumnOutputs, outputs[r]);
    }
    // The entry row is filled in but is no entry: the image must hold 4 records and leave the
    // fifth at its zero value.
    t.setCell(4, ColumnCardNumber, QStringLiteral("99"));
    t.setCell(4, ColumnOutputs, QStringLiteral("2222"));
    CardImage image{};

    QCOMPARE(t.BuildCardImage(image), 4);

    // Each output takes three bits, output 1 the lowest. "2101" is 2*512 + 1*64 + 0*8 + 1 = 1089;
    // "2300" loses its 3 and gives 2*512 = 1024. "12345" is too large and gives 0, as do the empty
    // text and the number "abc". Records follow the table order, unsorted: 30 stays before 10.
    QCOMPARE(CardRecordAt(image, 0), (CardRecord{30, 1089}));
    QCOMPARE(CardRecordAt(image, 1), (CardRecord{10, 0}));
    QCOMPARE(CardRecordAt(image, 2), (CardRecord{0, 1024}));
    QCOMPARE(CardRecordAt(image, 3), (CardRecord{std::numeric_limits<quint64>::max(), 0}));
    QCOMPARE(CardRecordAt(image, 4), CardRecord());
    QCOMPARE(column(t, ColumnCardNumber).first(), QStringLiteral("30"));
}

void tst_CardTableModel::fillFromCardImage()
{
    CardTableModel &t = *m_table;
    CardImage image{};
    SetCardRecordAt(image, 0, CardRecord{1234567890123, 1089});
    // The number is 2^63 + 5, which a signed 64-bit conversion would show as negative. Outputs of
    // 10000 read back as "0000" altogether, even though the three bits of output 2 hold a 2.
    SetCardRecordAt(image, 1, CardRecord{Q_UINT64_C(9223372036854775813), 10000});
    // 5266 is 4096 + 1170, and 1170 is 2*512 + 2*64 + 2*8 + 2. The extra bit above the four
    // outputs is ignored, leaving "2222".
    SetCardRecordAt(image, 2, CardRecord{0, 5266});
    QSignalSpy inserted(&t, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&t, &QAbstractItemModel::dataChanged);

    t.FillFromCardImage(image, 3);

    QCOMPARE(t.rowCount(), 4);
    QCOMPARE(t.row(0), (CardRow{"  1", "", "2101", "1234567890123"}));
    QCOMPARE(t.row(1), (CardRow{"  2", "", "0000", "9223372036854775813"}));
    QCOMPARE(t.row(2), (CardRow{"  3", "", "2222", "0"}));
    QCOMPARE(t.row(3), CardRow());
    // Rows are inserted in one step and their cells announced in one dataChanged, however many
    // records arrive.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(changed.size(), 1);
}

void tst_CardTableModel::fillFromCardImageAtLimit_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("shown");

    QTest::newRow("250 records") << MaxCards << MaxCards;
    // The announced count is limited to 250 and a negative one is taken as 0, so a wrong count
    // cannot push the grid past its size or touch the entry row.
    QTest::newRow("300 records announced") << 300 << MaxCards;
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("negative") << -4 << 0;
}

void tst_CardTableModel::fillFromCardImageAtLimit()
{
    QFETCH(int, n);
    QFETCH(int, shown);
    CardTableModel &t = *m_table;
    CardImage image{};
    // Record i holds number i + 1, so the last row shown must hold a number equal to the count of
    // rows shown.
    for (int i = 0; i < CardImageCapacity; ++i)
        SetCardRecordAt(image, i, CardRecord{quint64(i) + 1, 0});
    QSignalSpy inserted(&t, &QAbstractItemModel::rowsInserted);

    t.FillFromCardImage(image, n);

    QCOMPARE(t.rowCount(), shown + 1);
    QCOMPARE(inserted.size(), shown > 0 ? 1 : 0);
    QCOMPARE(t.row(shown), CardRow());
    if (shown > 0)
        QCOMPARE(t.row(shown - 1), (CardRow{OrdinalText(shown - 1), "", "0000", QString::number(shown)}));
}

void tst_CardTableModel::fillKeepsSurnamesAndLongerGrid()
{
    CardTableModel &t = *m_table;
    addEntries(t, 4);
    CardImage image{};
    SetCardRecordAt(image, 0, CardRecord{77, 1});
    SetCardRecordAt(image, 1, CardRecord{88, 8});

    // The image overwrites ordinals, outputs and numbers by position and leaves surnames, since
    // the reader has none. It does not shorten the table: rows 2 and 3 keep their old cards, such
    // as "102".
    t.FillFromCardImage(image, 2);

    QCOMPARE(t.rowCount(), 5);
    QCOMPARE(t.row(0), (CardRow{"  1", "S0", "0001", "77"}));
    QCOMPARE(t.row(1), (CardRow{"  2", "S1", "0010", "88"}));
    QCOMPARE(t.row(2), (CardRow{"  3", "S2", "0000", "102"}));
}

void tst_CardTableModel::numbersAboveSignedRangeSurviveReadAndWrite()
{
    CardTableModel &t = *m_table;
    // The numbers start at 2^63, where a signed type would overflow. The outputs are valid codes,
    // 2222, 0001 and 1000, so that cleaning changes nothing and the records must come back
    // identical.
    const QList<CardRecord> stored{{Q_UINT64_C(9223372036854775808), 1170},
                                   {Q_UINT64_C(18446744073709551614), 1},
                                   {std::numeric_limits<quint64>::max(), 512}};
    CardImage image{};
    for (int i = 0; i < stored.size(); ++i)
        SetCardRecordAt(image, i, stored[i]);

    t.FillFromCardImage(image, int(stored.size()));
    CardImage written{};
    QCOMPARE(t.BuildCardImage(written), int(stored.size()));

    for (int i = 0; i < stored.size(); ++i)
        QCOMPARE(CardRecordAt(written, i), stored[i]);
}

// The model needs no widgets or display, so a QCoreApplication is enough. The moc include below is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CardTableModel)
#include "tst_cardtablemodel.moc"
