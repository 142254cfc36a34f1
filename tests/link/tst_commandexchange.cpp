/*
 * Checks the exchange of one command and its reply, from the bytes written to the name and value
 * read back. ParseReply is tested directly on byte buffers; the other tests drive a ReaderLink
 * whose bridge table comes from a ScriptedBridge, which hands out prepared replies and records
 * calls and written bytes. A link keeps its reply fields between calls, so several tests look for
 * leftovers of an earlier reply. Sending purges old input before it writes, and reading then
 * passes over replies that belong to other commands.
 */
#include "reader/readercommands.h"
#include "reader/readerlink.h"
#include "scriptedbridge.h"

#include <QTest>

#include <cstring>

class tst_CommandExchange : public QObject
{
    Q_OBJECT
private slots:
    void parseReply_data();
    void parseReply();
    void fullReplyWithoutFrameStaysInBuffer();
    void emptyReadClearsPreviousReply();
    void staleRepliesAreDropped_data();
    void staleRepliesAreDropped();
    void inputBeforeTheCommandIsDropped_data();
    void inputBeforeTheCommandIsDropped();
    void commandsGoOutWithoutNul_data();
    void commandsGoOutWithoutNul();
    void unloadedBridgeDeliversNothing();
};

void tst_CommandExchange::parseReply_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("result");

    QTest::newRow("name and value") << QByteArray("NUMBER=501;") << QByteArray("NUMBER") << QByteArray("501") << 0;
    QTest::newRow("value only") << QByteArray("501;") << QByteArray() << QByteArray("501") << 0;
    // The first ";" ends the frame and the last "=" before it splits: "A=B=C" gives the name "A=B"
    // and the value "C".
    QTest::newRow("last = splits, after ; ignored") << QByteArray("A=B=C;D") << QByteArray("A=B") << QByteArray("C") << 0;
    // With neither "=" nor ";" the whole text becomes the name and still counts as a reply, result
    // 0.
    QTest::newRow("no frame at all") << QByteArray("XYZ") << QByteArray("XYZ") << QByteArray() << 0;
    // An "=" without a closing ";" is an incomplete frame: the result is NoReply, though the name
    // is already filled in.
    QTest::newRow("name without ;") << QByteArray("NUMBER=501") << QByteArray("NUMBER") << QByteArray() << NoReply;
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << NoReply;
    // The "=" lies behind the first ";" and so does not count; what stands before the ";" is a
    // value without a name.
    QTest::newRow("; before =") << QByteArray("AB;C=D;") << QByteArray() << QByteArray("AB") << 0;
    QTest::newRow("empty value") << QByteArray("CARDNUMBER=;") << QByteArray("CARDNUMBER") << QByteArray() << 0;
    // Overlong fields are cut without an error: 63 characters stay, and the result is still 0.
    QTest::newRow("long name cut at 63")
        << QByteArray(100, 'N') + "=1;" << QByteArray(63, 'N') << QByteArray("1") << 0;
    QTest::newRow("long value cut at 63")
        << "V=" + QByteArray(200, '7') + ";" << QByteArray("V") << QByteArray(63, '7') << 0;
    QTest::newRow("text without frame cut at 63") << QByteArray(80, 'x') << QByteArray(63, 'x') << QByteArray() << 0;
    // The length 5 is given explicitly, since a QByteArray built from the bare literal would end
    // at the NUL.
    QTest::newRow("NUL inside unframed text ends the name")
        << QByteArray("AB\0CD", 5) << QByteArray("AB") << QByteArray() << 0;
}

void tst_CommandExchange::parseReply()
{
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(int, result);

    char buffer[ReplyBufferBytes] = {};
    std::memcpy(buffer, received.constData(), size_t(received.size()));
    ReplyFields fields;
    // A previous reply's leftovers, with no terminating NUL at all.
    std::memset(fields.ReplyName, 'z', sizeof fields.ReplyName);
    std::memset(fields.ReplyValue, 'z', sizeof fields.ReplyValue);
    QCOMPARE(ParseReply(buffer, quint32(received.size()), fields), result);
    QCOMPARE(QByteArray(fields.ReplyName), name);
    QCOMPARE(QByteArray(fields.ReplyValue), value);
    // The comparisons above stop at the first NUL and say nothing about the rest of the field; the
    // 'z' in its last byte must have been overwritten too.
    QVERIFY(fields.ReplyName[ReplyFieldBytes - 1] == '\0');
    QVERIFY(fields.ReplyValue[ReplyFieldBytes - 1] == '\0');
}

