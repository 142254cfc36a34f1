// The bridge library as the tool uses it: listing, opening, the framing of
// replies, time-outs and a reader that goes away. Readers are the emulator, or
// a pseudo-terminal that the test scripts itself when exact timing matters.
#include "bridgeabi.h"
#include "bridgelisting.h"
#include "emulatorprocess.h"
#include "registryentry.h"
#include "scriptedreader.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cstdlib>
#include <csignal>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The tool's reply buffer holds this many bytes.
constexpr uint32_t kReplyBytes = 539;
// Long enough for any reply from a process on the same machine.
constexpr uint32_t kPatientMs = 2000;
// Short, for reads that are meant to find nothing.
constexpr uint32_t kBriefMs = 50;

// Hands back just the bytes delivered and ignores the call's result, so a time-out and a refused
// read both come out as a short or empty array. Tests that care about the result code call
// VX_ReadNotTimeOut directly.
QByteArray readFrame(VX_HANDLE handle, uint32_t size = kReplyBytes)
{
    QByteArray buffer(int(size), '\0');
    uint32_t received = 0;
    VX_ReadNotTimeOut(handle, buffer.data(), size, &received);
    return buffer.left(int(received));
}

// True only when the call succeeds and also reports the full length as taken; a partial write
// counts as a failure.
bool writeBytes(VX_HANDLE handle, const QByteArray &bytes)
{
    uint32_t written = 0;
    return VX_Write(handle, bytes.constData(), uint32_t(bytes.size()), &written) == 0
           && written == uint32_t(bytes.size());
}

} // namespace

// All tests share one registry folder, and several compare the whole listing, so an entry that
// outlives its test makes later ones fail. Each test therefore has to take its readers and links
// away again, also when a check in the middle returns early.
class TestBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsRegistryEntriesWhileTheyExist();
    void reopeningReturnsTheSameHandle();
    void portHeldByAnotherProgramIsRefused();
    void nothingOfAKilledHolderStays();
    void staleEntryIsNeitherListedNorOpened_data();
    void staleEntryIsNeitherListedNorOpened();
    void closingRestoresTerminalSettings();
    void onlyTerminalDevicesAreListed_data();
    void onlyTerminalDevicesAreListed();
    void framing_data();
    void framing();
    void framedReadHasOneDeadline();
    void replyFollowedByTableBytes();
    void writeDropsUnreadInput();
    void readTimesOutWithShortDelivery();
    void readerUnpluggedWhileOpen();
    void invalidHandlesDeliverNothing_data();
    void invalidHandlesDeliverNothing();
    void twoHandlesFromTwoThreads();

private:
    // Returns null when either the plugging or the opening fails. On success the caller has to
    // close the handle, and the scripted reader must stay alive for as long as the handle is in
    // use.
    VX_HANDLE openScripted(ScriptedReader &reader, const QByteArray &serial);

    QTemporaryDir m_runtime;
    QString m_registry;
};

void TestBridge::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Qt Test runs initTestCase before the other slots, so the variable is in place before the
    // first call into the bridge. The registry is the "ovusb" folder below it, which need not
    // exist yet: creating an entry makes it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    m_registry = m_runtime.path() + QStringLiteral("/ovusb");
}

VX_HANDLE TestBridge::openScripted(ScriptedReader &reader, const QByteArray &serial)
{
    VX_HANDLE handle = nullptr;
    // The order matters: the open looks the reader up by serial, so its link must already stand in
    // the registry.
    if (!reader.plug(m_registry, serial) || VX_OpenDevice(VX_FLAGS_DEFAULT, serial.constData(), &handle) != 0)
        return nullptr;
    VX_SetTimeouts(handle, kPatientMs, kPatientMs);
    return handle;
}

