#include "reader/cardtabletools.h"
#include "reader/cardtransfer.h"
#include "fakecardreader.h"
#include "reader/readerlink.h"
#include "recordinglog.h"
#include "scriptedbridge.h"

#include <QTest>

using namespace cards;

namespace {

// Takes the entry row at the end as well, so a before and after comparison also notices lost typed
// text.
QList<CardRow> AllRows(const CardTableModel &table)
{
    QList<CardRow> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        rows.append(table.row(r));
    return rows;
}

} // namespace

class tst_CardTableTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void verifiedWrite_data();
    void verifiedWrite();
    void verifyCatchesStoredDifference();
    void failedWriteIsNotVerified();
    void unreadTableIsNotVerified();
    void checkBeforeEveryWrite();
    void compareLeavesGridAlone();
    void compareWithoutReply();

private:
    // Entries with the given numbers, the entry row holding typed text.
    void setEntries(const QStringList &numbers, const QStringList &outputs = {});

    std::unique_ptr<ScriptedBridge> m_bridge;
    std::unique_ptr<FakeCardReader> m_reader;
    std::unique_ptr<ReaderLink> m_link;
    std::unique_ptr<CardTableModel> m_table;
    std::unique_ptr<RecordingLog> m_log;
    std::unique_ptr<CardTransfer> m_transfer;
    std::unique_ptr<CardTableTools> m_tools;
};

void tst_CardTableTools::init()
{
    m_bridge = std::make_unique<ScriptedBridge>();
    m_reader = std::make_unique<FakeCardReader>(*m_bridge);
    m_link = std::make_unique<ReaderLink>();
    m_link->bridge = m_bridge->table();
    m_link->DeviceHandle = ScriptedBridge::Handle();
    m_link->LinkFlags = LinkOpen | LinkReady;
    m_table = std::make_unique<CardTableModel>();
    m_log = std::make_unique<RecordingLog>();
    // The pause callback does nothing, so the waits between blocks and after a failed write cost
    // no time here.
    m_transfer = std::make_unique<CardTransfer>(*m_link, *m_table, *m_log, [](int) {});
    m_tools = std::make_unique<CardTableTools>(*m_transfer, *m_table, *m_log);
}

void tst_CardTableTools::cleanup()
{
    // Reverse order of init: the later objects were handed the earlier ones and must go first.
    m_tools.reset();
    m_transfer.reset();
    m_log.reset();
    m_table.reset();
    m_link.reset();
    m_reader.reset();
    m_bridge.reset();
}

void tst_CardTableTools::setEntries(const QStringList &numbers, const QStringList &outputs)
{
    QList<CardRow> rows;
    for (int i = 0; i < numbers.size(); ++i) {
        // The default outputs 0102 reach the reader as 66, because the four digits are packed as
        // octal: 1 * 64 + 2. Surnames count from 0, while the messages count rows from 1.
        rows.append(CardRow{OrdinalText(i), QStringLiteral("Фамилия %1").arg(i),
                            outputs.value(i, QStringLiteral("0102")), numbers[i]});
    }
    m_table->LoadRows(rows);
    // Has to follow LoadRows, since the loaded rows decide where the entry row is. Its text is not
    // an entry: with one number given, one record is stored.
    m_table->setCell(m_table->entryRow(), ColumnCardNumber, QStringLiteral("typed"));
}

void tst_CardTableTools::verifiedWrite_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("counted"); // as the verified line gives the count
    // The counts cover the Russian plural forms: карта for 1, карты for 22, карт for 16 and 250.
    // The 16 records of 12 bytes make 192 bytes, exactly three 64-byte blocks.
    QTest::newRow("1") << 1 << "1 карта";
    QTest::newRow("16, ending on a block boundary") << 16 << "16 карт";
    QTest::newRow("22") << 22 << "22 карты";
    QTest::newRow("250") << MaxCards << "250 карт";
}

void tst_CardTableTools::verifiedWrite()
{
    QFETCH(int, entries);
    QFETCH(QString, counted);
    QStringList numbers;
    // The numbers fall from row to row while the reader gets them ascending, so a check that
    // paired grid rows with records by position would fail.
    for (int i = 0; i < entries; ++i)
        numbers << QString::number(9000000 - i * 13);
    setEntries(numbers);
    const QList<CardRow> before = AllRows(*m_table);

    QVERIFY(m_tools->WriteAndVerify());

    QCOMPARE(m_log->lines.last(), QStringLiteral("Проверено: таблица считывателя совпадает (%1)").arg(counted));
    QCOMPARE(m_log->colours.last(), LogColour::Black);
    QVERIFY(m_log->redLines().isEmpty());
    // The write's closing line stands directly before the verified line, so the read-back must not
    // log the count line that an ordinary read ends with.
    QCOMPARE(m_log->lines.at(m_log->lines.size() - 2), QStringLiteral("Записано карт - %1").arg(entries));
    QCOMPARE(m_bridge->writes.last(), QByteArray("READCARD=1;"));
    QCOMPARE(m_reader->stored.size(), entries * CardRecordSize);
    // The read-back went to memory only.
    QCOMPARE(AllRows(*m_table), before);
}

