#include "cards/cardtablemodel.h"
#include "reader/cardtransfer.h"
#include "fakecardreader.h"
#include "reader/readerlink.h"
#include "recordinglog.h"
#include "scriptedbridge.h"

#include <QTest>

#include <limits>

using namespace cards;

using Records = QList<CardRecord>;
// Test data columns are stored through Qt's metatype system, which addColumn and QFETCH use for
// this type too.
Q_DECLARE_METATYPE(Records)

namespace {

constexpr char AckByte = '\x06';
// What ends table bytes left in the reader's input, and the query behind it.
const QByteArray LeftoverEnd(";NUMBER=?;");

// Has to build the same text as the log callback in init, because the result is compared with
// entries of the bridge's call list.
QString BlackLine(const QString &text)
{
    return QStringLiteral("Log %1|%2").arg(LogColour::Black).arg(text);
}

QString RedLine(const QString &text)
{
    return QStringLiteral("Log %1|%2").arg(LogColour::Red).arg(text);
}

} // namespace

class tst_CardTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writeCallSequence_data();
    void writeCallSequence();
    void recordsOnTheWire_data();
    void recordsOnTheWire();
    void writeStopsOnFailure_data();
    void writeStopsOnFailure();
    void acknowledgementWaitedOutIsTheQuiet();
    void writeStopsOnAnythingButAnAcknowledgement_data();
    void writeStopsOnAnythingButAnAcknowledgement();
    void stopRequestEndsTheWrite_data();
    void stopRequestEndsTheWrite();
    void zeroByteWriteIsJudgedByItsAcknowledgement();
    void emptyTableIsRefused();

    void cardTableByteCount_data();
    void cardTableByteCount();
    void readReply_data();
    void readReply();
    void readShowsRecords();
    void readThenWriteKeepsNumbers();

    void nothingWhileBridgeUnloaded();

private:
    // Entries with the given card number texts and outputs texts.
    void setEntries(const QStringList &numbers, const QStringList &outputs = {});
    // Entries 1..n with distinct numbers given in descending order.
    void setDescendingEntries(int entries);
    // The data bytes written after the command, as one stream.
    QByteArray tableBytesWritten() const;
    // The bridge's calls with logs and pauses, each table write as "Write <n> bytes".
    QStringList timeline() const;

    std::unique_ptr<ScriptedBridge> m_bridge;
    std::unique_ptr<ReaderLink> m_link;
    std::unique_ptr<CardTableModel> m_table;
    std::unique_ptr<RecordingLog> m_log;
    std::unique_ptr<CardTransfer> m_transfer;
    // The length of each pause the transfer asked for, in milliseconds and in order; the callback
    // notes it without sleeping.
    QList<int> m_pauses;
};

void tst_CardTransfer::init()
{
    m_bridge = std::make_unique<ScriptedBridge>();
    m_link = std::make_unique<ReaderLink>();
    m_link->bridge = m_bridge->table();
    m_link->DeviceHandle = ScriptedBridge::Handle();
    m_link->LinkFlags = LinkOpen | LinkReady;
    m_table = std::make_unique<CardTableModel>();
    // Log lines go into the same timeline as the bridge's calls, so that a test
    // sees progress lines, pauses and bridge calls in the order they happened.
    m_log = std::make_unique<RecordingLog>([&timeline = m_bridge->calls](const QString &text, int colour) {
        timeline << QStringLiteral("Log %1|%2").arg(colour).arg(text);
    });
    m_pauses.clear();
    m_transfer = std::make_unique<CardTransfer>(*m_link, *m_table, *m_log, [this](int ms) {
        m_pauses << ms;
        m_bridge->calls << QStringLiteral("Pause %1").arg(ms);
    });
}

void tst_CardTransfer::cleanup()
{
    // The log callback writes into the bridge's call list, so the log and the transfer that uses
    // it go before the bridge.
    m_transfer.reset();
    m_log.reset();
    m_table.reset();
    m_link.reset();
    m_bridge.reset();
}

void tst_CardTransfer::setEntries(const QStringList &numbers, const QStringList &outputs)
{
    QList<CardRow> rows;
    for (int i = 0; i < numbers.size(); ++i) {
        rows.append(CardRow{OrdinalText(i), QStringLiteral("Surname%1").arg(i),
                            outputs.value(i, NoActionsCode()), numbers[i]});
    }
    m_table->LoadRows(rows);
}