void TestBridge::listsRegistryEntriesWhileTheyExist()
{
    const QByteArray longSerial = "LONGSERIAL-0123456789ABCD"; // 25 bytes, listed as 21
    EmulatorProcess emulator;
    QVERIFY(emulator.start({"--serial", longSerial, "--vid-pid", "16c0:05df"}));

    uint32_t count = 0;
    QCOMPARE(VX_GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count), 0);
    QCOMPARE(count, 1u);
    BridgeDeviceEntry entries[3];
    // The filler holds no NUL byte, so the serial compares equal below only if the bridge writes
    // the terminator itself. Zeroed memory would hide a missing one.
    std::memset(entries, 0x55, sizeof entries);
    // The count goes in as the room in the array and comes back as the number of entries filled: 3
    // in, 1 out.
    count = 3;
    QCOMPARE(VX_GetListDevices(VX_FLAGS_DEFAULT, entries, &count), 0);
    QCOMPARE(count, 1u);
    QCOMPARE(entries[0].vid, uint16_t(0x16c0));
    QCOMPARE(entries[0].pid, uint16_t(0x05df));
    QCOMPARE(QByteArray(entries[0].serial), longSerial.left(21));
    // Room for nothing is not an error: the call succeeds and reports 0. The entry filled by the
    // call before is still used below.
    count = 0;
    QCOMPARE(VX_GetListDevices(VX_FLAGS_DEFAULT, entries, &count), 0);
    QCOMPARE(count, 0u);

    VX_HANDLE handle = nullptr;
    // Opens by the shortened serial of 21 characters, as a caller has it from the listing, while
    // the reader itself answers with all 25. The bridge must match the two.
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, entries[0].serial, &handle), 0);
    QVERIFY(writeBytes(handle, "NUMBER=?;"));
    QCOMPARE(readFrame(handle), "NUMBER=" + longSerial + ';');
    VX_CloseDevice(&handle);

    QVERIFY(emulator.quit());
    QCOMPARE(listedSerials(), QList<QByteArray>());
}

void TestBridge::reopeningReturnsTheSameHandle()
{
    EmulatorProcess emulator;
    QVERIFY(emulator.start());
    VX_HANDLE first = nullptr;
    VX_HANDLE second = nullptr;
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "OV000123", &first), 0);
    QVERIFY(first);
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "OV000123", &second), 0);
    QCOMPARE(second, first);
    // A failed open leaves the caller's variable as it was, so `second` still holds the earlier
    // handle.
    QVERIFY(VX_OpenDevice(VX_FLAGS_DEFAULT, "NOSUCHREADER", &second) != 0);
    QCOMPARE(second, first);

    // Closing sets the variable it is given to null, so a copy is needed to try the old value
    // afterwards. Opens are not counted: one close ends the handle although it was opened twice.
    const VX_HANDLE stale = first;
    QCOMPARE(VX_CloseDevice(&first), 0);
    QCOMPARE(first, nullptr);
    VX_HANDLE again = stale;
    QVERIFY(VX_CloseDevice(&again) != 0);
    QVERIFY(!writeBytes(stale, "NUMBER=?;"));

    // Closed means closed: the port is free for the next open.
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "OV000123", &first), 0);
    // A new session gets a new value; otherwise a forgotten copy of the old handle would reach the
    // new session.
    QVERIFY(first != stale);
    QVERIFY(writeBytes(first, "NUMBER=?;"));
    QCOMPARE(readFrame(first), QByteArray("NUMBER=OV000123;"));
    VX_CloseDevice(&first);
}

void TestBridge::portHeldByAnotherProgramIsRefused()
{
    ScriptedReader reader;
    QVERIFY(reader.plug(m_registry, "HELDPORT"));
    const int other = ::open(QFile::encodeName(reader.devicePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(other >= 0);
    // An flock lock belongs to the open file description, not to the process, so this second open
    // of the terminal conflicts with the bridge's own even though both are in the test process.
    QCOMPARE(flock(other, LOCK_EX | LOCK_NB), 0);
    VX_HANDLE handle = nullptr;
    QVERIFY(VX_OpenDevice(VX_FLAGS_DEFAULT, "HELDPORT", &handle) != 0);
    QCOMPARE(handle, nullptr);
    ::close(other);
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "HELDPORT", &handle), 0);
    // While the bridge holds it, nobody else gets the lock.
    const int late = ::open(QFile::encodeName(reader.devicePath()).constData(), O_RDWR | O_NOCTTY);
    // Either refusal will do: the terminal may not open at all, or it opens and the lock is
    // denied.
    QVERIFY(late < 0 || flock(late, LOCK_EX | LOCK_NB) != 0);
    if (late >= 0)
        ::close(late);
    VX_CloseDevice(&handle);
}

