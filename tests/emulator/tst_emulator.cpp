// The reader emulator as the tool meets it, through the real bridge library:
// every command's reply, the card table transfer with its acknowledgements,
// the state file across a restart, the fault options and the command line.
#include "bridgeabi.h"
#include "emulatorprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The room readFrame offers for one reply. Replies are far shorter, so the caller learns the real
// length from the size of what it gets back.
constexpr uint32_t kReplyBytes = 539;
// The deadline for an answer that must come. The brief one below is for proving silence, because
// such a read has to run out its whole timeout before the test can go on.
constexpr uint32_t kPatientMs = 2000;
constexpr uint32_t kBriefMs = 50;
constexpr int kRecordBytes = 12;
// 64 is not a multiple of the 12-byte record, so records straddle blocks: five fill 60 bytes and
// the sixth is split 4 and 8.
constexpr int kBlockBytes = 64;
// Acknowledgement bytes after the command, and after the last block.
constexpr int kCommandAckBytes = 1;
// The two bytes come after the rest that follows the last full block, even when that rest is
// empty.
constexpr int kFinalAckBytes = 2;

// Returns what one read delivered, normally one reply up to its ";". The call's status is dropped:
// received starts at 0, so a timeout or an error both come back as an empty array.
QByteArray readFrame(VX_HANDLE handle)
{
    QByteArray buffer(int(kReplyBytes), '\0');
    uint32_t received = 0;
    VX_ReadNotTimeOut(handle, buffer.data(), kReplyBytes, &received);
    return buffer.left(int(received));
}

// For bytes that have no terminator: acknowledgements and table contents. On a timeout the result
// is shorter than size, so callers compare its size or its contents rather than a status.
QByteArray readExactly(VX_HANDLE handle, int size)
{
    QByteArray buffer(size, '\0');
    uint32_t received = 0;
    VX_Read(handle, buffer.data(), uint32_t(size), &received);
    return buffer.left(int(received));
}

// A short write counts as a failure too. An empty array succeeds if the library reports 0 bytes
// written.
bool writeBytes(VX_HANDLE handle, const QByteArray &bytes)
{
    uint32_t written = 0;
    return VX_Write(handle, bytes.constData(), uint32_t(bytes.size()), &written) == 0
           && written == uint32_t(bytes.size());
}

// An empty result means either a failed write or no answer in time. Replies still unread from an
// earlier command would be taken for this one's, so read those first.
QByteArray exchange(VX_HANDLE handle, const QByteArray &command)
{
    return writeBytes(handle, command) ? readFrame(handle) : QByteArray();
}

// Records with distinct card numbers (some above 2^32) and varied outputs.
QByteArray cardTable(int cards)
{
    // A record is the card number in 8 bytes, then the outputs in 4, both lowest byte first. Card
    // 0 is 1234567890123 = 0x11F71FB04CB, stored as CB 04 FB 71 1F 01 00 00, with outputs 0. Up to
    // 250 cards, the outputs of card i are simply i.
    QByteArray table;
    for (int i = 0; i < cards; ++i) {
        const quint64 number = 1234567890123ULL + quint64(i) * 7919;
        const quint32 outputs = quint32(i % 1171);
        for (int b = 0; b < 8; ++b)
            table.append(char(number >> (8 * b)));
        for (int b = 0; b < 4; ++b)
            table.append(char(outputs >> (8 * b)));
    }
    return table;
}