void tst_CardTransfer::setDescendingEntries(int entries)
{
    QStringList numbers;
    // The numbers step down by 7 and end at 1000007, so they are distinct and the write has to
    // reorder them. Five entries start at 1000035, then 1000028.
    for (int i = 0; i < entries; ++i)
        numbers << QString::number(1000000 + (entries - i) * 7);
    setEntries(numbers);
}

QByteArray tst_CardTransfer::tableBytesWritten() const
{
    // Skips the first write on the assumption that it is the command. A test that sent something
    // earlier has to clear writes first, as readThenWriteKeepsNumbers does.
    return m_bridge->writes.mid(1).join();
}

QStringList tst_CardTransfer::timeline() const
{
    QStringList result;
    int write = 0;
    for (const QString &call : m_bridge->calls) {
        if (!call.startsWith(QLatin1String("Write "))) {
            result << call;
            continue;
        }
        // Walks through writes in step with the Write entries in calls, so the bridge has to add
        // to both lists once per write. Table bytes are binary and are shown by length; the
        // command stays readable.
        const QByteArray bytes = m_bridge->writes.at(write++);
        result << (bytes.startsWith("WRITECARD") ? call
                                                 : QStringLiteral("Write %1 bytes").arg(bytes.size()));
    }
    return result;
}

void tst_CardTransfer::writeCallSequence_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("fullBlocks");
    QTest::addColumn<int>("lastWrite");

    // A record takes 12 bytes and a block 64. 250 entries make 3000 bytes: 46 full blocks hold
    // 2944 and 56 remain. 16 entries make 192 bytes, three full blocks with nothing over, and the
    // last write is still expected, with 0 bytes.
    QTest::newRow("1 entry") << 1 << "WRITECARD=0,12;" << 0 << 12;
    QTest::newRow("5 entries") << 5 << "WRITECARD=0,60;" << 0 << 60;
    QTest::newRow("16 entries end on a block boundary") << 16 << "WRITECARD=0,192;" << 3 << 0;
    QTest::newRow("250 entries") << 250 << "WRITECARD=0,3000;" << 46 << 56;
}

void tst_CardTransfer::writeCallSequence()
{
    QFETCH(int, entries);
    QFETCH(QString, command);
    QFETCH(int, fullBlocks);
    QFETCH(int, lastWrite);

    setDescendingEntries(entries);
    // The reader answers the command, each full block and the last block.
    m_bridge->readStream = QByteArray(1 + fullBlocks + 2, AckByte);

    // The acknowledgements are in readStream before the write starts. The scripted bridge records
    // the opening Purge but does not drop them.
    m_transfer->WriteCardsToReader();

    // Leftovers of earlier replies go before the command, so that none is
    // taken for its acknowledgement.
    QStringList expected{QStringLiteral("Purge"), QStringLiteral("Write ") + command, QStringLiteral("Read 1")};
    // A full block is announced, written, acknowledged by one byte and followed by a pause of 5
    // ms. The last block has no pause after it, and its number equals the count of full blocks,
    // since numbering starts at 0.
    for (int k = 0; k < fullBlocks; ++k) {
        expected << BlackLine(QStringLiteral("Ждите ... %1 ").arg(k)) << QStringLiteral("Write 64 bytes")
                 << QStringLiteral("Read 1") << QStringLiteral("Pause 5");
    }
    expected << BlackLine(QStringLiteral("Ждите ... %1 ").arg(fullBlocks))
             << QStringLiteral("Write %1 bytes").arg(lastWrite) << QStringLiteral("Read 2")
             << BlackLine(QStringLiteral("Записано карт - %1").arg(entries));
    QCOMPARE(timeline(), expected);
    QCOMPARE(m_transfer->CardImageCount(), entries);
    QCOMPARE(tableBytesWritten().size(), entries * CardRecordSize);
    // Nothing may be left over: an unread acknowledgement would mean that a step went on without
    // waiting for its answer.
    QVERIFY(m_bridge->readStream.isEmpty());
}