void TestBridge::nothingOfAKilledHolderStays()
{
    // The program that plays the reader keeps its side open, so the
    // terminal lives on after a holder dies: whatever marks it as in use
    // must die with the holder, or every later open but root's is refused.
    ScriptedReader reader;
    QVERIFY(reader.plug(m_registry, "KILLED"));
    const QByteArray device = QFile::encodeName(reader.devicePath());
    // Opened before the holder exists, because an open while the port is in use may be refused.
    // Through this descriptor the test can look at the terminal both during the holder's life and
    // after it.
    const int watcher = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(watcher >= 0);
    const auto closeWatcher = qScopeGuard([watcher] { ::close(watcher); });
    int opened[2];
    QCOMPARE(pipe(opened), 0);
    const pid_t holder = fork();
    QVERIFY(holder >= 0);
    // The child opens the port, reports one byte through the pipe and then sleeps until it is
    // killed. It must never leave this block, or it would go on running the tests as a second copy
    // of the program.
    if (holder == 0) {
        VX_HANDLE handle = nullptr;
        const char result = VX_OpenDevice(VX_FLAGS_DEFAULT, "KILLED", &handle) == 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t ignored = write(opened[1], &result, 1);
        for (;;)
            pause();
    }
    ::close(opened[1]);
    char result = 0;
    // Waits for the child's open to finish. The parent has closed its own writing end first, so a
    // child that dies early gives end of file here instead of a read that hangs.
    QCOMPARE(read(opened[0], &result, 1), ssize_t(1));
    ::close(opened[0]);
    QCOMPARE(result, 'y');
    // While it lives, the port is its own.
    QVERIFY(flock(watcher, LOCK_EX | LOCK_NB) != 0);
    // SIGKILL cannot be caught, so no clean-up code of the holder runs and only what the kernel
    // releases is gone.
    kill(holder, SIGKILL);
    int status = 0;
    // The checks below need the holder to be really gone with its descriptors closed; without the
    // wait they would race with its death.
    QCOMPARE(waitpid(holder, &status, 0), holder);

    // Starts at -1, so that a 0 afterwards is known to come from the ioctl.
    int exclusive = -1;
    QCOMPARE(ioctl(watcher, TIOCGEXCL, &exclusive), 0);
    QCOMPARE(exclusive, 0);
    QCOMPARE(flock(watcher, LOCK_EX | LOCK_NB), 0);
    // The watcher's own lock has to go first, or the bridge would find the port held and refuse
    // the open below.
    flock(watcher, LOCK_UN);
    VX_HANDLE handle = nullptr;
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "KILLED", &handle), 0);
    VX_CloseDevice(&handle);
}

void TestBridge::staleEntryIsNeitherListedNorOpened_data()
{
    QTest::addColumn<bool>("listedAgain");
    QTest::newRow("listed again before the open") << true;
    // The open goes by the entry of the listing before, which must still stand.
    QTest::newRow("opened by the entry in hand") << false;
}