// Sends a table the way the tool does; the number of acknowledgement bytes
// each read got, in order.
QList<int> writeCardTable(VX_HANDLE handle, const QByteArray &table)
{
    // An empty list means that the command itself could not be written. Later failures do not stop
    // the transfer: a missing acknowledgement appears as a 0 in its place, so comparing lists
    // shows where it went wrong.
    QList<int> acks;
    if (!writeBytes(handle, "WRITECARD=0," + QByteArray::number(table.size()) + ';'))
        return acks;
    acks.append(readExactly(handle, kCommandAckBytes).size());
    int at = 0;
    // Sends full blocks only, waiting for the acknowledgement before the next one. With 132 bytes
    // it runs for at = 0 and 64 and leaves 4 bytes for the write after the loop.
    for (; table.size() - at >= kBlockBytes; at += kBlockBytes) {
        writeBytes(handle, table.mid(at, kBlockBytes));
        acks.append(readExactly(handle, 1).size());
    }
    // For a table of whole blocks, such as 192 bytes, this is an empty write, and the two final
    // bytes are still expected.
    writeBytes(handle, table.mid(at));
    acks.append(readExactly(handle, kFinalAckBytes).size());
    return acks;
}

} // namespace

// Qt Test runs the private slots as tests, feeding each one from the slot of the same name ending
// in _data where there is one. Each test starts its own emulator as a local object, so settings
// and tables do not leak between rows; the runtime directory and the open handle are what they
// share. The emulator object is gone before cleanup closes the handle.
class TestEmulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void replies_data();
    void replies();
    void presentedCardIsReported();
    void cardTableWrite_data();
    void cardTableWrite();
    void strictPacingLosesAHurriedTable_data();
    void strictPacingLosesAHurriedTable();
    void acknowledgesOnlyFullBlocks();
    void stateSurvivesRestart();
    void staleTemporariesRemovedAtStart();
    void fileSizeLimitFailsTheSaveOnly();
    void faultOptions();
    void corruptRecordFault();
    void oddAnswersFault();
    void badCommandLine_data();
    void badCommandLine();

private:
    // Hides QObject::connect inside this class; a signal connection made here would have to name
    // QObject explicitly.
    VX_HANDLE connect(EmulatorProcess &emulator, const QStringList &arguments = {});

    // Lives as long as the test object. It holds the emulators' registry links and the state file
    // of the restart test.
    QTemporaryDir m_runtime;
    VX_HANDLE m_handle = nullptr;
};

// The variable has to be set before the first emulator starts, since a child process inherits its
// environment at the start. If the check fails, Qt Test runs none of the tests.
void TestEmulator::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

// Runs after every test function and every data row, failed ones included, so a QVERIFY that
// returns early does not leave the device open.
void TestEmulator::cleanup()
{
    if (m_handle)
        VX_CloseDevice(&m_handle);
}

// Starts the emulator, then opens it by its default serial number; start returns after the "ready"
// line, so the link is there to be found. A null result means that either step failed. Both
// timeouts begin as patient, and tests shorten them where they expect silence.
VX_HANDLE TestEmulator::connect(EmulatorProcess &emulator, const QStringList &arguments)
{
    // Some tests connect more than once in one function, where cleanup does not run in between.
    if (m_handle)
        VX_CloseDevice(&m_handle);
    if (!emulator.start(arguments) || VX_OpenDevice(VX_FLAGS_DEFAULT, "OV000123", &m_handle) != 0)
        return nullptr;
    VX_SetTimeouts(m_handle, kPatientMs, kPatientMs);
    return m_handle;
}