void tst_CardTransfer::recordsOnTheWire_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<Records>("sent");
    QTest::addColumn<QString>("closing");  // the last line; red when it names cards sent as 0

    // Outputs are packed as four octal digits with the first one highest, so 1000 gives 512 and
    // 0002 gives 2.
    QTest::newRow("sorted by number")
        << QStringList{"30", "10", "20"} << QStringList{"0001", "0002", "1000"}
        << Records{{10, 2}, {20, 512}, {30, 1}} << BlackLine("Записано карт - 3");
    // 12345 is above 9999 and goes as 0 altogether, whereas in 2300 only the digit 3 turns into 0,
    // leaving 2000. 2101 is 2 * 512 + 64 + 1 = 1089.
    QTest::newRow("outputs above 9999 and digits above 2")
        << QStringList{"7", "8", "9"} << QStringList{"12345", "2300", "2101"}
        << Records{{7, 0}, {8, PackOutputsCode(u"2000")}, {9, 1089}} << BlackLine("Записано карт - 3");
    QTest::newRow("equal numbers are both sent")
        << QStringList{"5", "3", "5"} << QStringList{"0001", "0000", "0002"}
        << Records{{3, 0}, {5, 1}, {5, 2}} << BlackLine("Записано карт - 3");
    // Numbers sort as unsigned 64-bit values; in signed order 2^63 would come before 0. The text
    // -1 wraps round to the maximum and ties with the first row, and here the -1 row (outputs 2)
    // goes out first, so equal numbers do not always keep the grid's order. Only abc goes as 0 and
    // is counted.
    QTest::newRow("numbers beyond the signed range and -1")
        << QStringList{"18446744073709551615", "9223372036854775808", "-1", "abc"}
        << QStringList{"0000", "0001", "0002", "0010"}
        << Records{{0, 8}, {9223372036854775808ull, 1}, {std::numeric_limits<quint64>::max(), 2},
                   {std::numeric_limits<quint64>::max(), 0}}
        << RedLine("Записано карт - 4, из них с номером 0: 1");
    QTest::newRow("blanks around a number are no part of it")
        << QStringList{"777 ", " 888", "\t5 "} << QStringList{"0001", "0002", "0010"}
        << Records{{5, 8}, {777, 1}, {888, 2}} << BlackLine("Записано карт - 3");
    // The empty text, abc and -0 all become 0, which with the plain 0 makes four. The closing line
    // is red because of them although the write succeeded.
    QTest::newRow("rows that go as card 0 are counted")
        << QStringList{"", "abc", "0", "5", "-0"} << QStringList{"0001", "0001", "0001", "0001", "0001"}
        << Records{{0, 1}, {0, 1}, {0, 1}, {0, 1}, {5, 1}} << RedLine("Записано карт - 5, из них с номером 0: 4");
}

void tst_CardTransfer::recordsOnTheWire()
{
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, outputs);
    QFETCH(Records, sent);
    QFETCH(QString, closing);

    setEntries(numbers, outputs);
    // At most five rows are 60 bytes, less than a full block, so one byte answers the command and
    // two answer the only block.
    m_bridge->readStream = QByteArray(3, AckByte);

    m_transfer->WriteCardsToReader();

    QCOMPARE(tableBytesWritten(), CardRecordStream(sent));
    QCOMPARE(timeline().last(), closing);
    // Only the image is sorted: the grid keeps the operator's order.
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(m_table->cell(i, ColumnCardNumber), numbers[i]);
}

void tst_CardTransfer::writeStopsOnFailure_data()
{
    QTest::addColumn<int>("acks");        // acknowledgement bytes the reader gives
    QTest::addColumn<int>("refusedWrite"); // index of the write the bridge refuses; -1 none
    QTest::addColumn<QString>("redLine");
    QTest::addColumn<int>("lastProgressBlock"); // -1: no progress line
    QTest::addColumn<int>("pauses");
    QTest::addColumn<bool>("tableSent"); // only the closing acknowledgement failed

    QTest::newRow("no answer to the command")
        << 0 << -1 << "Ошибка записи карт: нет ответа считывателя (команда записи)" << -1 << 0 << false;
    QTest::newRow("command not taken")
        << 50 << 0 << "Ошибка записи карт: считыватель не принял данные (команда записи)" << -1 << 0 << false;
    QTest::newRow("no answer to block 3")
        << 1 + 3 << -1 << "Ошибка записи карт: нет ответа считывателя (блок 3)" << 3 << 3 << false;
    // Write 0 is the command, which makes block 5 write number 6.
    QTest::newRow("block 5 not taken")
        << 50 << 1 + 5 << "Ошибка записи карт: считыватель не принял данные (блок 5)" << 5 << 5 << false;
    // All 3000 bytes have gone out and one of the two closing bytes is missing, so it cannot be
    // told whether the reader stored the table.
    QTest::newRow("last block answered with one byte of two")
        << 1 + 46 + 1 << -1 << "Ошибка записи карт: нет ответа считывателя (блок 46)" << 46 << 46 << true;
}