void tst_CommandExchange::fullReplyWithoutFrameStaysInBuffer()
{
    // 539 bytes without "=" or ";": the closing NUL goes into the 540th byte,
    // and a guard byte right behind the buffer stays untouched.
    struct
    {
        char buffer[ReplyBufferBytes];
        char guard;
    } area;
    // This fills the 540th byte as well, so a NUL found there afterwards can only come from
    // ParseReply.
    std::memset(area.buffer, 'q', sizeof area.buffer);
    area.guard = 'G';
    ReplyFields fields;
    QCOMPARE(ParseReply(area.buffer, MaxReplyBytes, fields), 0);
    QCOMPARE(area.buffer[MaxReplyBytes], '\0');
    QCOMPARE(area.guard, 'G');
    QCOMPARE(QByteArray(fields.ReplyName), QByteArray(63, 'q'));
}

void tst_CommandExchange::emptyReadClearsPreviousReply()
{
    ScriptedBridge script;
    ReaderLink link;
    link.bridge = script.table();
    // The empty entry plays a read that brings no bytes.
    script.queuedReplies = {QByteArray("NUMBER=501;"), QByteArray()};

    link.SendCommand(ReaderCommands::QueryNumber);
    QCOMPARE(link.ReadReply(), 0);
    QCOMPARE(QByteArray(link.ReplyValue()), QByteArray("501"));

    // No command goes out in between, so "NUMBER" and "501" are still in the fields when this read
    // starts, and it has to empty them.
    QCOMPARE(link.ReadReply(), NoReply);
    QCOMPARE(QByteArray(link.ReplyName()), QByteArray());
    QCOMPARE(QByteArray(link.ReplyValue()), QByteArray());
    // Each ReadReply makes one read here, of 539 bytes, which leaves the buffer's last byte free
    // for the closing NUL.
    QCOMPARE(script.calls,
             QStringList({"Purge", "Write NUMBER=?;", "ReadNotTimeOut 539", "ReadNotTimeOut 539"}));
}

void tst_CommandExchange::staleRepliesAreDropped_data()
{
    QTest::addColumn<QList<QByteArray>>("arriving");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("reads");

    QTest::newRow("own reply") << QList<QByteArray>{"VERSION=1.14;"} << 0 << QByteArray("VERSION")
                               << QByteArray("1.14") << 1;
    // The lone byte has no frame and would parse as a name of its own; it is dropped like the two
    // replies to other commands, so the fourth read brings the answer.
    QTest::newRow("behind late replies and an acknowledgement byte")
        << QList<QByteArray>{"NUMBER=OV1;", "\x06", "MODBUS_ADDR=F0;", "VERSION=1.14;"} << 0
        << QByteArray("VERSION") << QByteArray("1.14") << 4;
    // ERROR differs from the name asked for, yet it ends the wait, as it is the reader's answer to
    // this command.
    QTest::newRow("refusal") << QList<QByteArray>{"NUMBER=OV1;", "ERROR=VERSION;"} << 0 << QByteArray("ERROR")
                             << QByteArray("VERSION") << 2;
    // The dropped reply must not stay behind in the fields once the next read comes back empty.
    QTest::newRow("only a late reply") << QList<QByteArray>{"NUMBER=OV1;", QByteArray()} << NoReply
                                       << QByteArray() << QByteArray() << 2;
}

void tst_CommandExchange::staleRepliesAreDropped()
{
    QFETCH(QList<QByteArray>, arriving);
    QFETCH(int, result);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(int, reads);

    ScriptedBridge script;
    ReaderLink link;
    link.bridge = script.table();
    link.SetTimeouts(ReaderTimeoutMs, ReaderTimeoutMs);
    // Queued replies count as arriving after the command, so the purge in SendCommand leaves them
    // alone.
    script.queuedReplies = arriving;
    link.SendCommand(ReaderCommands::QueryVersion);
    QCOMPARE(link.ReadReply(), result);
    QCOMPARE(QByteArray(link.ReplyName()), name);
    QCOMPARE(QByteArray(link.ReplyValue()), value);
    QCOMPARE(script.callsStartingWith(QStringLiteral("ReadNotTimeOut")).size(), reads);
    // Reads after a stale reply wait only for what is left of the call's
    // time-out; the time-outs are as they were afterwards.
    const QStringList timeouts = script.callsStartingWith(QStringLiteral("SetTimeouts"));
    QCOMPARE(timeouts.last(), QStringLiteral("SetTimeouts %1 %1").arg(ReaderTimeoutMs));
    // One read needs only the call made above. Four reads give five: that one, a shortened one
    // before each of the three further reads, and the one that restores the time-outs.
    QCOMPARE(timeouts.size(), reads == 1 ? 1 : reads + 1);
    for (const QString &call : timeouts.mid(1, reads - 1)) {
        // The second word is the read time-out; toUInt gives 0 for text that is no number, so the
        // check below fails on that too.
        const quint32 readMs = call.section(u' ', 1, 1).toUInt();
        QVERIFY2(readMs > 0 && readMs <= ReaderTimeoutMs, qPrintable(call));
    }
}