// Each entry of writes is sent as a separate write, and each entry of replies is one expected
// frame. Every row gets a fresh emulator, so the values expected for "?" are the defaults.
void TestEmulator::replies_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QList<QByteArray>>("replies");
    // The typed parameters turn the brace lists below into QLists; operator<< cannot take a brace
    // list directly.
    const auto row = [](const char *name, QList<QByteArray> writes, QList<QByteArray> replies) {
        QTest::newRow(name) << writes << replies;
    };
    row("serial number", {"NUMBER=?;"}, {"NUMBER=OV000123;"});
    row("version", {"VERSION=?;"}, {"VERSION=1.14;"});
    row("mode", {"DEVICE_MODE=?;"}, {"DEVICE_MODE=0;"});
    // Two commands in one write must give two separate frames; the second shows that the value was
    // kept.
    row("mode set and kept", {"DEVICE_MODE=1;DEVICE_MODE=?;"}, {"DEVICE_MODE=1;", "DEVICE_MODE=1;"});
    // A refused setting is answered with the value still held, here mode 0, not with ERROR. ERROR
    // is for commands that cannot be served at all.
    row("mode 2 refused", {"DEVICE_MODE=2;"}, {"DEVICE_MODE=0;"});
    row("mode -1 refused", {"DEVICE_MODE=-1;"}, {"DEVICE_MODE=0;"});
    row("address", {"MODBUS_ADDR=?;"}, {"MODBUS_ADDR=F0;"});
    row("address kept as sent", {"MODBUS_ADDR=1a;MODBUS_ADDR=?;"}, {"MODBUS_ADDR=1a;", "MODBUS_ADDR=1a;"});
    row("address of one digit", {"MODBUS_ADDR=7;"}, {"MODBUS_ADDR=7;"});
    row("address of three digits refused", {"MODBUS_ADDR=1A3;"}, {"MODBUS_ADDR=F0;"});
    row("empty address refused", {"MODBUS_ADDR=;"}, {"MODBUS_ADDR=F0;"});
    row("address not hexadecimal", {"MODBUS_ADDR=G1;"}, {"MODBUS_ADDR=F0;"});
    row("speed", {"MODBUS_SPEED=?;"}, {"MODBUS_SPEED=19200;"});
    row("speed 115200", {"MODBUS_SPEED=115200;MODBUS_SPEED=?;"}, {"MODBUS_SPEED=115200;", "MODBUS_SPEED=115200;"});
    row("speed 38400", {"MODBUS_SPEED=38400;"}, {"MODBUS_SPEED=38400;"});
    row("speed 12345 refused", {"MODBUS_SPEED=12345;"}, {"MODBUS_SPEED=19200;"});
    row("speed -1 refused", {"MODBUS_SPEED=-1;"}, {"MODBUS_SPEED=19200;"});
    row("save", {"SAVECONFIG=1;"}, {"SAVECONFIG=1;"});
    row("save with another value", {"SAVECONFIG=0;"}, {"ERROR=SAVECONFIG;"});
    row("no card", {"CARDNUMBER=?;"}, {"CARDNUMBER=0;"});
    row("empty table", {"READCARD=1;"}, {"READCARD=1,0;"});
    row("read with another value", {"READCARD=0;"}, {"ERROR=READCARD;"});
    row("write not whole records", {"WRITECARD=0,13;"}, {"ERROR=WRITECARD;"});
    // 3012 is 251 records of 12 bytes, one more than the 3000 bytes of a full table.
    row("write above 250 cards", {"WRITECARD=0,3012;"}, {"ERROR=WRITECARD;"});
    // -12 divides evenly by 12, so this row tests the sign and not the record size.
    row("write negative", {"WRITECARD=0,-12;"}, {"ERROR=WRITECARD;"});
    row("write in another mode", {"WRITECARD=1,12;"}, {"ERROR=WRITECARD;"});
    row("write without a count", {"WRITECARD=0;"}, {"ERROR=WRITECARD;"});
    row("unknown command", {"HELLO=1;"}, {"ERROR=HELLO;"});
    row("serial number cannot be set", {"NUMBER=5;"}, {"ERROR=NUMBER;"});
    row("no value", {"PING;"}, {"ERROR=PING;"});
    row("split across writes", {"NUM", "BER=?;"}, {"NUMBER=OV000123;"});
    row("line end before a command", {"\r\nVERSION=?;"}, {"VERSION=1.14;"});
    row("blanks and line ends before a command", {" \t\r\n \nVERSION=?;"}, {"VERSION=1.14;"});
    // Table bytes that came after table mode: a command with no end, which a
    // lone ";" ends as one refusal, and the next command is whole.
    const QByteArray record("\x40\x42\x0f\x00\x00\x00\x00\x00\x11\x00\x00\x00", 12);
    // The two records are 24 bytes with no ";" among them, under the 32 that a refusal repeats, so
    // the whole of them comes back, zero bytes included.
    row("half command ended by a lone ';'", {record + record, ";", "NUMBER=?;"},
        {"ERROR=" + (record + record).left(32) + ';', "NUMBER=OV000123;"});
    row("lone ';' with nothing before it", {";NUMBER=?;"}, {"ERROR=;", "NUMBER=OV000123;"});
    // Byte 3b is ";", so the first write already ends one command, 01, and leaves 02 to be ended
    // by the second write.
    row("half command holding a ';'", {"\x01\x3b\x02", ";NUMBER=?;"},
        {"ERROR=\x01;", "ERROR=\x02;", "NUMBER=OV000123;"});
    // The refusal repeats only the first 32 of the 5000 bytes, and there is one refusal, not one
    // for each 32.
    row("endless garbage", {QByteArray(5000, 'A') + ";NUMBER=?;"},
        {"ERROR=" + QByteArray(32, 'A') + ';', "NUMBER=OV000123;"});
}