void tst_CardTransfer::writeStopsOnFailure()
{
    QFETCH(int, acks);
    QFETCH(int, refusedWrite);
    QFETCH(QString, redLine);
    QFETCH(int, lastProgressBlock);
    QFETCH(int, pauses);
    QFETCH(bool, tableSent);

    setDescendingEntries(MaxCards);
    m_bridge->readStream = QByteArray(acks, AckByte);
    m_bridge->replies.insert(LeftoverEnd, "NUMBER=OV000123;");
    int writeIndex = 0;
    m_bridge->onWrite = [&](const QByteArray &) {
        m_bridge->writeResult = writeIndex++ == refusedWrite ? 1 : 0;
    };

    m_transfer->WriteCardsToReader();

    const QString closingLine = tableSent ? QStringLiteral("Неизвестно, сохранил ли считыватель таблицу карт")
                                          : QStringLiteral("Таблица карт в считывателе не изменена");
    QStringList expectedLog;
    for (int k = 0; k <= lastProgressBlock; ++k)
        expectedLog << QStringLiteral("Ждите ... %1 ").arg(k);
    expectedLog << redLine << closingLine;
    QCOMPARE(m_log->lines, expectedLog);
    QCOMPARE(m_pauses.size(), pauses + 1);
    // Nothing is sent after the failure: the reader is left alone until it
    // has given up waiting for table bytes, and what came meanwhile is dropped.
    // Then, once table bytes went out, whatever of them came after table mode
    // is ended by a ";", and every answer up to the query's behind it dropped.
    const int writes = lastProgressBlock + 2;
    const bool leftover = lastProgressBlock >= 0;
    QCOMPARE(m_bridge->writes.size(), writes + (leftover ? 1 : 0));
    const bool writeFailed = refusedWrite >= 0;
    QCOMPARE(m_bridge->callsStartingWith(QStringLiteral("Read ")).size(), writeFailed ? writes - 1 : writes);
    QStringList timeline = this->timeline();
    timeline.removeIf([](const QString &call) { return call.startsWith(QLatin1String("SetTimeouts")); });
    QStringList tail{RedLine(redLine), QStringLiteral("Purge"), QStringLiteral("Pause %1").arg(FailedWriteQuietMs),
                     QStringLiteral("Purge")};
    if (leftover) {
        QCOMPARE(m_bridge->writes.last(), LeftoverEnd);
        tail << QStringLiteral("Write %1 bytes").arg(LeftoverEnd.size())
             << QStringLiteral("ReadNotTimeOut %1").arg(MaxReplyBytes) << QStringLiteral("Purge");
    }
    tail << (tableSent ? RedLine(closingLine) : BlackLine(closingLine));
    QCOMPARE(timeline.mid(timeline.size() - tail.size()), tail);
}

void tst_CardTransfer::writeStopsOnAnythingButAnAcknowledgement_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QByteArray>("answers"); // what the acknowledgement reads get
    QTest::addColumn<QByteArray>("rest");    // what follows of the answer
    QTest::addColumn<QString>("redLine");
    QTest::addColumn<int>("writes");
    QTest::addColumn<bool>("tableSent");

    // A reader that does not take the command answers with an error reply
    // whose first byte must not pass for the acknowledgement.
    QTest::newRow("command refused")
        << 5 << QByteArray("E") << QByteArray("RROR=WRITECARD;")
        << "Ошибка записи карт: считыватель ответил «ERROR=WRITECARD;» (команда записи)" << 1 << false;
    // The three acknowledgements cover the command and blocks 0 and 1, so X answers block 2, the
    // fourth write.
    QTest::newRow("block 2 answered with a letter")
        << 250 << QByteArray("\x06\x06\x06X") << QByteArray()
        << "Ошибка записи карт: считыватель ответил «X» (блок 2)" << 1 + 3 << false;
    // Five entries fit into one block, so the first byte answers the command and the last block
    // gets 06 15. Receiving two bytes is not enough, as both have to be acknowledgements.
    // Unprintable bytes appear in the message as hexadecimal escapes.
    QTest::newRow("last block answered with an acknowledgement and a refusal")
        << 5 << QByteArray("\x06\x06\x15") << QByteArray()
        << "Ошибка записи карт: считыватель ответил «\\x06\\x15» (блок 0)" << 2 << true;
}