void TestBridge::staleEntryIsNeitherListedNorOpened()
{
    QFETCH(bool, listedAgain);
    EmulatorProcess emulator;
    QVERIFY(emulator.start({"--serial", "KILLED"}));
    // This listing, made while the reader lives, also gives the bridge the entry that the second
    // data row opens by.
    QCOMPARE(listedSerials(), QList<QByteArray>{"KILLED"});
    QVERIFY(emulator.kill());
    const QString link = emulator.linkPath();
    QVERIFY(QFileInfo(link).isSymLink());
    // A killed reader leaves its link and lock file behind. The guard removes them on every way
    // out, since a failing QVERIFY or QCOMPARE returns from the function at once.
    const auto removeLeftovers = qScopeGuard([&] {
        QFile::remove(link);
        QFile::remove(link + ".lock");
    });

    // The killed reader's pseudo-terminal number goes to somebody's new
    // terminal session: a terminal in its ordinary (cooked) settings.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    char name[PATH_MAX];
    QCOMPARE(ptsname_r(master, name, sizeof name), 0);
    termios before {};
    // On a pseudo-terminal the settings read through the master are those of the terminal side, so
    // the test need not open that side itself.
    QCOMPARE(tcgetattr(master, &before), 0);
    // Makes sure the terminal starts out cooked; otherwise a switch to raw mode by the bridge
    // would not show in the comparison below.
    QVERIFY(before.c_lflag & ICANON);
    // Same link name, different terminal behind it: by name alone the entry looks like the reader
    // listed before. The lock file is not touched and nobody holds its lock.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QString::fromLocal8Bit(name), link));
    const auto closeTerminal = qScopeGuard([master] { ::close(master); });

    if (listedAgain)
        QCOMPARE(listedSerials(), QList<QByteArray>());
    VX_HANDLE handle = nullptr;
    QVERIFY(VX_OpenDevice(VX_FLAGS_DEFAULT, "KILLED", &handle) != 0);
    QCOMPARE(handle, nullptr);
    termios after {};
    // A refused open must leave the stranger's terminal unchanged, so comparing the result code
    // alone would not be enough.
    QCOMPARE(tcgetattr(master, &after), 0);
    QCOMPARE(after.c_lflag, before.c_lflag);
    QCOMPARE(after.c_iflag, before.c_iflag);
    QCOMPARE(after.c_oflag, before.c_oflag);
    // Not the bridge's to clean up: the entry stays as the reader left it.
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestBridge::closingRestoresTerminalSettings()
{
    ScriptedReader reader;
    QVERIFY(reader.plug(m_registry, "COOKED"));
    termios before {};
    QCOMPARE(tcgetattr(reader.masterFd(), &before), 0);
    // Turns on flags that raw mode clears, so that a close which forgets to restore them shows.
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_iflag |= ICRNL;
    before.c_oflag |= OPOST | ONLCR;
    QCOMPARE(tcsetattr(reader.masterFd(), TCSANOW, &before), 0);
    // Read back, because tcsetattr reports success even if it could carry out only some of the
    // changes. The comparison after the close needs the settings really in force.
    QCOMPARE(tcgetattr(reader.masterFd(), &before), 0);

    VX_HANDLE handle = nullptr;
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "COOKED", &handle), 0);
    termios raw {};
    QCOMPARE(tcgetattr(reader.masterFd(), &raw), 0);
    // Proves that the open did change the settings; without this the comparison after the close
    // could pass with nothing ever restored.
    QVERIFY(!(raw.c_lflag & ICANON));
    QCOMPARE(VX_CloseDevice(&handle), 0);

    termios after {};
    QCOMPARE(tcgetattr(reader.masterFd(), &after), 0);
    QCOMPARE(after.c_lflag, before.c_lflag);
    QCOMPARE(after.c_iflag, before.c_iflag);
    QCOMPARE(after.c_oflag, before.c_oflag);
    QCOMPARE(after.c_cflag, before.c_cflag);
}

void TestBridge::onlyTerminalDevicesAreListed_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("null device") << QStringLiteral("/dev/null");
    QTest::newRow("zero device") << QStringLiteral("/dev/zero");
    QTest::newRow("controlling terminal") << QStringLiteral("/dev/tty");
    QTest::newRow("pseudo-terminal multiplexer") << QStringLiteral("/dev/ptmx");
    // The empty target stands for a temporary file, whose path is known only once the test has
    // created it.
    QTest::newRow("regular file") << QString();
}

void TestBridge::onlyTerminalDevicesAreListed()
{
    QFETCH(QString, target);
    QTemporaryFile file;
    if (target.isEmpty()) {
        QVERIFY(file.open());
        target = file.fileName();
    }
    // Named to sort before the real reader, with its lock held, so that only
    // the kind of device can keep it out.
    RegistryEntry junk;
    QVERIFY(junk.create(m_registry, QStringLiteral("0000-0000-JUNK"), target, RegistryEntry::Lock::Held));
    ScriptedReader reader;
    QVERIFY(reader.plug(m_registry, "REAL"));

    QCOMPARE(listedSerials(), QList<QByteArray>{"REAL"});
    VX_HANDLE handle = nullptr;
    // Being left out of the listing is not enough: asking for the serial by name must fail as
    // well.
    QVERIFY(VX_OpenDevice(VX_FLAGS_DEFAULT, "JUNK", &handle) != 0);
    QCOMPARE(handle, nullptr);
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "REAL", &handle), 0);
    VX_CloseDevice(&handle);
}