void TestEmulator::replies()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<QByteArray>, replies);
    EmulatorProcess emulator;
    VX_HANDLE handle = connect(emulator);
    QVERIFY(handle);
    // All writes go out before the first read, so the replies have to queue up in order and stay
    // separate frames.
    for (const QByteArray &bytes : writes)
        QVERIFY(writeBytes(handle, bytes));
    for (const QByteArray &reply : replies)
        QCOMPARE(readFrame(handle), reply);
    // Nothing may follow the expected replies; an extra one would show up here.
    VX_SetTimeouts(handle, kBriefMs, kBriefMs);
    QCOMPARE(readFrame(handle), QByteArray());
}

void TestEmulator::presentedCardIsReported()
{
    EmulatorProcess emulator;
    VX_HANDLE handle = connect(emulator);
    QVERIFY(handle);
    // The largest 64-bit number, 2^64 - 1, which a signed conversion would turn into -1. Waiting
    // for the console line makes sure that the card is in place before the reader is asked.
    QVERIFY(emulator.command("present 18446744073709551615", "card 18446744073709551615 presented"));
    QCOMPARE(exchange(handle, "CARDNUMBER=?;"), QByteArray("CARDNUMBER=18446744073709551615;"));
    QVERIFY(emulator.command("remove", "card removed"));
    QCOMPARE(exchange(handle, "CARDNUMBER=?;"), QByteArray("CARDNUMBER=0;"));
}

void TestEmulator::cardTableWrite_data()
{
    QTest::addColumn<int>("cards");
    QTest::addColumn<QList<int>>("acks");
    QTest::newRow("1 card, 12 bytes") << 1 << QList<int>{1, 2};
    // 192 bytes are exactly three blocks: one byte for the command, one for each block, then the
    // final two after an empty rest.
    QTest::newRow("16 cards, 192 bytes") << 16 << QList<int>{1, 1, 1, 1, 2};
    QList<int> full{1};
    // 3000 bytes are 46 blocks (2944 bytes) and a rest of 56. The rest gets no block
    // acknowledgement, just the final two bytes.
    for (int block = 0; block < 46; ++block)
        full.append(1);
    full.append(2);
    QTest::newRow("250 cards, 3000 bytes") << 250 << full;
}