void tst_CardTransfer::writeStopsOnAnythingButAnAcknowledgement()
{
    QFETCH(int, entries);
    QFETCH(QByteArray, answers);
    QFETCH(QByteArray, rest);
    QFETCH(QString, redLine);
    QFETCH(int, writes);
    QFETCH(bool, tableSent);

    setDescendingEntries(entries);
    // More acknowledgements stand behind the answer: a write that read on
    // past it would go through.
    m_bridge->readStream = answers + QByteArray(50, AckByte);
    m_bridge->queuedReplies = {rest};

    QVERIFY(!m_transfer->WriteCardsToReader());

    const QString closingLine = tableSent ? QStringLiteral("Неизвестно, сохранил ли считыватель таблицу карт")
                                          : QStringLiteral("Таблица карт в считывателе не изменена");
    QCOMPARE(m_log->lines.mid(m_log->lines.size() - 2), (QStringList{redLine, closingLine}));
    // After the command alone there is no table byte to end.
    const bool leftover = writes > 1;
    QCOMPARE(m_bridge->writes.size(), writes + (leftover ? 1 : 0));
    if (leftover)
        QCOMPARE(m_bridge->writes.last(), LeftoverEnd);
    QCOMPARE(m_pauses.last(), FailedWriteQuietMs);
}

void tst_CardTransfer::stopRequestEndsTheWrite_data()
{
    QTest::addColumn<int>("checksBeforeStop"); // how many times the request says "go on"
    QTest::addColumn<int>("writes");
    QTest::addColumn<bool>("quiet");

    // The request is asked once before the command and once before each block, so as many writes
    // go out as checks say go on: three let through the command and blocks 0 and 1. If the command
    // was not sent, the reader is not waiting for table bytes and no quiet is needed.
    QTest::newRow("before the command") << 0 << 0 << false;
    QTest::newRow("before block 0") << 1 << 1 << true;
    QTest::newRow("before block 2") << 3 << 1 + 2 << true;
    QTest::newRow("before the last block") << 1 + 46 << 1 + 46 << true;
}

void tst_CardTransfer::stopRequestEndsTheWrite()
{
    QFETCH(int, checksBeforeStop);
    QFETCH(int, writes);
    QFETCH(bool, quiet);

    setDescendingEntries(MaxCards);
    m_bridge->readStream = QByteArray(1 + 46 + 2, AckByte);
    int checks = 0;
    m_transfer->setStopRequest([&] { return checks++ >= checksBeforeStop; });

    QVERIFY(!m_transfer->WriteCardsToReader());

    QVERIFY(m_transfer->wasStopped());
    const bool leftover = writes > 1;
    QCOMPARE(m_bridge->writes.size(), writes + (leftover ? 1 : 0));
    if (leftover)
        QCOMPARE(m_bridge->writes.last(), LeftoverEnd);
    QCOMPARE(m_log->redLines(), QStringList{"Запись таблицы карт прервана"});
    QCOMPARE(m_log->lines.last(), QStringLiteral("Таблица карт в считывателе не изменена"));
    // Once the command went, nothing goes out until the reader has left table mode.
    QCOMPARE(m_pauses.contains(FailedWriteQuietMs), quiet);
    QVERIFY(!m_log->lines.join('\n').contains(QStringLiteral("Записано карт")));

    // The next write is not stopped unless asked to be.
    m_transfer->setStopRequest({});
    m_bridge->readStream = QByteArray(1 + 46 + 2, AckByte);
    QVERIFY(m_transfer->WriteCardsToReader());
    QVERIFY(!m_transfer->wasStopped());
}