void tst_CardTableTools::verifyCatchesStoredDifference()
{
    setEntries({"30", "10", "20"}, {"0001", "0002", "2101"});
    // The reader keeps the second record (card 20, after the sort) with one bit changed.
    m_reader->corrupt = [](QByteArray &table) { table[CardRecordSize] = char(table[CardRecordSize] ^ 1); };

    // The changed byte, at offset 12, is the lowest of the second record's number, so card 20
    // turns into card 21.
    QVERIFY(!m_tools->WriteAndVerify());

    // A changed number counts as one difference, not as a missing card plus an extra one. Row 3 is
    // the card's place in the grid, not in the sorted table.
    QCOMPARE(m_log->redLines(),
             (QStringList{"Проверка не пройдена: таблица считывателя отличается от записанной, различий - 1",
                          "Карта 20 (строка 3): записано карта 20, выходы 2101; в считывателе карта 21, выходы 2101"}));
}

void tst_CardTableTools::failedWriteIsNotVerified()
{
    setEntries({"1", "2"});
    m_bridge->onWrite = nullptr;  // a reader that never acknowledges

    QVERIFY(!m_tools->WriteAndVerify());

    QCOMPARE(m_log->redLines(), (QStringList{"Ошибка записи карт: нет ответа считывателя (команда записи)",
                                             "Проверка не выполнена: таблица не записана"}));
    QVERIFY(!m_bridge->writes.contains("READCARD=1;"));

    // An empty table is not written, so not verified either.
    m_log->clear();
    m_table->ClearCardTable();
    QVERIFY(!m_tools->WriteAndVerify());
    QCOMPARE(m_log->redLines(), (QStringList{"Таблица пустая", "Проверка не выполнена: таблица не записана"}));
}

void tst_CardTableTools::unreadTableIsNotVerified()
{
    setEntries({"1", "2"});
    // The reader stores the table but does not answer the read.
    m_bridge->onWrite = [take = m_bridge->onWrite](const QByteArray &bytes) {
        // Only the read request is swallowed. The command and the blocks still go to the fake
        // reader's own handler, captured in take before it is replaced, so the write itself
        // succeeds.
        if (bytes != "READCARD=1;")
            take(bytes);
    };

    QVERIFY(!m_tools->WriteAndVerify());

    QCOMPARE(m_log->redLines(), (QStringList{"Считыватель не ответил на запрос списка карт",
                                             "Проверка не выполнена: таблица считывателя не прочитана"}));
}

void tst_CardTableTools::checkBeforeEveryWrite()
{
    // 05 reads as 5, hence the repeat in rows 1 and 3, and abc is sent as 0, hence two cards with
    // number 0. The findings are logged ahead of block 0 and do not stop the write.
    setEntries({"5", "0", "05", "abc"});

    QVERIFY(m_transfer->WriteCardsToReader());

    QCOMPARE(m_log->lines.mid(0, 4),
             (QStringList{"Номер карты 5 повторяется в строках 1, 3", "Строка 2: номер карты 0",
                          "Строка 4: номер карты «abc» не читается как число", "Ждите ... 0 "}));
    // The three findings and the closing line, which counts the two rows sent as card 0.
    QCOMPARE(m_log->redLines().size(), 4);
    // The reader is given what the grid holds.
    QCOMPARE(m_reader->stored, CardRecordStream({{0, 66}, {0, 66}, {5, 66}, {5, 66}}));
    QCOMPARE(m_log->lines.last(), QStringLiteral("Записано карт - 4, из них с номером 0: 2"));
}

void tst_CardTableTools::compareLeavesGridAlone()
{
    setEntries({"100", "200", "300"}, {"0001", "0002", "0001"});
    // Against the grid, 100 is missing, 400 is extra, 200 has outputs 0001 instead of 0002, and
    // 300 matches. The order differs from the grid's, so cards have to be matched by number.
    m_reader->stored = CardRecordStream({{300, 1}, {400, 0}, {200, 1}});
    const QList<CardRow> before = AllRows(*m_table);

    const std::optional<CardTableComparison> comparison = m_tools->CompareWithReader();

    QVERIFY(comparison.has_value());
    QCOMPARE(comparison->onlyInGrid.size(), 1);
    QCOMPARE(comparison->onlyInGrid[0].number, 100u);
    QCOMPARE(comparison->onlyInGrid[0].surname, QStringLiteral("Фамилия 0"));
    QCOMPARE(comparison->onlyInReader.size(), 1);
    QCOMPARE(comparison->onlyInReader[0].number, 400u);
    QCOMPARE(comparison->outputsDiffer.size(), 1);
    QCOMPARE(comparison->outputsDiffer[0].readerOutputs, QStringLiteral("0001"));
    QCOMPARE(m_log->entries(),
             QList<RecordingLog::Line>{{"Сравнение со считывателем: только в таблице - 1, только в считывателе - 1, "
                                        "выходы различаются - 1, совпадают - 1"}});
    QCOMPARE(AllRows(*m_table), before);
    QCOMPARE(m_bridge->writes, QList<QByteArray>{"READCARD=1;"});
}

void tst_CardTableTools::compareWithoutReply()
{
    setEntries({"100"});
    m_bridge->onWrite = nullptr;

    // The empty optional keeps a reader that gave no answer apart from a comparison that found no
    // differences.
    QVERIFY(!m_tools->CompareWithReader().has_value());

    QCOMPARE(m_log->redLines(), (QStringList{"Считыватель не ответил на запрос списка карт",
                                             "Сравнение не выполнено: таблица считывателя не прочитана"}));
    QCOMPARE(m_table->entryCount(), 1);
}

QTEST_GUILESS_MAIN(tst_CardTableTools)
#include "tst_cardtabletools.moc"