void TestEmulator::cardTableWrite()
{
    QFETCH(int, cards);
    QFETCH(QList<int>, acks);
    EmulatorProcess emulator;
    VX_HANDLE handle = connect(emulator);
    QVERIFY(handle);
    const QByteArray table = cardTable(cards);
    QCOMPARE(writeCardTable(handle, table), acks);
    QVERIFY(!emulator.waitForLine("card table stored: " + QByteArray::number(cards) + " cards").isNull());
    // A third final byte would be read as the start of the next reply, so its absence is checked
    // before the table is read back.
    VX_SetTimeouts(handle, kBriefMs, kPatientMs);
    QCOMPARE(readExactly(handle, 1), QByteArray());

    VX_SetTimeouts(handle, kPatientMs, kPatientMs);
    // The frame must stop at the ";" of the header. The table after it is read by its size, as its
    // bytes can be ";" themselves: in the 250-card table the outputs of card 59 are 0x3B.
    QCOMPARE(exchange(handle, "READCARD=1;"), "READCARD=1," + QByteArray::number(table.size()) + ';');
    QCOMPARE(readExactly(handle, int(table.size())), table);
}

// A reader that needs the pacing: the next block only after the last one's
// acknowledgement and a pause.
void TestEmulator::strictPacingLosesAHurriedTable_data()
{
    QTest::addColumn<bool>("hurried");
    QTest::newRow("paced") << false;
    QTest::newRow("next block behind the last one") << true;
}

void TestEmulator::strictPacingLosesAHurriedTable()
{
    QFETCH(bool, hurried);
    EmulatorProcess emulator;
    VX_HANDLE handle = connect(emulator, {"--strict-pacing"});
    QVERIFY(handle);
    // 11 records are 132 bytes: two full blocks and a rest of 4.
    const QByteArray table = cardTable(11);
    QVERIFY(writeBytes(handle, "WRITECARD=0,132;"));
    QCOMPARE(readExactly(handle, 1).size(), 1);
    if (hurried) {
        QVERIFY(writeBytes(handle, table.left(2 * kBlockBytes)));
        // Both acknowledgements still arrive, and so do the final two bytes. The loss shows in the
        // console line and in an empty table on reading back, not in the transfer itself.
        QCOMPARE(readExactly(handle, 2).size(), 2);
    } else {
        for (int block = 0; block < 2; ++block) {
            QVERIFY(writeBytes(handle, table.mid(block * kBlockBytes, kBlockBytes)));
            QCOMPARE(readExactly(handle, 1).size(), 1);
            // The pause also follows the second block, so the 4-byte rest is paced as well.
            QTest::qSleep(6);
        }
    }
    QVERIFY(writeBytes(handle, table.mid(2 * kBlockBytes)));
    QCOMPARE(readExactly(handle, 2).size(), 2);
    QVERIFY(!emulator.waitForLine(hurried ? "card table lost" : "card table stored: 11 cards").isNull());
    QCOMPARE(exchange(handle, "READCARD=1;"), hurried ? QByteArray("READCARD=1,0;") : QByteArray("READCARD=1,132;"));
}

void TestEmulator::acknowledgesOnlyFullBlocks()
{
    EmulatorProcess emulator;
    VX_HANDLE handle = connect(emulator);
    QVERIFY(handle);
    const QByteArray table = cardTable(16);
    QVERIFY(writeBytes(handle, "WRITECARD=0,192;"));
    QCOMPARE(readExactly(handle, 1).size(), 1);
    VX_SetTimeouts(handle, kBriefMs, kPatientMs);
    // 63 bytes, one short of a block, must bring no acknowledgement; the single byte sent next
    // completes the block and brings it.
    QVERIFY(writeBytes(handle, table.left(kBlockBytes - 1)));
    QCOMPARE(readExactly(handle, 1), QByteArray());
    VX_SetTimeouts(handle, kPatientMs, kPatientMs);
    QVERIFY(writeBytes(handle, table.mid(kBlockBytes - 1, 1)));
    QCOMPARE(readExactly(handle, 1).size(), 1);
}