void tst_CardTransfer::acknowledgementWaitedOutIsTheQuiet()
{
    // The reader is silent: the acknowledgement of the command is awaited
    // longer than the quiet after a failure, with nothing sent meanwhile.
    setDescendingEntries(10);
    // The wait for the missing byte counts towards the quiet. Here it is longer than
    // FailedWriteQuietMs by itself, so no pause is added and the two purges follow each other
    // directly. The silent command in writeStopsOnFailure, which has no such wait set, does get
    // the pause.
    m_bridge->shortReadWaitMs = FailedWriteQuietMs + 100;

    QVERIFY(!m_transfer->WriteCardsToReader());

    QCOMPARE(m_pauses, QList<int>{});
    QCOMPARE(m_bridge->writes.size(), 1);
    const QStringList timeline = this->timeline();
    QCOMPARE(timeline.mid(timeline.size() - 3),
             (QStringList{QStringLiteral("Purge"), QStringLiteral("Purge"),
                          BlackLine(QStringLiteral("Таблица карт в считывателе не изменена"))}));
}

void tst_CardTransfer::zeroByteWriteIsJudgedByItsAcknowledgement()
{
    // 16 entries end on a block boundary: the last write carries nothing, and
    // a bridge that refuses such a write must not fail the transfer.
    setDescendingEntries(16);
    m_bridge->readStream = QByteArray(1 + 3 + 2, AckByte);
    // Refuses the empty write alone. The command and three full blocks take four of the six
    // acknowledgements, and the remaining two decide that the write succeeded.
    m_bridge->onWrite = [&](const QByteArray &bytes) { m_bridge->writeResult = bytes.isEmpty() ? 1 : 0; };

    m_transfer->WriteCardsToReader();

    QCOMPARE(m_bridge->writes.last(), QByteArray());
    QCOMPARE(m_log->lines.last(), QStringLiteral("Записано карт - 16"));
    QVERIFY(!m_log->colours.contains(LogColour::Red));
}

void tst_CardTransfer::emptyTableIsRefused()
{
    // Nothing has been loaded since init, so the grid has no entries. The refusal has to come
    // before the command, or the reader would already be waiting for a table.
    m_transfer->WriteCardsToReader();

    QCOMPARE(m_log->lines, QStringList{QStringLiteral("Таблица пустая")});
    QCOMPARE(m_log->colours, QList<int>{LogColour::Red});
    QVERIFY(m_bridge->writes.isEmpty());
}

void tst_CardTransfer::cardTableByteCount_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("byteCount");

    // A usable value is two numbers with the comma directly after the first, and the result is the
    // second. Blanks and a sign may stand before either number.
    QTest::newRow("plain") << QByteArray("1,36") << true << qint64(36);
    QTest::newRow("blanks before each number") << QByteArray(" 1,\t 36") << true << qint64(36);
    QTest::newRow("signs") << QByteArray("-1,+36") << true << qint64(36);
    // A negative count still parses; rejecting it is left to the read, which readReply checks with
    // the same value.
    QTest::newRow("negative count") << QByteArray("1,-12") << true << qint64(-12);
    QTest::newRow("anything after the count") << QByteArray("1,36abc,7") << true << qint64(36);
    QTest::newRow("count alone") << QByteArray("36") << false << qint64(0);
    QTest::newRow("blank before the comma") << QByteArray("1 ,36") << false << qint64(0);
    QTest::newRow("no second number") << QByteArray("1,") << false << qint64(0);
    QTest::newRow("hexadecimal is not decimal") << QByteArray("1,x24") << false << qint64(0);
    QTest::newRow("empty") << QByteArray() << false << qint64(0);
    // The count is held at the largest qint64 instead of wrapping round to a small number that
    // could pass for a real size.
    QTest::newRow("beyond 64 bits stays out of range")
        << QByteArray("1,99999999999999999999999") << true << std::numeric_limits<qint64>::max();
}

void tst_CardTransfer::cardTableByteCount()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, usable);
    QFETCH(qint64, byteCount);

    const std::optional<qint64> result = CardTableByteCount(value);
    QCOMPARE(result.has_value(), usable);
    if (usable)
        QCOMPARE(*result, byteCount);
}