void TestBridge::framing_data()
{
    // Each row gives what the reader writes, the pause between the chunks, the buffer size offered
    // to each read, and what the successive reads must return.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<uint>("size");
    QTest::addColumn<QList<QByteArray>>("replies");

    // The first read stops behind the first ';' after 11 bytes, and the other 13 must wait for the
    // second read.
    QTest::newRow("two replies in one burst")
        << QList<QByteArray>{"NUMBER=501;VERSION=1.14;"} << 0 << uint(kReplyBytes)
        << QList<QByteArray>{"NUMBER=501;", "VERSION=1.14;"};
    QTest::newRow("reply split across two writes")
        << QList<QByteArray>{"NUMB", "ER=501;"} << 10 << uint(kReplyBytes) << QList<QByteArray>{"NUMBER=501;"};
    // Shorter than the reply pause: still one reply, however long the pause
    // is cut to below it.
    QTest::newRow("reply split by a 60 ms gap")
        << QList<QByteArray>{"NUMB", "ER=501;"} << 60 << uint(kReplyBytes) << QList<QByteArray>{"NUMBER=501;"};
    // 300 ms is longer than the pause that ends a reply, so the first read returns without the
    // ';', which then arrives as a reply of its own.
    QTest::newRow("pause before the end")
        << QList<QByteArray>{"NUMBER=501", ";"} << 300 << uint(kReplyBytes)
        << QList<QByteArray>{"NUMBER=501", ";"};
    QTest::newRow("no end at all") << QList<QByteArray>{"XYZ"} << 0 << uint(kReplyBytes)
                                   << QList<QByteArray>{"XYZ"};
    // Eleven bytes through a buffer of four come out as 4, 4 and 3: a full buffer ends a read and
    // the rest is kept for the next.
    QTest::newRow("longer than the buffer")
        << QList<QByteArray>{"ABCDEFGHIJ;"} << 0 << 4u << QList<QByteArray>{"ABCD", "EFGH", "IJ;"};
}

void TestBridge::framing()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, pauseMs);
    QFETCH(uint, size);
    QFETCH(QList<QByteArray>, replies);

    ScriptedReader reader;
    VX_HANDLE handle = openScripted(reader, "FRAMING");
    QVERIFY(handle);
    // Written from another thread, so that the pauses fall while the bridge is already waiting in
    // a read.
    reader.writeLater(chunks, pauseMs);
    for (const QByteArray &reply : replies)
        QCOMPARE(readFrame(handle, size), reply);
    // All writes must be done before the last read, which checks that no byte is left over. The
    // short time-out keeps that empty read from taking two seconds.
    reader.waitForWrites();
    VX_SetTimeouts(handle, kBriefMs, kBriefMs);
    QCOMPARE(readFrame(handle, size), QByteArray());
    VX_CloseDevice(&handle);
}

void TestBridge::framedReadHasOneDeadline()
{
    constexpr uint32_t kTimeoutMs = 1000;
    // Quiet for most of the time-out, then a byte every 80 ms: never the
    // 100 ms pause that ends a reply, never the ';'.
    constexpr int kFirstByteMs = 600;
    constexpr int kTrickleMs = 80;
    ScriptedReader reader;
    VX_HANDLE handle = openScripted(reader, "TRICKLE");
    QVERIFY(handle);
    VX_SetTimeouts(handle, kTimeoutMs, kTimeoutMs);
    // Thirty bytes, the first at 600 ms and the last at 600 + 29 * 80 = 2920 ms, so they keep
    // coming long after the 1000 ms are up. A time-out that started anew with each byte would run
    // for about three seconds.
    reader.writeLater(QList<QByteArray>(30, "x"), kTrickleMs, kFirstByteMs);
    QElapsedTimer clock;
    clock.start();
    const QByteArray reply = readFrame(handle);
    // Taken before waiting for the writer, whose remaining bytes would otherwise count as reading
    // time.
    const qint64 elapsed = clock.elapsed();
    reader.waitForWrites();
    QVERIFY(!reply.isEmpty());
    QVERIFY2(elapsed < kTimeoutMs + 200, QByteArray::number(elapsed).constData());
    VX_CloseDevice(&handle);
}