void TestEmulator::stateSurvivesRestart()
{
    const QString stateFile = m_runtime.filePath("state.txt");
    const QByteArray table = cardTable(3);
    {
        EmulatorProcess emulator;
        VX_HANDLE handle = connect(emulator, {"--state", stateFile});
        QVERIFY(handle);
        QCOMPARE(exchange(handle, "MODBUS_ADDR=1A;"), QByteArray("MODBUS_ADDR=1A;"));
        QCOMPARE(exchange(handle, "MODBUS_SPEED=57600;"), QByteArray("MODBUS_SPEED=57600;"));
        QCOMPARE(exchange(handle, "SAVECONFIG=1;"), QByteArray("SAVECONFIG=1;"));
        // Set but never saved: gone after the restart, as on a reader.
        QCOMPARE(exchange(handle, "DEVICE_MODE=1;"), QByteArray("DEVICE_MODE=1;"));
        // The table is sent after SAVECONFIG and is still expected after the restart, so it has to
        // be kept without a save command, unlike the mode set just above.
        QCOMPARE(writeCardTable(handle, table), (QList<int>{1, 2}));
        // The first emulator must have ended before its file is read and a second one with the
        // same serial number is started.
        QVERIFY(emulator.quit());
    }
    QFile file(stateFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The line ends on both sides make these matches of whole lines. The card is record 0 of
    // cardTable, with outputs 0.
    QVERIFY2(text.contains("\naddress=1A\n") && text.contains("\ncard=1234567890123,0\n"), text.constData());

    EmulatorProcess emulator;
    VX_HANDLE handle = connect(emulator, {"--state", stateFile});
    QVERIFY(handle);
    QCOMPARE(exchange(handle, "MODBUS_ADDR=?;"), QByteArray("MODBUS_ADDR=1A;"));
    QCOMPARE(exchange(handle, "MODBUS_SPEED=?;"), QByteArray("MODBUS_SPEED=57600;"));
    QCOMPARE(exchange(handle, "DEVICE_MODE=?;"), QByteArray("DEVICE_MODE=0;"));
    QCOMPARE(exchange(handle, "READCARD=1;"), QByteArray("READCARD=1,36;"));
    QCOMPARE(readExactly(handle, int(table.size())), table);
}

// A state write cut off by kill -9 leaves its temporary file; the next start
// removes those of processes that are gone, and nothing else.
void TestEmulator::staleTemporariesRemovedAtStart()
{
    // A directory of its own, so that the listing at the end holds nothing from other tests.
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.txt");
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    QVERIFY(gone.waitForFinished());
    // Qt gives process ID 0 for a program that has ended, and then 999999999 is used, which is
    // above the highest ID Linux hands out (4194304) and so belongs to no process.
    const qint64 gonePid = gone.processId() > 0 ? gone.processId() : 999999999;
    const QStringList stale{"state.txt.Ab12Cd", QStringLiteral("state.txt.tmp-%1-Xy34Zw").arg(gonePid)};
    // Near misses that must stay: another suffix, a temporary of a process still running (this
    // test), a name that goes on after the six characters, and one for another state file.
    const QStringList kept{"state.txt.bak", QStringLiteral("state.txt.tmp-%1-Qr56St").arg(QCoreApplication::applicationPid()),
                           "state.txt.Ab12Cd.txt", "other.txt.Ab12Cd"};
    for (const QString &name : stale + kept) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("mode=1\n") > 0);
    }

    EmulatorProcess emulator;
    // The files are listed right after this, so the removal must be done by the time the emulator
    // reports ready. Starting must not create state.txt either, as the expected list lacks it.
    QVERIFY(connect(emulator, {"--state", stateFile}));
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    QStringList expected = kept;
    expected.sort();
    left.sort();
    QCOMPARE(left, expected);
}