void tst_CardTransfer::readReply_data()
{
    QTest::addColumn<QByteArray>("reply");     // to "READCARD=1;"; empty: none comes
    QTest::addColumn<int>("delivered");        // bytes of records the reader then sends
    QTest::addColumn<QStringList>("reads");    // the raw reads made
    QTest::addColumn<int>("entries");          // -1: the two entries before stay
    QTest::addColumn<QStringList>("redLines");
    QTest::addColumn<QString>("closingLine");

    const QStringList none;
    QTest::newRow("1,36") << QByteArray("READCARD=1,36;") << 36 << QStringList{"Read 36"} << 3 << none
                          << "Считано карт - 3 ";
    QTest::newRow("1,40: a part record is not shown, and said")
        << QByteArray("READCARD=1,40;") << 40 << QStringList{"Read 40"} << 3
        << QStringList{"Считыватель объявил список карт в 40 байт: это не целое число записей по 12 байт; последние 4 байта не взяты"}
        << "Считано карт - 3 ";
    QTest::newRow("1,3600: at most 250 shown")
        << QByteArray("READCARD=1,3600;") << 3600 << QStringList{"Read 3600"} << 250 << none
        << "Считано карт - 250 ";
    QTest::newRow("1,0 empties the table") << QByteArray("READCARD=1,0;") << 0 << none << 0 << none << QString();
    const QString noAnswer = QStringLiteral("Считыватель не ответил на запрос списка карт");
    QTest::newRow("36 alone") << QByteArray("READCARD=36;") << 0 << none << -1 << QStringList{noAnswer}
                              << QString();
    QTest::newRow("no reply") << QByteArray() << 0 << none << -1 << QStringList{noAnswer} << QString();
    QTest::newRow("negative count")
        << QByteArray("READCARD=1,-12;") << 0 << none << -1
        << QStringList{"Считыватель сообщил недопустимый размер списка карт: -12 байт"} << QString();
    QTest::newRow("count beyond the image")
        << QByteArray("READCARD=1,20000;") << 0 << none << -1
        << QStringList{"Считыватель сообщил недопустимый размер списка карт: 20000 байт"} << QString();
    QTest::newRow("largest count the image holds")
        << QByteArray("READCARD=1,16384;") << 16384 << QStringList{"Read 16384"} << 250
        << QStringList{"Считыватель объявил список карт в 16384 байта: это не целое число записей по 12 байт; последние 4 байта не взяты"}
        << "Считано карт - 250 ";
    QTest::newRow("short delivery")
        << QByteArray("READCARD=1,36;") << 30 << QStringList{"Read 36"} << 2
        << QStringList{"Список карт получен не полностью: объявлено 36 байт, получено 30 байт"}
        << "Считано карт - 2 ";
}

void tst_CardTransfer::readReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, delivered);
    QFETCH(QStringList, reads);
    QFETCH(int, entries);
    QFETCH(QStringList, redLines);
    QFETCH(QString, closingLine);

    // Two known entries show whether a failed read kept the grid or a successful one replaced it.
    setEntries({QStringLiteral("111"), QStringLiteral("222")});
    const CardRow firstBefore = m_table->row(0);
    m_bridge->replies.insert("READCARD=1;", reply);
    Records records;
    // Builds one record more than the whole ones and cuts the stream to length, which supplies a
    // part record where one is wanted: 40 bytes are cut from four records, or 48 bytes.
    for (int i = 0; i < delivered / CardRecordSize + 1; ++i)
        records.append(CardRecord{quint64(5000 + i), quint32(i % 3)});
    m_bridge->readStream = CardRecordStream(records).left(delivered);

    m_transfer->ReadCardsFromReader();

    QCOMPARE(m_bridge->writes, QList<QByteArray>{"READCARD=1;"});
    QCOMPARE(m_bridge->callsStartingWith(QStringLiteral("Read ")), reads);
    QStringList expectedLog = redLines;
    if (!closingLine.isEmpty())
        expectedLog << closingLine;
    QCOMPARE(m_log->lines, expectedLog);
    for (int i = 0; i < m_log->lines.size(); ++i)
        QCOMPARE(m_log->colours[i], i < redLines.size() ? LogColour::Red : LogColour::Black);

    if (entries < 0) {
        QCOMPARE(m_table->entryCount(), 2);
        QCOMPARE(m_table->row(0), firstBefore);
        return;
    }
    QCOMPARE(m_table->entryCount(), entries);
    QCOMPARE(m_transfer->CardImageCount(), entries);
    if (entries > 0) {
        const int last = entries - 1;
        QCOMPARE(m_table->cell(last, ColumnCardNumber), QString::number(5000 + last));
        QCOMPARE(m_table->cell(last, ColumnOrdinal), OrdinalText(last));
        // A record carries only a number and outputs, so surnames are blank after a read,
        // including those that were in the grid before.
        QCOMPARE(m_table->cell(0, ColumnSurname), QString());
    }
    // The row after the last entry is the entry row, which is blank after a read.
    QCOMPARE(m_table->cell(entries, ColumnCardNumber), QString());
}