void TestBridge::replyFollowedByTableBytes()
{
    ScriptedReader reader;
    VX_HANDLE handle = openScripted(reader, "TABLE");
    QVERIFY(handle);
    // Card records are binary: they may hold ';' and NUL bytes.
    const QByteArray table = QByteArray::fromHex("3b00000000000000413b0000"
                                                 "cb04fb711f01000041040000");
    // The table begins with 0x3b, a ';' right behind the one that ends the reply. The framed read
    // must stop at the first and leave all 24 table bytes in place.
    QVERIFY(reader.write("READCARD=1,24;" + table));
    QCOMPARE(readFrame(handle), QByteArray("READCARD=1,24;"));
    QByteArray records(table.size(), '\0');
    uint32_t received = 0;
    // VX_Read goes by the count alone, so neither ';' nor NUL ends it. It asks for exactly what is
    // there and need not wait for the time-out.
    QCOMPARE(VX_Read(handle, records.data(), uint32_t(records.size()), &received), 0);
    QCOMPARE(received, uint32_t(table.size()));
    QCOMPARE(records, table);
    VX_CloseDevice(&handle);
}

void TestBridge::writeDropsUnreadInput()
{
    ScriptedReader reader;
    VX_HANDLE handle = openScripted(reader, "STALE");
    QVERIFY(handle);
    QVERIFY(reader.write("A=1;KEPT=2;STALE=3;"));
    QCOMPARE(readFrame(handle), QByteArray("A=1;"));

    // Writing nothing sends nothing and keeps what came (the closing
    // acknowledgement of a card table that ends on a block boundary).
    uint32_t written = 1;
    QCOMPARE(VX_Write(handle, "", 0, &written), 0);
    QCOMPARE(written, 0u);
    QCOMPARE(readFrame(handle), QByteArray("KEPT=2;"));

    // A write that does send bytes drops what is still unread, here "STALE=3;". Otherwise the next
    // read would take that old reply for the answer to the new question.
    QVERIFY(writeBytes(handle, "Q=?;"));
    QCOMPARE(reader.read(4, kPatientMs), QByteArray("Q=?;"));
    QVERIFY(reader.write("NEW=4;"));
    QCOMPARE(readFrame(handle), QByteArray("NEW=4;"));

    QVERIFY(reader.write("B=1;PURGED=2;"));
    QCOMPARE(readFrame(handle), QByteArray("B=1;"));
    // An explicit purge has the same effect without sending anything: "PURGED=2;" must not turn up
    // in the read below.
    QCOMPARE(VX_Purge(handle, 0), 0);
    VX_SetTimeouts(handle, kBriefMs, kBriefMs);
    QCOMPARE(readFrame(handle), QByteArray());
    VX_CloseDevice(&handle);
}

void TestBridge::readTimesOutWithShortDelivery()
{
    ScriptedReader reader;
    VX_HANDLE handle = openScripted(reader, "SHORT");
    QVERIFY(handle);
    VX_SetTimeouts(handle, kBriefMs * 4, kPatientMs);
    QVERIFY(reader.write("X=1;abcde"));
    QCOMPARE(readFrame(handle), QByteArray("X=1;"));
    QByteArray buffer(10, '\0');
    uint32_t received = 0;
    // Ten bytes asked for, five there: the call fails, yet it delivers the five and counts them. A
    // caller must therefore look at the count even after an error.
    QVERIFY(VX_Read(handle, buffer.data(), 10, &received) != 0);
    QCOMPARE(received, 5u);
    QCOMPARE(buffer.left(5), QByteArray("abcde"));

    // A value the call cannot have produced, so the 0 below shows that the failing read sets the
    // count itself.
    received = 99;
    QVERIFY(VX_ReadNotTimeOut(handle, buffer.data(), 10, &received) != 0);
    QCOMPARE(received, 0u);
    VX_CloseDevice(&handle);
}