void tst_CommandExchange::inputBeforeTheCommandIsDropped_data()
{
    QTest::addColumn<QList<QByteArray>>("arrived"); // before the command went out
    QTest::addColumn<QByteArray>("reply");          // after it
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("value");

    // A poll that was given up on is answered late, under the same name.
    QTest::newRow("late answer of the same name")
        << QList<QByteArray>{"CARDNUMBER=111;"} << QByteArray("CARDNUMBER=222;") << 0 << QByteArray("222");
    // The name cannot tell the late 111 from a fresh answer, so only the purge keeps it from being
    // reported as the current card.
    QTest::newRow("late answer and no reply to this command")
        << QList<QByteArray>{"CARDNUMBER=111;"} << QByteArray() << int(NoReply) << QByteArray();
}

void tst_CommandExchange::inputBeforeTheCommandIsDropped()
{
    QFETCH(QList<QByteArray>, arrived);
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(QByteArray, value);

    ScriptedBridge script;
    ReaderLink link;
    link.bridge = script.table();
    script.arrivedReplies = arrived;
    script.queuedReplies = {reply};

    link.SendCommand(ReaderCommands::QueryCardNumber);
    QCOMPARE(link.ReadReply(), result);
    QCOMPARE(QByteArray(link.ReplyValue()), value);
    // The purge has to come first: done after the write, it could discard the reply to this very
    // command.
    QCOMPARE(script.calls.mid(0, 2), QStringList({"Purge", "Write CARDNUMBER=?;"}));
}

void tst_CommandExchange::commandsGoOutWithoutNul_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("number") << ReaderCommands::QueryNumber.toByteArray() << QByteArray("NUMBER=?;");
    QTest::newRow("card number") << ReaderCommands::QueryCardNumber.toByteArray() << QByteArray("CARDNUMBER=?;");
    // The sign goes out as plain text.
    QTest::newRow("mode -1") << ReaderCommands::SetDeviceMode(-1) << QByteArray("DEVICE_MODE=-1;");
    QTest::newRow("address") << ReaderCommands::SetModbusAddr("1A") << QByteArray("MODBUS_ADDR=1A;");
    QTest::newRow("empty address") << ReaderCommands::SetModbusAddr("") << QByteArray("MODBUS_ADDR=;");
    QTest::newRow("speed") << ReaderCommands::SetModbusSpeed(115200) << QByteArray("MODBUS_SPEED=115200;");
    QTest::newRow("write cards") << ReaderCommands::WriteCards(3000) << QByteArray("WRITECARD=0,3000;");
}

void tst_CommandExchange::commandsGoOutWithoutNul()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, bytes);
    ScriptedBridge script;
    ReaderLink link;
    link.bridge = script.table();
    link.SendCommand(command);
    QCOMPARE(script.writes, QList<QByteArray>{bytes});
    // qstrlen stops at the first NUL, so equal lengths mean no terminator was sent along:
    // "NUMBER=?;" is 9 bytes, not 10.
    QCOMPARE(script.writes.first().size(), qstrlen(bytes.constData()));
}

void tst_CommandExchange::unloadedBridgeDeliversNothing()
{
    ReaderLink link;
    // The link has no bridge table here; the planted value shows that the fields are emptied even
    // when nothing can be read.
    std::strcpy(link.reply.ReplyValue, "old");
    link.SendCommand(ReaderCommands::QueryCardNumber);
    QCOMPARE(link.ReadReply(), NoReply);
    QCOMPARE(QByteArray(link.ReplyValue()), QByteArray());
    char byte = 0;
    // Raw access reports the same state by its result: no bytes read, and a write that returns
    // false.
    QCOMPARE(link.ReadBytes(&byte, 1), 0u);
    QVERIFY(!link.WriteBytes("x", 1));
}

QTEST_GUILESS_MAIN(tst_CommandExchange)
#include "tst_commandexchange.moc"