void tst_CardTransfer::readShowsRecords()
{
    // Outputs show the lowest four octal digits, with digits above 2 turned into 0. 5266 is octal
    // 12222 and shows as 2222; 9999 is octal 23417, where 3, 4 and 7 drop out, leaving 0010. 10000
    // is octal 23420 but shows as 0000, because a value above 9999 counts as no outputs at all.
    const Records records{{1234567890123ull, 1089},
                          {std::numeric_limits<quint64>::max(), 10000},
                          {5, 5266},
                          {6, 9999}};
    m_bridge->replies.insert("READCARD=1;", "READCARD=1,48;");
    m_bridge->readStream = CardRecordStream(records);

    m_transfer->ReadCardsFromReader();

    const QList<CardRow> expected{
        {"  1", "", "2101", "1234567890123"},
        {"  2", "", "0000", "18446744073709551615"},
        {"  3", "", "2222", "5"},
        {"  4", "", "0010", "6"},
        {"", "", "", ""},
    };
    QCOMPARE(m_table->rowCount(), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(m_table->row(i), expected[i]);
    QCOMPARE(m_log->lines, QStringList{QStringLiteral("Считано карт - 4 ")});
}

// Loads five records into the grid and writes them back. The bytes can only match because each
// outputs value is a code of four digits up to 2, such as 1170 for 2222; a value like 9999 would
// show as 0010 and go back as 8. The numbers on both sides of 2^63 also have to survive the trip
// through the grid's text.
void tst_CardTransfer::readThenWriteKeepsNumbers()
{
    // The reader's order is already sorted, so the write sends the same bytes.
    const Records records{{42, 1089},
                          {9223372036854775807ull, 1},
                          {9223372036854775808ull, 2},
                          {std::numeric_limits<quint64>::max() - 1, 1170},
                          {std::numeric_limits<quint64>::max(), 8}};
    const QByteArray stream = CardRecordStream(records);
    m_bridge->replies.insert("READCARD=1;", "READCARD=1," + QByteArray::number(stream.size()) + ';');
    m_bridge->readStream = stream;
    m_transfer->ReadCardsFromReader();
    QCOMPARE(m_table->entryCount(), int(records.size()));

    // Removes the read request, so that the first write is again the command, as
    // tableBytesWritten() expects.
    m_bridge->writes.clear();
    m_bridge->readStream = QByteArray(3, AckByte);
    m_transfer->WriteCardsToReader();

    QCOMPARE(m_bridge->writes.first(), QByteArray("WRITECARD=0,60;"));
    QCOMPARE(tableBytesWritten(), stream);
    QCOMPARE(m_log->lines.last(), QStringLiteral("Записано карт - 5"));
}

void tst_CardTransfer::nothingWhileBridgeUnloaded()
{
    setEntries({QStringLiteral("111"), QStringLiteral("222")});
    // Without a bridge both operations return before they log or touch anything, so the grid keeps
    // its rows and no missing answer is reported.
    m_link->bridge = nullptr;

    m_transfer->WriteCardsToReader();
    m_transfer->ReadCardsFromReader();

    QVERIFY(m_log->lines.isEmpty());
    QVERIFY(m_bridge->calls.isEmpty());
    QCOMPARE(m_table->entryCount(), 2);
    QCOMPARE(m_table->cell(1, ColumnCardNumber), QStringLiteral("222"));
}

// Runs the tests under QCoreApplication, so no display is needed. The class is declared in a
// source file, which is why its moc output is included after it.
QTEST_GUILESS_MAIN(tst_CardTransfer)
#include "tst_cardtransfer.moc"