void TestBridge::readerUnpluggedWhileOpen()
{
    EmulatorProcess emulator;
    QVERIFY(emulator.start());
    VX_HANDLE handle = nullptr;
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "OV000123", &handle), 0);
    VX_SetTimeouts(handle, kPatientMs, kPatientMs);
    QVERIFY(emulator.command("unplug", "unplugged"));

    // One clock spans the write and both reads, which together must fail within 1000 ms, half of a
    // single time-out.
    QElapsedTimer clock;
    clock.start();
    uint32_t count = 99;
    QVERIFY(VX_Write(handle, "NUMBER=?;", 9, &count) != 0);
    QCOMPARE(count, 0u);
    char buffer[kReplyBytes];
    count = 99;
    QVERIFY(VX_ReadNotTimeOut(handle, buffer, kReplyBytes, &count) != 0);
    QCOMPARE(count, 0u);
    count = 99;
    QVERIFY(VX_Read(handle, buffer, 1, &count) != 0);
    QCOMPARE(count, 0u);
    // Failing at once, not after the read time-out.
    QVERIFY(clock.elapsed() < kPatientMs / 2);
    QCOMPARE(listedSerials(), QList<QByteArray>());

    // Plugged back in: the tool's next open gets the reader back under its handle.
    QVERIFY(emulator.command("plug", "ready "));
    VX_HANDLE reopened = nullptr;
    QCOMPARE(VX_OpenDevice(VX_FLAGS_DEFAULT, "OV000123", &reopened), 0);
    // The handle was never closed, so it still belongs to this reader and works again after the
    // open. After a close the open would give a different value.
    QCOMPARE(reopened, handle);
    QVERIFY(writeBytes(handle, "NUMBER=?;"));
    QCOMPARE(readFrame(handle), QByteArray("NUMBER=OV000123;"));
    QCOMPARE(VX_CloseDevice(&handle), 0);
}

void TestBridge::invalidHandlesDeliverNothing_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<quintptr>("garbage");
    QTest::newRow("null") << false << quintptr(0);
    // An arbitrary value passed as a handle must come back as an error; following it as a pointer
    // would most likely crash the test.
    QTest::newRow("never issued") << false << quintptr(0xdeadbeef);
    QTest::newRow("closed") << true << quintptr(0);
}

void TestBridge::invalidHandlesDeliverNothing()
{
    QFETCH(bool, closed);
    QFETCH(quintptr, garbage);
    ScriptedReader reader;
    VX_HANDLE handle = reinterpret_cast<VX_HANDLE>(garbage);
    if (closed) {
        handle = openScripted(reader, "CLOSED");
        QVERIFY(handle);
        // Leaves bytes waiting in the terminal, so that a count of 0 below means the handle was
        // refused, not that there was nothing to read.
        QVERIFY(reader.write("LEFT=1;"));
        // Closing a copy keeps the old value in `handle`, which would otherwise be null and repeat
        // the first row.
        VX_HANDLE copy = handle;
        QCOMPARE(VX_CloseDevice(&copy), 0);
    }
    char buffer[kReplyBytes];
    uint32_t count = 77;
    QVERIFY(VX_ReadNotTimeOut(handle, buffer, kReplyBytes, &count) != 0);
    QCOMPARE(count, 0u);
    count = 77;
    QVERIFY(VX_Read(handle, buffer, 4, &count) != 0);
    QCOMPARE(count, 0u);
    count = 77;
    QVERIFY(VX_Write(handle, "NUMBER=?;", 9, &count) != 0);
    QCOMPARE(count, 0u);
    QVERIFY(VX_Purge(handle, 0) != 0);
    QVERIFY(VX_SetTimeouts(handle, 1, 1) != 0);
}

void TestBridge::twoHandlesFromTwoThreads()
{
    constexpr int kExchanges = 50;
    EmulatorProcess first;
    EmulatorProcess second;
    QVERIFY(first.start({"--serial", "FIRST"}));
    QVERIFY(second.start({"--serial", "SECOND"}));
    // Runs in both threads, so it only counts successes and leaves the Qt Test checks to the main
    // thread. A failed open leaves the count at 0, and a reply that lands at the wrong handle does
    // not match, as each expected text holds its own serial.
    const auto exchange = [](const char *serial, int *good) {
        VX_HANDLE handle = nullptr;
        if (VX_OpenDevice(VX_FLAGS_DEFAULT, serial, &handle) != 0)
            return;
        const QByteArray expected = QByteArray("NUMBER=") + serial + ';';
        for (int i = 0; i < kExchanges; ++i) {
            if (writeBytes(handle, "NUMBER=?;") && readFrame(handle) == expected)
                ++*good;
        }
        VX_CloseDevice(&handle);
    };
    int goodFirst = 0;
    int goodSecond = 0;
    // Each thread has its own counter, and the other one is read only after the join, so neither
    // needs a lock.
    std::thread other(exchange, "SECOND", &goodSecond);
    exchange("FIRST", &goodFirst);
    other.join();
    QCOMPARE(goodFirst, kExchanges);
    QCOMPARE(goodSecond, kExchanges);
}

// Runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestBridge)
#include "tst_bridge.moc"