// Under "ulimit -f" a state file that cannot be written is a refused save,
// the old file kept; the emulator does not end by SIGXFSZ.
void TestEmulator::fileSizeLimitFailsTheSaveOnly()
{
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.txt");
    // These 7 bytes are already over the 4-byte limit set below. The test writes them itself,
    // since the limit applies to the emulator alone.
    const QByteArray old = "mode=1\n";
    {
        QFile file(stateFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    EmulatorProcess emulator;
    emulator.limitFileSize(4);
    VX_HANDLE handle = connect(emulator, {"--state", stateFile});
    QVERIFY(handle);
    QCOMPARE(exchange(handle, "MODBUS_ADDR=1A;"), QByteArray("MODBUS_ADDR=1A;"));
    QCOMPARE(exchange(handle, "SAVECONFIG=1;"), QByteArray("ERROR=SAVECONFIG;"));
    // An answer here shows that the process outlived the failed write and that the refused save
    // did not undo the setting in memory.
    QCOMPARE(exchange(handle, "MODBUS_ADDR=?;"), QByteArray("MODBUS_ADDR=1A;"));
    QFile file(stateFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // The failed save must not leave a temporary file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"state.txt"});
}

void TestEmulator::faultOptions()
{
    {
        EmulatorProcess emulator;
        VX_HANDLE handle = connect(emulator, {"--silent"});
        QVERIFY(handle);
        VX_SetTimeouts(handle, kBriefMs, kPatientMs);
        QCOMPARE(exchange(handle, "NUMBER=?;"), QByteArray());
    }
    {
        EmulatorProcess emulator;
        VX_HANDLE handle = connect(emulator, {"--reply-delay", "300"});
        QVERIFY(handle);
        // 50 ms runs out well before the 300 ms delay, so the first read is empty. The reply then
        // arrives in the patient read without the command being sent again: late, but not lost.
        VX_SetTimeouts(handle, kBriefMs, kPatientMs);
        QCOMPARE(exchange(handle, "NUMBER=?;"), QByteArray());
        VX_SetTimeouts(handle, kPatientMs, kPatientMs);
        QCOMPARE(readFrame(handle), QByteArray("NUMBER=OV000123;"));
    }
    {
        EmulatorProcess emulator;
        // The limit falls inside the second block however the 16 command bytes are counted: one
        // block makes 64 or 80 bytes, two make 128 or 144.
        VX_HANDLE handle = connect(emulator, {"--drop-after-bytes", "100"});
        QVERIFY(handle);
        const QByteArray table = cardTable(16);
        QVERIFY(writeBytes(handle, "WRITECARD=0,192;"));
        QCOMPARE(readExactly(handle, 1).size(), 1);
        QVERIFY(writeBytes(handle, table.left(kBlockBytes)));
        QCOMPARE(readExactly(handle, 1).size(), 1);
        // The result is not checked, because the reader goes away during this write.
        writeBytes(handle, table.mid(kBlockBytes, kBlockBytes));
        QVERIFY(!emulator.waitForLine("unplugged").isNull());
        // Starts at a value that no one-byte read can give, so the check for 0 proves that the
        // failing call set it.
        uint32_t received = 99;
        char byte;
        QVERIFY(VX_Read(handle, &byte, 1, &received) != 0);
        QCOMPARE(received, 0u);
        // The half-sent table was never stored.
        QVERIFY(emulator.command("plug", "ready "));
        // The new handle goes into m_handle; the local one still refers to the connection that was
        // cut.
        QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "OV000123", &m_handle), 0);
        QCOMPARE(exchange(m_handle, "READCARD=1;"), QByteArray("READCARD=1,0;"));
    }
}

void TestEmulator::corruptRecordFault()
{
    EmulatorProcess emulator;
    VX_HANDLE handle = connect(emulator, {"--corrupt-record", "3"});
    QVERIFY(handle);
    const QByteArray table = cardTable(16);
    // The acknowledgements are those of a good transfer, so the damage can be found only by
    // reading the table back.
    QCOMPARE(writeCardTable(handle, table), (QList<int>{1, 1, 1, 1, 2}));
    QVERIFY(!emulator.waitForLine("card table stored: 16 cards, record 3 corrupted").isNull());

    QCOMPARE(exchange(handle, "READCARD=1;"), QByteArray("READCARD=1,192;"));
    QByteArray expected = table;
    // Records count from 1, so record 3 begins at byte 24. Flipping the lowest bit of its card
    // number turns A9 into A8: 1234567905961 reads back as 1234567905960.
    expected[2 * 12] = char(expected[2 * 12] ^ 1);
    QCOMPARE(readExactly(handle, int(table.size())), expected);

    // A table too short to hold that record is stored as sent.
    const QByteArray shortTable = cardTable(2);
    QCOMPARE(writeCardTable(handle, shortTable), (QList<int>{1, 2}));
    QCOMPARE(exchange(handle, "READCARD=1;"), QByteArray("READCARD=1,24;"));
    QCOMPARE(readExactly(handle, int(shortTable.size())), shortTable);
}

// A reader that reports what no reader holds: the command is served as
// usual, and the answer is the one given, whatever the reader holds.
void TestEmulator::oddAnswersFault()
{
    EmulatorProcess emulator;
    // Covers both spellings of the option, the value as a separate argument and joined by "=". In
    // the joined one, just the first "=" belongs to the option.
    VX_HANDLE handle = connect(emulator, {"--answer", "DEVICE_MODE=2", "--answer=CARDNUMBER=-5"});
    QVERIFY(handle);
    QCOMPARE(exchange(handle, "DEVICE_MODE=?;"), QByteArray("DEVICE_MODE=2;"));
    QCOMPARE(exchange(handle, "DEVICE_MODE=1;"), QByteArray("DEVICE_MODE=2;"));
    QCOMPARE(exchange(handle, "CARDNUMBER=?;"), QByteArray("CARDNUMBER=-5;"));
    QCOMPARE(exchange(handle, "NUMBER=?;"), QByteArray("NUMBER=OV000123;"));
    // The mode sent was taken all the same.
    QVERIFY(emulator.command("show", "settings: mode 1,"));
}

void TestEmulator::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--colour"};
    QTest::newRow("missing value") << QStringList{"--serial"};
    QTest::newRow("IDs without colon") << QStringList{"--vid-pid", "12090001"};
    QTest::newRow("IDs not hexadecimal") << QStringList{"--vid-pid", "1209:zz01"};
    QTest::newRow("ID too long") << QStringList{"--vid-pid", "12090:0001"};
    QTest::newRow("serial with a slash") << QStringList{"--serial", "a/b"};
    QTest::newRow("negative delay") << QStringList{"--reply-delay", "-5"};
    QTest::newRow("record 0") << QStringList{"--corrupt-record", "0"};
    // A table holds at most 250 records, so 251 is the first number out of range.
    QTest::newRow("record beyond the table") << QStringList{"--corrupt-record", "251"};
    QTest::newRow("answer without a value") << QStringList{"--answer", "DEVICE_MODE"};
    QTest::newRow("answer that ends the reply") << QStringList{"--answer", "DEVICE_MODE=1;2"};
    QTest::newRow("answer to a table command") << QStringList{"--answer", "READCARD=1,30"};
    QTest::newRow("answer longer than a reply value") << QStringList{"--answer", "VERSION=" + QString(64, 'x')};
    // The emulator's own binary serves as a file that exists and can be read but does not hold a
    // state.
    QTest::newRow("state file that is not one") << QStringList{"--state", QStringLiteral(EMULATOR_PATH)};
}

void TestEmulator::badCommandLine()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    // Started directly, since EmulatorProcess would wait for a "ready" line that must not come
    // here.
    process.start(EmulatorProcess::program(), arguments);
    // An emulator that accepted the arguments would keep running, and this wait would fail.
    QVERIFY(process.waitForFinished(EmulatorProcess::kWaitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().startsWith("reader-emulator: "));
    // The link that the default IDs and serial number would give. The directory is shared, so a
    // link left behind by an earlier test would fail this too.
    QVERIFY(!QFile::exists(m_runtime.filePath("ovusb/1209-0001-OV000123")));
}

// Creates a QCoreApplication, which QProcess needs, and requires no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestEmulator)
#include "tst_emulator.moc"
