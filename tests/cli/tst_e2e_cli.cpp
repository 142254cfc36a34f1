// reader-cli as a script runs it: the real program with the real bridge
// beside it, against two emulated readers with serials of their own.
#include "emulatorprocess.h"
#include "filekinds.h"
#include "filesizelimit.h"
#include "programrun.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Handed to posix_spawn unchanged, so the child sees the XDG_RUNTIME_DIR that init() put into this
// process's environment and looks for readers in the test's own folder.
extern char **environ;

namespace {

// Many expected outputs below spell these serials out as literals, so a change here has to be made
// there too.
constexpr char SerialA[] = "CLI000A";
constexpr char SerialB[] = "CLI000B";
// Differs from the 1.14 that the other emulated readers report, so a version shown beside the
// wrong serial makes a test fail.
constexpr char VersionB[] = "2.07";
// How long one reader-cli run may take in a test.
constexpr int RunTimeoutMs = 20000;
// How long reader-cli waits for a reply, as the window does.
constexpr int ReaderReplyTimeoutMs = 3000;

using Run = ProgramRun;

QString ReaderCli()
{
    return QStringLiteral(READER_CLI_PATH);
}

// Runs the program to its end with input on its standard input. The program is a parameter because
// missingBridgeExitsThree() runs a copy from another folder; all other tests take the default.
Run RunCli(const QStringList &arguments, const QByteArray &input = {}, const QString &program = ReaderCli())
{
    return RunProgram(program, arguments, input, RunTimeoutMs);
}

// Runs reader-cli with its standard error on a pseudo-terminal, as in a
// person's shell, and its standard output in the file outPath. The terminal is
// raw, so its bytes are the program's own, with no newline translation.
Run RunCliOnTerminal(const QStringList &arguments, const QString &outPath)
{
    // Returned as constructed when the terminal cannot be set up or the program cannot be spawned,
    // so a caller sees such a failure only through its checks of the exit code and the output.
    Run run;
    // O_NOCTTY, here and for the other side, keeps the new terminal from becoming the controlling
    // terminal of the test process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return run;
    // The program's side is opened here, before the spawn, so that it can be made raw before the
    // program writes its first byte.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios raw{};
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
        close(master);
        return run;
    }
    // Without this the terminal would turn each line feed into a carriage return and a line feed,
    // and the byte-for-byte comparison in progressLineOnTerminal() would fail.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    const QByteArray program = QFile::encodeName(ReaderCli());
    const QByteArray out = QFile::encodeName(outPath);
    // Owns the bytes that argv points into. It must stay alive and unchanged from the moment the
    // pointers are taken until posix_spawn has returned. The program's own path comes first, as
    // argv[0].
    QList<QByteArray> argumentBytes{program};
    for (const QString &argument : arguments)
        argumentBytes << argument.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    // posix_spawn finds the end of the arguments by this null pointer, as there is no count.
    argv.push_back(nullptr);
    // The actions run in the child in the order they are added. The terminal must be duplicated
    // onto descriptor 2 before its original descriptor is closed; the other way round there would
    // be nothing left to duplicate.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty, so a command that reads it meets the end at once instead of waiting
    // for the test's own input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, slave);
    pid_t pid = 0;
    // Returns an error number rather than -1 with errno, hence the comparison with 0 below. The
    // program is given as a path and is not searched for in PATH.
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The test's own copy has to go before the read loop. As long as it is open the terminal still
    // has a user on that side, and the loop would not see the program's end but run into its
    // time-out.
    close(slave);
    if (spawned != 0) {
        close(master);
        return run;
    }
    // Read until the program's end closes the terminal's last other side.
    for (;;) {
        // The time-out applies to each wait for output, not to the whole run: every chunk that
        // arrives starts it anew.
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, RunTimeoutMs) <= 0)
            break;
        char buffer[4096];
        // On Linux the read fails with EIO once the last descriptor of the other side is closed,
        // so a negative result is the usual end of the output here and not an error to report.
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        run.err.append(buffer, got);
    }
    close(master);
    int status = 0;
    // Only a normal exit sets the code. A program ended by a signal leaves the field as it was
    // constructed.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    // Read after waitpid, when the program can write no more, so the content is complete.
    QFile outFile(outPath);
    if (outFile.open(QIODevice::ReadOnly))
        run.out = outFile.readAll();
    return run;
}

// reader-cli as a shell with "ulimit -f" runs it (programrun.h).
Run RunCliLimited(const QStringList &arguments, rlim_t fileSizeLimit, const QString &outPath = QString())
{
    return RunWithFileSizeLimit(ReaderCli(), arguments, fileSizeLimit, outPath, RunTimeoutMs);
}

// A card list file of count cards, numbers above 2^32, outputs of every kind.
QByteArray CardListOf(int count, quint64 firstNumber = 5000000000ull)
{
    // Card 1 of the default list is "Name1;1021;5000007919": i % 3 gives the first output digit,
    // so the codes go round 0021, 1021 and 2021. The numbers rise by 7919 from card to card, so
    // they are distinct and already in the order in which a reader's table is read back.
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += "Name" + QByteArray::number(i) + ';' + QByteArray::number(i % 3) + "021;"
            + QByteArray::number(firstNumber + quint64(i) * 7919) + "\r\n";
    }
    return bytes;
}

// Text that is not a JSON array gives an empty array, so bad output shows up as a wrong size or a
// missing value in the caller's checks.
QJsonArray CardsOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array();
}

// The entries of list --json by serial.
QHash<QString, QJsonObject> ListedBySerial(const QByteArray &json)
{
    // Readers that share a serial fall together into one entry here. sharedSerialIsNotUsed()
    // therefore goes through the array itself.
    QHash<QString, QJsonObject> listed;
    for (const QJsonValue &entry : QJsonDocument::fromJson(json).array())
        listed.insert(entry["serial"].toString(), entry.toObject());
    return listed;
}

// The serials of list --json, in its order.
QStringList ListedSerials(const QByteArray &json)
{
    // Keeps duplicates and order, which ListedBySerial() does not. writeAllRunsTheReadersAtOnce()
    // builds its expected output from this order.
    QStringList serials;
    for (const QJsonValue &entry : QJsonDocument::fromJson(json).array())
        serials << entry["serial"].toString();
    return serials;
}

// How long the run took, with the run.
std::pair<Run, qint64> TimedRun(const QStringList &arguments)
{
    // Measures wall time from before the program's start to after its end, on a clock that changes
    // of the system time do not move. Starting the program is part of the figure, so the limits
    // the callers set need room for it.
    QElapsedTimer timer;
    timer.start();
    Run run = RunCli(arguments);
    return {run, timer.elapsed()};
}

// The next line a running watch prints, as a JSON object.
QJsonObject NextJsonLine(QProcess &watch)
{
    // Lines already buffered are used before any waiting. Two events can arrive in one read, and
    // waiting for new data would then run out although the second line is there. A time-out or the
    // end of the program gives an empty object, which fails the caller's comparison.
    while (!watch.canReadLine()) {
        if (!watch.waitForReadyRead(RunTimeoutMs))
            return {};
    }
    return QJsonDocument::fromJson(watch.readLine()).object();
}

} // namespace

class tst_E2eCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listShowsEveryReader();
    void infoAsJson();
    void settingsSaveSurvivesRestart();
    void speedTheReaderDoesNotTakeSendsNothing();
    void refusalIsNoAnswer_data();
    void refusalIsNoAnswer();
    void addressOfNoStationNeedsForce_data();
    void addressOfNoStationNeedsForce();
    void valueNoReaderHoldsIsFlagged_data();
    void valueNoReaderHoldsIsFlagged();
    void watchNamesAReplyThatIsNoCard_data();
    void watchNamesAReplyThatIsNoCard();
    void strictRefusesATableWithFindings_data();
    void strictRefusesATableWithFindings();
    void infoJsonWithARefusedSetting_data();
    void infoJsonWithARefusedSetting();
    void refusedTableWriteIsAFailure();
    void writtenTableIsStoredAsTheseBytes();
    void cardsWriteAllStoresTheTableOnEveryReader();
    void sharedSerialIsNotUsed();
    void progressLineOnTerminal_data();
    void progressLineOnTerminal();
    void verifyCatchesAStoreThatDiffers();
    void readerGoneMidWriteExitsThree();
    void compareWithReader();
    void writeAllRunsTheReadersAtOnce();
    void listAsksEveryReaderAtOnce();
    void readersPastTheDescriptorLimit_data();
    void readersPastTheDescriptorLimit();
    void readerInUseNamesItsHolder();
    void backupsPerReader_data();
    void backupsPerReader();
    void restoreNamesReadersAndFilesWithoutTheOther();
    void jsonExportIsTakenBack();
    void csvIsToldFromContent();
    void excelWorkbooksBothWays();
    void doubtfulEntriesAreNamed();
    void fileWithoutCardsIsRefused_data();
    void fileWithoutCardsIsRefused();
    void oneLanguageARun_data();
    void oneLanguageARun();
    void readerLinesInTheRunsLanguage();
    void longValuesAreCutWhenShown_data();
    void longValuesAreCutWhenShown();
    void readToFileOnFullDiskKeepsOldFile();
    void readIntoEveryKindOfFile_data();
    void readIntoEveryKindOfFile();
    void fileSizeLimitIsAnErrorNotADeath_data();
    void fileSizeLimitIsAnErrorNotADeath();
    void failedWorkbookSaysOneLine();
    void unwritableStandardOutputExitsTwo_data();
    void unwritableStandardOutputExitsTwo();
    void cardsReadFormats_data();
    void cardsReadFormats();
    void watchPrintsPresentedCard();
    void watchFollowsAReplug();
    void watchJsonLinesAndReaderEvents();
    void infoSettingsAndWatchOfEveryReader();
    void longSerialNamesTheReaderEitherWay_data();
    void longSerialNamesTheReaderEitherWay();
    void helpNamesEveryOption_data();
    void helpNamesEveryOption();
    void badUsageExitsTwo_data();
    void badUsageExitsTwo();
    void noReaderExitsThree_data();
    void noReaderExitsThree();
    void missingBridgeExitsThree();

private:
    bool startReaders();
    // One more emulated reader; null when it did not start.
    EmulatorProcess *startReader(const QStringList &arguments);
    // Valid only between init() and cleanup(), as the folder does not exist outside them. The
    // _data slots run before init() and cannot call it.
    QString path(const QString &name) const { return m_runtime->filePath(name); }
    bool writeFile(const QString &name, const QByteArray &bytes) const;

    // Declared before the readers so that it is destroyed after them, the order that cleanup()
    // keeps too.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EmulatorProcess> m_a;
    std::unique_ptr<EmulatorProcess> m_b;
    // Holds pointers rather than the objects, so the addresses that startReader() gives out stay
    // valid when the vector grows.
    std::vector<std::unique_ptr<EmulatorProcess>> m_more;
};

// Runs before every row. Because the environment is set here, in the test process, it reaches both
// the emulators and every reader-cli started later, by whichever of the helpers.
void tst_E2eCli::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    // The emulators register, and reader-cli's bridge looks, in this folder only.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

// The readers end before their folder is removed, since they register in it and one keeps its
// state file there. The pointers from startReader() are dead after this.
void tst_E2eCli::cleanup()
{
    m_a.reset();
    m_b.reset();
    m_more.clear();
    m_runtime.reset();
}

// A keeps its settings and table in a.txt, which lets a test restart it or look at what it stored;
// B keeps no file. B also has its own version and a product ID with leading zeros. If A does not
// start, B is not tried.
bool tst_E2eCli::startReaders()
{
    m_a = std::make_unique<EmulatorProcess>();
    m_b = std::make_unique<EmulatorProcess>();
    return m_a->start({"--serial", SerialA, "--state", path("a.txt")})
        && m_b->start({"--serial", SerialB, "--version", VersionB, "--vid-pid", "1209:00a5"});
}

// The reader belongs to m_more until cleanup(), even when it fails to start; callers must not
// delete what they get.
EmulatorProcess *tst_E2eCli::startReader(const QStringList &arguments)
{
    m_more.push_back(std::make_unique<EmulatorProcess>());
    return m_more.back()->start(arguments) ? m_more.back().get() : nullptr;
}

// Replaces an existing file. A name may hold a subfolder, as "backup/CLI000A.txt" does, but the
// folder must be there already. A short write counts as a failure.
bool tst_E2eCli::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void tst_E2eCli::listShowsEveryReader()
{
    QVERIFY(startReaders());

    const Run human = RunCli({"list"});
    QCOMPARE(human.exitCode, 0);
    // Looked for one by one, so the order of the two readers in the list does not matter.
    QVERIFY2(human.out.contains("CLI000A  1209:0001  1.14\n"), human.out);
    QVERIFY2(human.out.contains("CLI000B  1209:00a5  2.07\n"), human.out);

    const Run json = RunCli({"list", "--json"});
    QCOMPARE(json.exitCode, 0);
    QJsonArray readers = QJsonDocument::fromJson(json.out).array();
    QCOMPARE(readers.size(), 2);
    // Takes B from whichever of the two places it stands in. If B is in neither, the serial
    // comparison below fails.
    QJsonObject b = readers.at(0)["serial"] == SerialB ? readers.at(0).toObject() : readers.at(1).toObject();
    QCOMPARE(b["serial"].toString(), SerialB);
    QCOMPARE(b["vid"].toString(), "1209");
    // The IDs are strings of four hexadecimal digits; as a number this one would lose its leading
    // zeros.
    QCOMPARE(b["pid"].toString(), "00a5");
    QCOMPARE(b["version"].toString(), VersionB);
}

void tst_E2eCli::infoAsJson()
{
    QVERIFY(startReaders());
    const Run run = RunCli({"info", "--reader", SerialB, "--json"});
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error{};
    const QJsonObject info = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(info["serial"].toString(), SerialB);
    QCOMPARE(info["version"].toString(), VersionB);
    // Zero is the right answer here, so the default is -1: a mode that is missing or not a number
    // would otherwise pass as 0.
    QCOMPARE(info["mode"].toInt(-1), 0);
    QCOMPARE(info["address"].toString(), "F0");
    QCOMPARE(info["speed"].toInt(), 19200);
}

void tst_E2eCli::settingsSaveSurvivesRestart()
{
    QVERIFY(startReaders());
    const Run write = RunCli({"settings", "--reader", SerialA, "--mode", "1", "--address", "3C", "--speed",
                              "57600", "--save"});
    QCOMPARE(write.exitCode, 0);
    // One line per step in the order mode, address, speed, save. The comparison is exact, so a
    // step that is left out or reported twice fails.
    QCOMPARE(write.out, "mode 1: ok\naddress 3C: ok\nspeed 57600: ok\nsave: ok\n");

    // A restarted reader holds what was saved, as a reader keeps its flash memory.
    QVERIFY(m_a->quit());
    // Only the state file links this process with the one that was told to save. The old one has
    // ended by now, so there are never two readers with this serial.
    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA, "--state", path("a.txt")}));
    const Run read = RunCli({"settings", "--reader", SerialA});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.out, "mode     1\naddress  3C\nspeed    57600\n");
    // The other reader was not touched.
    const Run other = RunCli({"settings", "--reader", SerialB});
    // B's values are also the ones a fresh reader starts with, as infoAsJson() sees them, so they
    // show that --reader kept the changes to A.
    QCOMPARE(other.out, "mode     0\naddress  F0\nspeed    19200\n");
}

void tst_E2eCli::speedTheReaderDoesNotTakeSendsNothing()
{
    QVERIFY(startReaders());
    // A speed the reader does not take stops the command before the mode,
    // which comes first, is sent.
    const Run run = RunCli({"settings", "--reader", SerialA, "--mode", "1", "--speed", "12345"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("--speed is one of the reader's speeds 9600, 19200, 38400, 57600, 115200, not 12345"),
             run.err);
    // Not even "mode 1: ok" is printed, and the settings read back next still show mode 0: the
    // whole command line is checked before the first step is sent.
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(RunCli({"settings", "--reader", SerialA}).out, "mode     0\naddress  F0\nspeed    19200\n");
}

void tst_E2eCli::refusalIsNoAnswer_data()
{
    // The first column is the command the reader refuses, the others what the run must give. None
    // of the argument lists names a reader, which works because only one is attached.
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // No "save: ok" on standard output: a step that was refused appears on standard error alone.
    QTest::newRow("save") << "SAVECONFIG" << QStringList{"settings", "--save"} << 1 << QByteArray()
                          << QByteArray("CLI000A: save: refused by the reader (ERROR=SAVECONFIG)\n");
    QTest::newRow("address written") << "MODBUS_ADDR" << QStringList{"settings", "--address", "3C"} << 1
                                     << QByteArray()
                                     << QByteArray("CLI000A: address 3C: refused by the reader (ERROR=MODBUS_ADDR)\n");
    QTest::newRow("address read") << "MODBUS_ADDR" << QStringList{"settings"} << 1
                                  << QByteArray("mode     0\naddress  (no reply)\nspeed    19200\n")
                                  << QByteArray("CLI000A: the reader did not answer every settings query\n");
    // A refused query is an unknown value; the other settings are still read.
    QTest::newRow("speed read") << "MODBUS_SPEED" << QStringList{"settings"} << 1
                                << QByteArray("mode     0\naddress  F0\nspeed    (no reply)\n")
                                << QByteArray("CLI000A: the reader did not answer every settings query\n");
    QTest::newRow("mode read") << "DEVICE_MODE" << QStringList{"settings"} << 1
                               << QByteArray("mode     (no reply)\naddress  F0\nspeed    19200\n")
                               << QByteArray("CLI000A: the reader did not answer every settings query\n");
    // A refused step is reported, and the steps after it still run.
    QTest::newRow("speed written, then the save")
        << "MODBUS_SPEED" << QStringList{"settings", "--address", "3C", "--speed", "57600", "--save"} << 1
        << QByteArray("address 3C: ok\nsave: ok\n")
        << QByteArray("CLI000A: speed 57600: refused by the reader (ERROR=MODBUS_SPEED)\n");
    QTest::newRow("mode written, then the save")
        << "DEVICE_MODE" << QStringList{"settings", "--mode", "1", "--save"} << 1 << QByteArray("save: ok\n")
        << QByteArray("CLI000A: mode 1: refused by the reader (ERROR=DEVICE_MODE)\n");
    // The one row that exits with 0. For list a version is extra information, and the reader is
    // still listed, with "(no reply)" in its place.
    QTest::newRow("version") << "VERSION" << QStringList{"list"} << 0
                             << QByteArray("CLI000A  1209:0001  (no reply)\n") << QByteArray();
}

void tst_E2eCli::refusalIsNoAnswer()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // A reader that answers the command with "ERROR=<name>;", as one it does not know.
    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA, "--refuse", refused}));
    const Run run = RunCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Both streams are compared whole, so a refusal cannot also be reported as a success, nor a
    // message appear that the row does not name.
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

// A Modbus station address is 01 to F7: 00 (broadcast) and F8 to FF
// (reserved) are refused before anything reaches the reader, unless --force.
void tst_E2eCli::addressOfNoStationNeedsForce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err"); // a part of it
    QTest::addColumn<QByteArray>("held"); // the address the reader then holds

    const QByteArray rule("a Modbus station address is 01 to F7 (00 is broadcast, F8 to FF reserved); "
                          "--force sends it all the same");
    QTest::newRow("00") << QStringList{"--mode", "1", "--address", "00"} << 2 << QByteArray()
                        << QByteArray("--address 00 is the broadcast address: ") + rule << QByteArray("F0");
    QTest::newRow("0") << QStringList{"--address", "0"} << 2 << QByteArray()
                       << QByteArray("--address 0 is the broadcast address: ") + rule << QByteArray("F0");
    QTest::newRow("F8") << QStringList{"--address", "F8"} << 2 << QByteArray()
                        << QByteArray("--address F8 is reserved: ") + rule << QByteArray("F0");
    QTest::newRow("ff") << QStringList{"--address", "ff"} << 2 << QByteArray()
                        << QByteArray("--address ff is reserved: ") + rule << QByteArray("F0");
    QTest::newRow("F7") << QStringList{"--address", "F7"} << 0 << QByteArray("address F7: ok\n") << QByteArray()
                        << QByteArray("F7");
    QTest::newRow("01") << QStringList{"--address", "01"} << 0 << QByteArray("address 01: ok\n") << QByteArray()
                        << QByteArray("01");
    QTest::newRow("00 with --force") << QStringList{"--address", "00", "--force"} << 0
                                     << QByteArray("address 00: ok\n") << QByteArray() << QByteArray("00");
    QTest::newRow("FF with --force") << QStringList{"--force", "--address", "FF"} << 0
                                     << QByteArray("address FF: ok\n") << QByteArray() << QByteArray("FF");
    // --force lifts the station rule only: the reader takes no other text.
    QTest::newRow("not hexadecimal, even with --force") << QStringList{"--address", "ZZ", "--force"} << 2
        << QByteArray() << QByteArray("--address is one or two hexadecimal digits, not \"ZZ\"") << QByteArray("F0");
    QTest::newRow("--force without a setting") << QStringList{"--save", "--force"} << 2 << QByteArray()
                                               << QByteArray("--force goes with --mode, --address or --speed")
                                               << QByteArray("F0");
}

void tst_E2eCli::addressOfNoStationNeedsForce()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, held);

    QVERIFY(startReaders());
    const Run run = RunCli(QStringList{"settings", "--reader", SerialA} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    QVERIFY2(run.err.contains(err), run.err);
    // Nothing else went out either: the mode stays as it was.
    QCOMPARE(RunCli({"settings", "--reader", SerialA}).out, "mode     0\naddress  " + held + "\nspeed    19200\n");
}

// What a reader reports that no reader holds is printed as it came, said to
// be so, and fails the command; it is never passed on as if valid.
void tst_E2eCli::valueNoReaderHoldsIsFlagged_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err"); // a part of it

    QTest::newRow("mode 2") << "DEVICE_MODE=2" << 1
        << QByteArray("mode     2 (not 0 or 1)\naddress  F0\nspeed    19200\n")
        << QByteArray("CLI000A: DevMode: the reader reported mode 2, while a reader's modes are 0 and 1\n"
                      "CLI000A: the reader reports settings that no reader holds\n");
    QTest::newRow("speed 12345") << "MODBUS_SPEED=12345" << 1
        << QByteArray("mode     0\naddress  F0\nspeed    12345 (not a speed of the reader)\n")
        << QByteArray("CLI000A: ModBusSpeed: the reader reported the speed 12345, while a reader's speeds are "
                      "9600, 19200, 38400, 57600, 115200\n");
    QTest::newRow("address of three digits") << "MODBUS_ADDR=1A3" << 1
        << QByteArray("mode     0\naddress  1A3 (not one or two hexadecimal digits)\nspeed    19200\n")
        << QByteArray("CLI000A: ModBusAddr: the reader reported the address \"1A3\", not one or two hexadecimal digits\n");
    // A speed of the reader's list is a setting like any other.
    QTest::newRow("speed 38400") << "MODBUS_SPEED=38400" << 0
        << QByteArray("mode     0\naddress  F0\nspeed    38400\n") << QByteArray();
}

void tst_E2eCli::valueNoReaderHoldsIsFlagged()
{
    QFETCH(QString, answer);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA, "--answer", answer}));
    const Run run = RunCli({"settings"});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    QVERIFY2(run.err.contains(err), run.err);
    if (err.isEmpty())
        QCOMPARE(run.err, QByteArray());
    QCOMPARE(RunCli({"info"}).exitCode, exitCode);
}

// A card number reply that is no unsigned 64-bit number is no card: watch
// prints nothing for it on standard output and names it once on standard
// error, neither passing it on nor dropping it silently.
void tst_E2eCli::watchNamesAReplyThatIsNoCard_data()
{
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("negative") << QByteArray("-5");
    QTest::newRow("23 digits") << QByteArray("12345678901234567890123");
    QTest::newRow("not a number") << QByteArray("12ab");
}

void tst_E2eCli::watchNamesAReplyThatIsNoCard()
{
    QFETCH(QByteArray, reply);

    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA, "--answer", "CARDNUMBER=" + QString::fromLatin1(reply)}));
    QProcess watch;
    watch.start(ReaderCli(), {"watch"});
    QVERIFY(watch.waitForStarted());
    // Several polls, every one answered so.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!m_a->waitForLine("CARDNUMBER=?;").isNull());
    watch.terminate();
    QVERIFY(watch.waitForFinished(RunTimeoutMs));
    QCOMPARE(watch.exitCode(), 0);
    QCOMPARE(watch.readAllStandardOutput(), QByteArray());
    const QByteArray err = watch.readAllStandardError();
    const QByteArray line = "CLI000A: The reader reported the card number \"" + reply
                          + "\": that is no card number (a whole number from 0 to 18446744073709551615); no card taken\n";
    QCOMPARE(err, line);
}

// cards write --strict refuses, before any reader is touched and naming each
// row, a table with a card number in more than one row, the card 0 or more
// than 250 cards; without it repeated numbers stay warnings.
void tst_E2eCli::strictRefusesATableWithFindings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err"); // a part of it
    QTest::addColumn<int>("stored");     // cards the reader holds afterwards

    const QByteArray repeated("A;0001;77\r\nB;0002;88\r\nC;0001;077\r\nD;0000;99\r\nE;0000;88\r\n");
    QTest::newRow("repeated numbers, --strict") << repeated << true << 2
        << QByteArray(": --strict: nothing was written:\nCard number 77 is repeated in rows 1, 3\n"
                      "Card number 88 is repeated in rows 2, 5\n")
        << 0;
    QTest::newRow("repeated numbers, warned") << repeated << false << 0
        << QByteArray("CLI000A: Card number 77 is repeated in rows 1, 3\n") << 5;
    QTest::newRow("a clean table, --strict") << CardListOf(3) << true << 0 << QByteArray() << 3;
    QTest::newRow("card 0, --strict") << QByteArray("A;0001;77\r\nB;0002;0\r\n") << true << 2
                                      << QByteArray("Row 2: card number 0") << 0;
    QTest::newRow("251 cards, --strict") << CardListOf(251) << true << 2
                                         << QByteArray("holds more than 250 cards") << 0;
}

void tst_E2eCli::strictRefusesATableWithFindings()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, strict);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(int, stored);

    QVERIFY(startReaders());
    QVERIFY(writeFile("cards.txt", file));
    QStringList arguments{"cards", "write", path("cards.txt"), "--reader", SerialA};
    if (strict)
        arguments << "--strict";
    const Run run = RunCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err);
    if (exitCode != 0)
        QVERIFY(m_a->waitForLine("WRITECARD", 300).isNull());
    QVERIFY(m_a->command("show", "card table: " + QByteArray::number(stored) + " card"));

    // The same for each reader's own file of a folder.
    if (strict && exitCode == 2 && stored == 0) {
        QVERIFY(QDir(path("from")).mkpath("."));
        QVERIFY(writeFile("from/" + QString(SerialA) + ".txt", file));
        const Run from = RunCli({"cards", "write", "--from", path("from"), "--reader", SerialA, "--strict"});
        QCOMPARE(from.exitCode, 2);
        QVERIFY2(from.err.contains(err), from.err);
    }
}

void tst_E2eCli::infoJsonWithARefusedSetting_data()
{
    QTest::addColumn<QString>("refused");
    // The key that must be null in the JSON. The slot takes the other of speed and mode as the one
    // that must still have its value.
    QTest::addColumn<QString>("unknown");

    QTest::newRow("speed") << "MODBUS_SPEED" << "speed";
    QTest::newRow("mode") << "DEVICE_MODE" << "mode";
}

void tst_E2eCli::infoJsonWithARefusedSetting()
{
    QFETCH(QString, refused);
    QFETCH(QString, unknown);

    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA, "--refuse", refused}));
    const Run run = RunCli({"info", "--json"});
    // The code reports the missing value, yet the JSON is complete and well formed: a script can
    // use the rest.
    QCOMPARE(run.exitCode, 1);
    QJsonParseError error{};
    const QJsonObject info = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The refused setting is unknown; the others are there as the reader holds them.
    QVERIFY2(info[unknown].isNull(), run.out);
    QCOMPARE(info["address"].toString(), "F0");
    QCOMPARE(info["version"].toString(), "1.14");
    // With mode refused this checks speed against 19200, with speed refused it checks mode against
    // 0. The default -1 keeps a missing value from passing as mode 0.
    QCOMPARE(info.value(unknown == "mode" ? "speed" : "mode").toInt(-1), unknown == "mode" ? 19200 : 0);
    QCOMPARE(run.err, QByteArray("CLI000A: the reader did not answer every settings query\n"));
}

void tst_E2eCli::refusedTableWriteIsAFailure()
{
    // The reader holds a table of its own, and refuses to take another.
    QVERIFY(writeFile("a.txt", "card=111,0\ncard=222,1\n"));
    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA, "--state", path("a.txt"), "--refuse", "WRITECARD"}));
    // Records whose bytes hold "=;" and acknowledgement bytes.
    QByteArray file;
    for (const quint64 number : {0x063B3Dull, 0x3B3D06ull, 0x06063B3Dull, 0x3D3B06063B3Dull, 0x3B3Dull})
        file += "A;0000;" + QByteArray::number(number) + "\r\n";

    const Run run = RunCli({"cards", "write", "-"}, file);

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains("CLI000A: Card write failed: the reader answered \"ERROR=WRITECARD;\" (write command)\n"
                              "CLI000A: the card table was not written\n"),
             run.err);
    QVERIFY(m_a->command("show", "card table: 2 cards"));
    QFile state(path("a.txt"));
    QVERIFY(state.open(QIODevice::ReadOnly));
    QCOMPARE(state.readAll(), QByteArray("card=111,0\ncard=222,1\n"));
}

// The records a write leaves in the reader, against bytes written out here:
// a write read back by the same code would pass with any byte order. The
// reader needs the pacing (each block after the last one's acknowledgement
// and a pause), and answers a little late, so that a write that does not
// wait for its acknowledgements loses its table.
void tst_E2eCli::writtenTableIsStoredAsTheseBytes()
{
    EmulatorProcess *reader = startReader({"--serial", "CLIREC1", "--state", path("records.txt"), "--strict-pacing",
                                           "--reply-delay", "20"});
    QVERIFY(reader);
    // Typed out of order; six records are 72 bytes, a full block and a last
    // one of 8 bytes that cuts the sixth record.
    QVERIFY(writeFile("records-in.txt", "A;1000;72623859790382856\r\n"
                                        "B;2101;1234567890123\r\n"
                                        "C;0001;1\r\n"
                                        "D;2222;18446744073709551615\r\n"
                                        "E;0010;256\r\n"
                                        "F;0100;4294967296\r\n"));
    // Each record: the card number, 8 bytes little-endian, then the outputs,
    // 3 bits an output from output 1 up, 4 bytes little-endian; sorted by
    // card number.
    const QByteArrayList records{
        "01 00 00 00 00 00 00 00  01 00 00 00",
        "00 01 00 00 00 00 00 00  08 00 00 00",
        "00 00 00 00 01 00 00 00  40 00 00 00",
        "cb 04 fb 71 1f 01 00 00  41 04 00 00",
        "08 07 06 05 04 03 02 01  00 02 00 00",
        "ff ff ff ff ff ff ff ff  92 04 00 00",
    };
    QByteArrayList expected;
    for (const QByteArray &hex : records) {
        const QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
        QCOMPARE(bytes.size(), 12);
        quint64 number = 0;
        quint32 outputs = 0;
        for (int i = 7; i >= 0; --i)
            number = (number << 8) | quint8(bytes[i]);
        for (int i = 11; i >= 8; --i)
            outputs = (outputs << 8) | quint8(bytes[i]);
        expected << "card=" + QByteArray::number(number) + ',' + QByteArray::number(outputs);
    }

    const Run run = RunCli({"cards", "write", path("records-in.txt"), "--reader", "CLIREC1"});
    QVERIFY2(run.exitCode == 0, run.err);
    QVERIFY(!reader->waitForLine("card table stored: 6 cards").isNull());
    QFile state(path("records.txt"));
    QVERIFY(state.open(QIODevice::ReadOnly));
    QByteArrayList stored;
    for (const QByteArray &line : state.readAll().split('\n')) {
        if (line.startsWith("card="))
            stored << line;
    }
    QCOMPARE(stored, expected);
}

void tst_E2eCli::cardsWriteAllStoresTheTableOnEveryReader()
{
    QVERIFY(startReaders());
    QVERIFY(writeFile("cards.txt", CardListOf(250)));

    const Run write = RunCli({"cards", "write", path("cards.txt"), "--all", "--verify"});
    QCOMPARE(write.exitCode, 0);
    // Looked for one at a time, as this test does not fix which reader reports first.
    QVERIFY2(write.out.contains("CLI000A: wrote and verified 250 cards\n"), write.out);
    QVERIFY2(write.out.contains("CLI000B: wrote and verified 250 cards\n"), write.out);
    // Standard error is not a terminal here: no progress line, nothing at all.
    QCOMPARE(write.err, QByteArray());

    const Run a = RunCli({"cards", "read", "--reader", SerialA, "--format", "json"});
    const Run b = RunCli({"cards", "read", "--reader", SerialB, "--format", "json"});
    QCOMPARE(a.exitCode, 0);
    QCOMPARE(b.exitCode, 0);
    const QJsonArray stored = CardsOf(a.out);
    QCOMPARE(stored.size(), 250);
    // Both readers got the same file, so one comparison covers all 250 entries of B, and the
    // values below need checking in A only.
    QCOMPARE(CardsOf(b.out), stored);
    // Sent sorted by card number; the number above 2^32 kept whole.
    QCOMPARE(stored.first()["number"].toString(), "5000000000");
    // The last of the 250 numbers is 5000000000 + 249 * 7919 = 5001971831. Cut to 32 bits it would
    // be a different number.
    QCOMPARE(stored.last()["number"].toString(), QString::number(5000000000ull + 249 * 7919));
    // The second card has i = 1, so its first output digit is 1 % 3 = 1 and its code 1021.
    QCOMPARE(stored.at(1)["outputs"].toString(), "1021");
}

void tst_E2eCli::sharedSerialIsNotUsed()
{
    // Two readers whose firmware reports one serial, beside a third of its own.
    m_a = std::make_unique<EmulatorProcess>();
    m_b = std::make_unique<EmulatorProcess>();
    // A local object, so it ends when this function returns, also after a failed check, and so
    // before cleanup() removes the folder.
    EmulatorProcess twin;
    QVERIFY(m_a->start({"--serial", SerialA}));
    QVERIFY(m_b->start({"--serial", "DUP", "--vid-pid", "1209:0001"}));
    QVERIFY(twin.start({"--serial", "DUP", "--vid-pid", "1209:0002"}));

    const Run list = RunCli({"list"});
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.out.contains("DUP  1209:0001  (serial shared)\n"), list.out);
    QVERIFY2(list.out.contains("DUP  1209:0002  (serial shared)\n"), list.out);
    // Both twins must have an entry of their own. The lookup by serial would show only one of
    // them, so the array is walked here.
    const QJsonArray listed = QJsonDocument::fromJson(RunCli({"list", "--json"}).out).array();
    QCOMPARE(listed.size(), 3);
    for (const QJsonValue &entry : listed)
        QCOMPARE(entry["status"].toString(), entry["serial"] == "DUP" ? "serial shared" : "ok");

    const Run info = RunCli({"info", "--reader", "DUP"});
    // The reader named is attached but ambiguous, which counts as a bad choice; 3 is for a reader
    // that is not there.
    QCOMPARE(info.exitCode, 2);
    QVERIFY2(info.err.contains("2 readers report the serial DUP and cannot be told apart"), info.err);

    // The others are written; the two are named once and not touched.
    const Run write = RunCli({"cards", "write", "-", "--all"}, CardListOf(3));
    // Gives 2 although CLI000A was written, so a script notices that --all did not reach all
    // readers. The line on standard output tells which one was done.
    QCOMPARE(write.exitCode, 2);
    QCOMPARE(write.out, QByteArray("CLI000A: wrote 3 cards\n"));
    QCOMPARE(write.err, QByteArray("reader-cli: 2 readers report the serial DUP and cannot be told apart; attach them "
                                   "one at a time; nothing was written to them\n"));
    // Asked of the emulators directly, because reader-cli has no way to address either of the two.
    QVERIFY(m_b->command("show", "card table: 0 cards"));
    QVERIFY(twin.command("show", "card table: 0 cards"));
}

void tst_E2eCli::progressLineOnTerminal_data()
{
    QTest::addColumn<int>("cardCount");
    QTest::addColumn<QByteArray>("progress");
    QTest::addColumn<QByteArray>("out");

    // 250 cards are 46 full blocks and a last one; each block rewrites the
    // line in place, and the line is ended once the write is over.
    QByteArray lines;
    // The carriage return goes back to the start of the line and ESC [ K erases what is left of
    // the old text. The terminal thus gets 47 pieces in a row, from "block 1 of 47" to "block 47
    // of 47", with no line feed between them.
    for (int block = 1; block <= 47; ++block)
        lines += "\rCLI000A: writing block " + QByteArray::number(block) + " of 47\x1b[K";
    QTest::newRow("250 cards") << 250 << lines + '\n' << QByteArray("CLI000A: wrote 250 cards\n");
    // Four blocks end too soon for a progress line to help.
    QTest::newRow("16 cards") << 16 << QByteArray() << QByteArray("CLI000A: wrote 16 cards\n");
    // One card, to check the singular "card" in the result line.
    QTest::newRow("1 card") << 1 << QByteArray() << QByteArray("CLI000A: wrote 1 card\n");
}

void tst_E2eCli::progressLineOnTerminal()
{
    QFETCH(int, cardCount);
    QFETCH(QByteArray, progress);
    QFETCH(QByteArray, out);

    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA}));
    QVERIFY(writeFile("cards.txt", CardListOf(cardCount)));

    // Standard output goes to a file and only standard error to the terminal, so the progress text
    // and the result can be compared apart from each other.
    const Run write = RunCliOnTerminal({"cards", "write", path("cards.txt")}, path("out.txt"));
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.out, out);
    QCOMPARE(write.err, progress);
}

void tst_E2eCli::verifyCatchesAStoreThatDiffers()
{
    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA}));
    m_b = std::make_unique<EmulatorProcess>();
    // A reader whose memory fails on the third record of every table.
    QVERIFY(m_b->start({"--serial", SerialB, "--corrupt-record", "3"}));

    const Run run = RunCli({"cards", "write", "-", "--all", "--verify"}, CardListOf(10));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains("CLI000A: wrote and verified 10 cards\n"), run.out);
    QVERIFY2(!run.out.contains("CLI000B"), run.out);
    QVERIFY2(run.err.contains("CLI000B: Verification failed"), run.err);
    QVERIFY2(run.err.contains("CLI000B: the card table was not verified"), run.err);

    // Without --verify the same write reports success: only a check can tell.
    QCOMPARE(RunCli({"cards", "write", "-", "--reader", SerialB}, CardListOf(10)).exitCode, 0);
}

void tst_E2eCli::readerGoneMidWriteExitsThree()
{
    // The reader is pulled out after 1000 bytes of the table: not a refusal
    // but no reader, which a script may wait out and try again.
    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA, "--drop-after-bytes", "1000"}));
    QVERIFY(writeFile("cards.txt", CardListOf(250)));
    const Run run = RunCli({"cards", "write", path("cards.txt")});
    // A refused table gives 1, as in refusedTableWriteIsAFailure(). The reader's lines come first
    // and the reason for the code, that it went away, last.
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("CLI000A: the card table was not written\nreader-cli: reader CLI000A went away\n"),
             run.err);
}

void tst_E2eCli::compareWithReader()
{
    QVERIFY(startReaders());
    QVERIFY(writeFile("reader.txt", "A;0001;100\r\nB;0002;200\r\nC;0010;300\r\n"));
    // The starting table for all three comparisons below: 100 with 0001, 200 with 0002 and 300
    // with 0010. Comparing does not change it.
    QCOMPARE(RunCli({"cards", "write", path("reader.txt"), "--reader", SerialA}).exitCode, 0);

    const Run same = RunCli({"cards", "compare", path("reader.txt"), "--reader", SerialA});
    QCOMPARE(same.exitCode, 0);
    QCOMPARE(same.out, "3 cards match, 0 only in file, 0 only in reader, 0 with other outputs\n");

    // 0200 and 200 are one card; 300's outputs differ; 100 is only in the
    // reader and 400 only in the file.
    QVERIFY(writeFile("file.txt", "B;0002;0200\r\nC;0020;300\r\nD;0001;400\r\n"));
    const Run differs = RunCli({"cards", "compare", path("file.txt"), "--reader", SerialA});
    // Differences give 1, as diff does, so a script can tell them from a comparison that could not
    // be made.
    QCOMPARE(differs.exitCode, 1);
    QVERIFY2(differs.out.contains("only in file    400  file 0001  D\n"), differs.out);
    QVERIFY2(differs.out.contains("only in reader  100  reader 0001\n"), differs.out);
    QVERIFY2(differs.out.contains("outputs differ  300  file 0020  reader 0010  C\n"), differs.out);
    // The summary must be the last line. The numbers add up: 200 matches, 400 is only in the file,
    // 100 only in the reader, and 300 has other outputs.
    QVERIFY2(differs.out.endsWith("1 card matches, 1 only in file, 1 only in reader, 1 with other outputs\n"),
             differs.out);

    const Run json = RunCli({"cards", "compare", path("file.txt"), "--reader", SerialA, "--json"});
    QCOMPARE(json.exitCode, 1);
    const QJsonObject result = QJsonDocument::fromJson(json.out).object();
    // The expected value is false, so the default is true: a missing key would otherwise pass.
    QCOMPARE(result["same"].toBool(true), false);
    QCOMPARE(result["matching"].toInt(), 1);
    QCOMPARE(result["onlyInFile"].toArray().first()["number"].toString(), "400");
    QCOMPARE(result["onlyInReader"].toArray().first()["number"].toString(), "100");
    QCOMPARE(result["outputsDiffer"].toArray().first()["readerOutputs"].toString(), "0010");
}

void tst_E2eCli::writeAllRunsTheReadersAtOnce()
{
    // Six readers that take the table, one that never answers and one that
    // refuses the table.
    QStringList good;
    // Plain pointers for the questions at the end of the test; m_more owns the readers.
    QList<EmulatorProcess *> goodReaders;
    for (int i = 1; i <= 6; ++i) {
        good << QStringLiteral("PAR%1").arg(i);
        goodReaders << startReader({"--serial", good.last()});
        QVERIFY(goodReaders.last());
    }
    EmulatorProcess *silent = startReader({"--serial", "PARMUTE", "--silent"});
    QVERIFY(silent);
    EmulatorProcess *refusing = startReader({"--serial", "PARREFUSE", "--refuse", "WRITECARD"});
    QVERIFY(refusing);
    QVERIFY(writeFile("cards.txt", CardListOf(250)));

    // The silent reader alone: what its time-out costs a write.
    const auto [alone, aloneMs] = TimedRun({"cards", "write", path("cards.txt"), "--reader", "PARMUTE", "--verify"});
    // A reader that is attached but never answers is a failure of that reader, so 1 and not 3.
    QCOMPARE(alone.exitCode, 1);

    // The same file and the same options as the run with the silent reader alone, so that the two
    // times can be compared.
    const auto [all, allMs] = TimedRun({"cards", "write", path("cards.txt"), "--all", "--verify"});
    // A refusal is the gravest status here.
    QCOMPARE(all.exitCode, 1);
    // One line for each reader that took the table, in the order of list.
    QByteArray expected;
    // The order is taken from list rather than assumed. The two readers that fail have no line on
    // standard output, so they are left out of the expected text.
    for (const QString &serial : ListedSerials(RunCli({"list", "--json"}).out)) {
        if (good.contains(serial))
            expected += serial.toLatin1() + ": wrote and verified 250 cards\n";
    }
    QCOMPARE(all.out, expected);
    QVERIFY2(all.err.contains("PARMUTE: the card table was not verified\n"), all.err);
    QVERIFY2(all.err.contains("PARREFUSE: the card table was not verified\n"), all.err);
    // Every good reader is asked for its count, since the lines on standard output are only the
    // program's word for it. as_const keeps the loop from detaching the list.
    for (EmulatorProcess *reader : std::as_const(goodReaders))
        QVERIFY(reader->command("show", "card table: 250 cards"));
    QVERIFY(silent->command("show", "card table: 0 cards"));
    QVERIFY(refusing->command("show", "card table: 0 cards"));
    // The silent reader waits beside the others, not after them: one after
    // another the eight cost its time-out, the refusal's quiet second and six
    // writes more.
    QVERIFY2(allMs < aloneMs + ReaderReplyTimeoutMs,
             qPrintable(QStringLiteral("all: %1 ms, the silent reader alone: %2 ms").arg(allMs).arg(aloneMs)));
}

void tst_E2eCli::readersPastTheDescriptorLimit_data()
{
    QTest::addColumn<bool>("hardLimit");
    // reader-cli raises a shell's soft limit to the hard one itself.
    QTest::newRow("soft limit") << false;
    // Past the hard limit some readers cannot be opened: the run says why.
    QTest::newRow("hard limit") << true;
}

void tst_E2eCli::readersPastTheDescriptorLimit()
{
    QFETCH(bool, hardLimit);
#ifdef __SANITIZE_ADDRESS__
    // UndefinedBehaviorSanitizer tells whether it may read an object's vptr
    // by writing it through a pipe; with every descriptor taken it can make
    // none, and reports a sound object as a fault.
    if (hardLimit)
        QSKIP("the sanitizers need descriptors of their own to check a program that has none left");
#endif
    constexpr int Readers = 300;
    constexpr rlim_t Descriptors = 256;
    // This test holds three pipes to each emulator.
    rlimit own{};
    getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < rlim_t(8 * Readers))
        QSKIP("the hard limit on open files is too low for this many emulators");
    const rlim_t ownBefore = own.rlim_cur;
    own.rlim_cur = own.rlim_max;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &own) == 0);
    const auto restore = qScopeGuard([&] {
        own.rlim_cur = ownBefore;
        setrlimit(RLIMIT_NOFILE, &own);
    });
    // Replies come late, so that every reader's port is open at the same time.
    for (int i = 0; i < Readers; ++i)
        QVERIFY(startReader({"--serial", QStringLiteral("FD%1").arg(i, 3, 10, QLatin1Char('0')), "--reply-delay", "300"}));

    const Run json = RunWithDescriptorLimit(ReaderCli(), {"list", "--json"}, Descriptors, hardLimit, RunTimeoutMs);
    const QJsonArray listed = QJsonDocument::fromJson(json.out).array();
    QVERIFY2(listed.size() == Readers, json.err.right(3000).constData());
    int opened = 0;
    int short_ = 0;
    for (const QJsonValue &entry : listed) {
        if (entry["status"].toString() == "ok") {
            // A reader that could be opened gets its table read all the same.
            QVERIFY2(!entry["fingerprint"].toString().isEmpty(), qPrintable(entry["serial"].toString()));
            ++opened;
        } else {
            QCOMPARE(entry["status"].toString(), "not opened");
            QCOMPARE(entry["cause"].toString(), "descriptors");
            ++short_;
        }
    }
    if (!hardLimit) {
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(opened, Readers);
        return;
    }
    QVERIFY2(opened > 0 && short_ > 0, qPrintable(QStringLiteral("%1 opened, %2 not").arg(opened).arg(short_)));
    // A reader left out is a failure, and its line says what to raise.
    QCOMPARE(json.exitCode, 3);
    const Run human = RunWithDescriptorLimit(ReaderCli(), {"list"}, Descriptors, true, RunTimeoutMs);
    QCOMPARE(human.exitCode, 3);
    QVERIFY2(human.out.contains("(not opened: out of file descriptors, raise ulimit -n)\n"), human.out.left(2000));

    // Each reader of --all that could not be opened is named with the cause;
    // every other one gives its info.
    const Run info = RunWithDescriptorLimit(ReaderCli(), {"info", "--all", "--json"}, Descriptors, true, RunTimeoutMs);
    QCOMPARE(info.exitCode, 3);
    const QList<QByteArray> errors = info.err.trimmed().split('\n');
    QVERIFY(!info.err.isEmpty());
    for (const QByteArray &line : errors) {
        QVERIFY2(line.contains("ulimit -n") && line.contains("256"), line);
        QVERIFY2(!line.contains("could not be opened"), line);
    }
    const QJsonArray infos = QJsonDocument::fromJson(info.out).array();
    QCOMPARE(infos.size() + errors.size(), Readers);
    for (const QJsonValue &entry : infos)
        QVERIFY(!entry["fingerprint"].toString().isEmpty());
}

void tst_E2eCli::listAsksEveryReaderAtOnce()
{
    QVERIFY(startReader({"--serial", "LISTOK"}));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(startReader({"--serial", QStringLiteral("LISTMUTE%1").arg(i), "--silent"}));

    // JSON is used for the timed run, as its status field tells a silent reader from one that
    // answered; the wording for people is checked afterwards, without a time.
    const auto [json, elapsedMs] = TimedRun({"list", "--json"});
    // Silent readers do not make list fail; they are listed with their state.
    QCOMPARE(json.exitCode, 0);
    const QHash<QString, QJsonObject> listed = ListedBySerial(json.out);
    QCOMPARE(listed.size(), 4);
    QCOMPARE(listed["LISTOK"]["status"].toString(), "ok");
    QCOMPARE(listed["LISTOK"]["version"].toString(), "1.14");
    for (int i = 1; i <= 3; ++i) {
        const QJsonObject silent = listed[QStringLiteral("LISTMUTE%1").arg(i)];
        QCOMPARE(silent["status"].toString(), "no reply");
        // Null and not an empty string, so a script can tell an unknown version from one that was
        // read.
        QVERIFY(silent["version"].isNull());
    }
    // The three time-outs run side by side: one after another they take three.
    QVERIFY2(elapsedMs < 2 * ReaderReplyTimeoutMs, qPrintable(QStringLiteral("list took %1 ms").arg(elapsedMs)));

    const Run human = RunCli({"list"});
    QCOMPARE(human.exitCode, 0);
    QVERIFY2(human.out.contains("LISTOK  1209:0001  1.14\n"), human.out);
    QVERIFY2(human.out.contains("LISTMUTE2  1209:0001  (no reply)\n"), human.out);
}

void tst_E2eCli::readerInUseNamesItsHolder()
{
    QVERIFY(startReaders());
    QProcess watch;
    watch.start(ReaderCli(), {"watch", "--reader", SerialB});
    // Started is not enough: the process may run for a while before it has opened the reader. The
    // card presented next makes it print, and it can print a card only once it holds the port.
    QVERIFY(watch.waitForStarted());
    // Its first line shows that it holds the reader.
    QVERIFY(m_b->command("present 42", "card 42 presented"));
    QVERIFY(watch.waitForReadyRead(RunTimeoutMs));
    // The program's name and process ID as reader-cli is expected to print them; used for all
    // three outputs below.
    const QByteArray holder = "reader-cli (pid " + QByteArray::number(watch.processId()) + ')';

    // The emulator keeps its own terminal open too, but serves it: not named.
    const Run info = RunCli({"info", "--reader", SerialB});
    // The reader is attached but cannot be used, which is the same code as no reader at all.
    QCOMPARE(info.exitCode, 3);
    QCOMPARE(info.err, "reader-cli: reader CLI000B is in use by " + holder + '\n');

    const Run human = RunCli({"list"});
    QCOMPARE(human.exitCode, 0);
    QVERIFY2(human.out.contains("CLI000B  1209:00a5  (in use by " + holder + ")\n"), human.out);
    QVERIFY2(human.out.contains("CLI000A  1209:0001  1.14\n"), human.out);
    const QJsonObject b = ListedBySerial(RunCli({"list", "--json"}).out)[SerialB];
    QCOMPARE(b["status"].toString(), "in use");
    // An array, as more than one program can have a port open. The exact comparison also shows
    // that the emulator is not in it.
    QCOMPARE(b["holders"].toArray(), QJsonArray{QString::fromLatin1(holder)});

    // If a check above fails, the test returns before this line and the destructor of QProcess
    // ends the watch.
    watch.terminate();
    QVERIFY(watch.waitForFinished(RunTimeoutMs));
}

void tst_E2eCli::backupsPerReader_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");

    // The format's name and its file ending differ only here: "list" writes .txt.
    QTest::newRow("card list") << "list" << "txt";
    QTest::newRow("CSV") << "csv" << "csv";
    QTest::newRow("JSON") << "json" << "json";
}

void tst_E2eCli::backupsPerReader()
{
    QFETCH(QString, format);
    QFETCH(QString, extension);

    QVERIFY(startReaders());
    QCOMPARE(RunCli({"cards", "write", "-", "--reader", SerialA}, CardListOf(5)).exitCode, 0);
    // Another count and other numbers than A has, so files that were swapped between the readers
    // could not pass the comparisons below.
    QCOMPARE(RunCli({"cards", "write", "-", "--reader", SerialB}, CardListOf(7, 900)).exitCode, 0);

    // Not created by the test: the backup has to make the folder itself.
    const QString folder = path("backup");
    const QString fileA = folder + "/CLI000A." + extension;
    const QString fileB = folder + "/CLI000B." + extension;
    const Run backup = RunCli({"cards", "read", "--all", "-o", folder, "--format", format});
    QCOMPARE(backup.exitCode, 0);
    QCOMPARE(backup.out, "CLI000A: read 5 cards into " + fileA.toUtf8() + "\nCLI000B: read 7 cards into "
                             + fileB.toUtf8() + '\n');
    // entryList sorts by name and the comparison is exact, so a file left over beside the two
    // backups would fail it.
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"CLI000A." + extension, "CLI000B." + extension}));
    QCOMPARE(RunCli({"cards", "compare", fileA, "--reader", SerialA}).exitCode, 0);
    QCOMPARE(RunCli({"cards", "compare", fileB, "--reader", SerialB}).exitCode, 0);

    // Both readers get another table; then each its own back.
    QCOMPARE(RunCli({"cards", "write", "-", "--all"}, CardListOf(2, 1)).exitCode, 0);
    // By now each reader holds the same two other cards. Success therefore means that the tables
    // were really sent, and each file is matched to its reader by the serial in its name.
    const Run restore = RunCli({"cards", "write", "--from", folder, "--all", "--verify"});
    QCOMPARE(restore.exitCode, 0);
    QCOMPARE(restore.out, "CLI000A: wrote and verified 5 cards\nCLI000B: wrote and verified 7 cards\n");
    QCOMPARE(restore.err, QByteArray());
    QCOMPARE(RunCli({"cards", "compare", fileA, "--reader", SerialA}).exitCode, 0);
    QCOMPARE(RunCli({"cards", "compare", fileB, "--reader", SerialB}).exitCode, 0);
}

void tst_E2eCli::restoreNamesReadersAndFilesWithoutTheOther()
{
    QVERIFY(startReaders());
    QCOMPARE(RunCli({"cards", "write", "-", "--all"}, CardListOf(7)).exitCode, 0);
    const QString folder = path("backup");
    QVERIFY(QDir().mkpath(folder));
    // Three cases in one folder: a file with its reader, below it a card file whose reader is not
    // attached, and a file that is no card file at all. The last is passed over without a word, as
    // the exact comparison of standard error shows. CLI000B is the reverse case, a reader without
    // a file.
    QVERIFY(writeFile("backup/CLI000A.txt", CardListOf(3)));
    QVERIFY(writeFile("backup/GONE01.csv", "Номер карты;Выходы\r\n5;0001\r\n"));
    QVERIFY(writeFile("backup/notes.md", "not a card file\n"));

    const Run restore = RunCli({"cards", "write", "--from", folder, "--all"});
    // What can be restored is restored, and the code still tells that something was left out.
    QCOMPARE(restore.exitCode, 2);
    QCOMPARE(restore.out, QByteArray("CLI000A: wrote 3 cards\n"));
    QCOMPARE(restore.err, "reader-cli: CLI000B: no card file for it in " + folder.toUtf8() + "; it was skipped\n"
                          "reader-cli: " + folder.toUtf8() + "/GONE01.csv: no reader with that serial is attached\n");
    QVERIFY(m_b->command("show", "card table: 7 cards"));

    // A file that cannot be used stops the command before any reader is touched.
    QVERIFY(writeFile("backup/CLI000A.txt", CardListOf(4)));
    // CLI000A.txt is good and now has four cards. Reader A still holding three afterwards shows
    // that all files are checked before the first table is sent.
    QVERIFY(writeFile("backup/CLI000B.txt", "garbage\n"));
    const Run refused = RunCli({"cards", "write", "--from", folder, "--all"});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("CLI000B.txt: not every card can be taken, nothing was written"), refused.err);
    QCOMPARE(refused.out, QByteArray());
    QVERIFY(m_a->command("show", "card table: 3 cards"));
    QVERIFY(m_b->command("show", "card table: 7 cards"));

    // Two files for one reader: which one is meant is not guessed.
    QVERIFY(QFile::remove(path("backup/CLI000B.txt")));
    // The reader's own export, so both files are usable taken alone; it is only their being two
    // that stops the restore.
    QVERIFY(writeFile("backup/CLI000A.json", RunCli({"cards", "read", "--reader", SerialA, "--format", "json"}).out));
    const Run twice = RunCli({"cards", "write", "--from", folder, "--reader", SerialA});
    QCOMPARE(twice.exitCode, 2);
    QVERIFY2(twice.err.contains("CLI000A: " + folder.toUtf8() + "/CLI000A.json, " + folder.toUtf8()
                                + "/CLI000A.txt are all its files; it was skipped"),
             twice.err);
}

void tst_E2eCli::jsonExportIsTakenBack()
{
    QVERIFY(startReaders());
    QVERIFY(writeFile("cards.txt", CardListOf(250)));
    QCOMPARE(RunCli({"cards", "write", path("cards.txt"), "--reader", SerialA}).exitCode, 0);
    const Run exported = RunCli({"cards", "read", "--reader", SerialA, "--format", "json"});
    QCOMPARE(exported.exitCode, 0);

    // The export goes back in through standard input, where there is no file name to tell the
    // format by.
    const Run same = RunCli({"cards", "compare", "-", "--reader", SerialA}, exported.out);
    QCOMPARE(same.exitCode, 0);
    QCOMPARE(same.out, "250 cards match, 0 only in file, 0 only in reader, 0 with other outputs\n");

    const Run write = RunCli({"cards", "write", "-", "--reader", SerialB, "--verify"}, exported.out);
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.out, "CLI000B: wrote and verified 250 cards\n");
    // Compared as bytes: the second reader's export must equal the first one's in order, outputs
    // and form, with all 250 cards in it.
    QCOMPARE(RunCli({"cards", "read", "--reader", SerialB, "--format", "json"}).out, exported.out);
}

void tst_E2eCli::csvIsToldFromContent()
{
    QVERIFY(startReaders());
    // A spreadsheet's export: comma-separated, columns in another order, a
    // quoted surname holding the separator.
    QVERIFY(writeFile("staff.csv", "Номер карты,Фамилия,Выходы\r\n"
                                   "4294967297,\"Петров, П.\",0101\r\n"
                                   "12,Sidorov,2000\r\n"));
    // 4294967297 is 2^32 + 1; a number cut to 32 bits would arrive as card 1.
    QCOMPARE(RunCli({"cards", "write", path("staff.csv"), "--reader", SerialA}).exitCode, 0);
    const Run read = RunCli({"cards", "read", "--reader", SerialA, "--format", "csv"});
    QCOMPARE(read.exitCode, 0);
    // The byte order mark comes first, then the header, with semicolons whatever the input used.
    // Card 12 stands before the larger number although the file had it second, and the surnames
    // are empty because the reader does not store them.
    QCOMPARE(read.out, "\xEF\xBB\xBF" "Фамилия;Выходы;Номер карты\r\n;2000;12\r\n;0101;4294967297\r\n");
    // The reader's CSV export reads back as the same table.
    QCOMPARE(RunCli({"cards", "compare", "-", "--reader", SerialA}, read.out).exitCode, 0);

    // A record that cannot be taken stops the write before any reader is touched.
    const Run refused = RunCli({"cards", "write", "-", "--reader", SerialA},
                               "Номер карты;Выходы\r\n5;0001\r\nnot a number;0001\r\n");
    // Card 5 on the line before is good, but it is not written either: a file is taken whole or
    // not at all.
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("not every card can be taken, nothing was written"), refused.err);
    QVERIFY(RunCli({"cards", "read", "--reader", SerialA}).out.contains("4294967297"));
}

void tst_E2eCli::excelWorkbooksBothWays()
{
    QVERIFY(startReaders());
    QVERIFY(writeFile("two.txt", "Иванов;0120;12345678901234567890\r\nB;2001;4294967296\r\n"));
    QCOMPARE(RunCli({"cards", "write", path("two.txt"), "--reader", SerialA}).exitCode, 0);

    // A workbook to a file and to standard output, the same bytes but for its time stamp.
    const Run toFile = RunCli({"cards", "read", "--reader", SerialA, "--format", "xlsx", "-o", path("a.xlsx")});
    QCOMPARE(toFile.exitCode, 0);
    const Run toOut = RunCli({"cards", "read", "--reader", SerialA, "--format", "xlsx"});
    QCOMPARE(toOut.exitCode, 0);
    QVERIFY(toOut.out.startsWith("PK\x03\x04"));

    // Told from its content, from a file or standard input: 20 digits kept.
    QCOMPARE(RunCli({"cards", "compare", path("a.xlsx"), "--reader", SerialA}).exitCode, 0);
    QCOMPARE(RunCli({"cards", "write", "-", "--reader", SerialB}, toOut.out).exitCode, 0);
    QVERIFY(RunCli({"cards", "read", "--reader", SerialB}).out.contains(";0120;12345678901234567890\r\n"));

    // A workbook whose spreadsheet stored numbers as numbers is refused whole.
    const Run refused = RunCli({"cards", "write", QStringLiteral(CARD_TEST_DATA "/libreoffice-numbers.xlsx"),
                                "--reader", SerialB});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("not every card can be taken, nothing was written"), refused.err);
    QVERIFY2(refused.err.contains("Line 4 of the file not loaded: card number \"1.23456789012346E+019\" is stored in "
                                  "the spreadsheet as a number"),
             refused.err);
    QVERIFY(RunCli({"cards", "read", "--reader", SerialB}).out.contains("12345678901234567890"));
}

void tst_E2eCli::doubtfulEntriesAreNamed()
{
    QVERIFY(startReaders());
    // Written as they stand, each named on standard error.
    QVERIFY(writeFile("odd.txt", "A;9999;100\r\nB;2108;-1\r\nC;0001;0xFF\r\n"));
    const Run run = RunCli({"cards", "write", path("odd.txt"), "--reader", SerialA});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("line 1: \"9999\" as 0000; line 2: \"2108\" as 2100"), run.err);
    QVERIFY2(run.err.contains("Row 2: the reader will get card number \"-1\" as 18446744073709551615"), run.err);
    QVERIFY2(run.err.contains("Row 3: the reader will get card number \"0xFF\" as 255"), run.err);
    QCOMPARE(RunCli({"cards", "read", "--reader", SerialA}).out,
             QByteArray(";0000;100\r\n;0001;255\r\n;2100;18446744073709551615\r\n"));

    // A CSV that passed through a spreadsheet: the rounded number is taken with a warning.
    const Run csv = RunCli({"cards", "write", "-", "--reader", SerialA}, "Номер карты\r\n9007199254740990\r\n");
    QCOMPARE(csv.exitCode, 0);
    QVERIFY2(csv.err.contains("card number 9007199254740990 has more than 15 digits"), csv.err);
}

void tst_E2eCli::fileWithoutCardsIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("finding");

    // JSON in the export's form with an entry that cannot be taken.
    QTest::newRow("JSON entry without a number")
        << QByteArray("[{\"number\": \"77\", \"outputs\": \"0120\"}, {\"outputs\": \"0120\"}]")
        << QByteArray("entry 2: \"number\" is not a card number");
    QTest::newRow("JSON outputs out of range") << QByteArray("[{\"number\": \"77\", \"outputs\": \"0130\"}]")
                                               << QByteArray("entry 1: \"outputs\" is not four digits 0 to 2");
    QTest::newRow("JSON outputs with a line end")
        << QByteArray("[{\"number\": \"77\", \"outputs\": \"0120\\n\"}]")
        << QByteArray("entry 1: \"outputs\" is not four digits 0 to 2");
    QTest::newRow("JSON card 0") << QByteArray("[{\"number\": 0, \"outputs\": \"0120\"}]")
                                 << QByteArray("Row 1: card number 0");
    QTest::newRow("one line of text") << QByteArray("garbage\n") << QByteArray("Row 1: no card number");
    QTest::newRow("a number that is not one")
        << QByteArray("A;0001;100\r\nB;0002;12x\r\n") << QByteArray("Row 2: card number \"12x\" does not read as a number");
    QTest::newRow("card 0") << QByteArray("A;0001;100\r\nB;0002;000\r\n") << QByteArray("Row 2: card number 0");
}

void tst_E2eCli::oneLanguageARun_data()
{
    QTest::addColumn<QString>("language"); // LANG, with LANGUAGE, LC_ALL and LC_MESSAGES unset
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QByteArrayList>("refusal"); // what a file that cannot be taken gives
    QTest::addColumn<QByteArrayList>("written"); // what a write with a number not written plainly gives
    QTest::addColumn<QByteArrayList>("strict");  // what --strict gives a table with a number twice
    QTest::addColumn<QByteArrayList>("address"); // what an address of no station gives without --force
    const QByteArrayList english{"standard input: not every card can be taken, nothing was written",
                                 "Row 1: card number \"12x\" does not read as a number"};
    const QByteArrayList englishWrite{"Row 2: the reader will get card number \"-1\" as 18446744073709551615",
                                      "CLI000A: wrote 2 cards"};
    const QByteArrayList englishStrict{"standard input: --strict: nothing was written:\n"
                                       "Card number 12 is repeated in rows 1, 2\n"};
    const QByteArrayList englishAddress{"reader-cli: --address F8 is reserved: a Modbus station address is 01 to F7 "
                                        "(00 is broadcast, F8 to FF reserved); --force sends it all the same\n",
                                        "Try 'reader-cli --help'."};
    QTest::newRow("English") << QStringLiteral("en_US.UTF-8") << false << english << englishWrite << englishStrict
                             << englishAddress;
    QTest::newRow("C: English, as the program's own texts") << QStringLiteral("C.UTF-8") << false << english
                                                            << englishWrite << englishStrict << englishAddress;
    QTest::newRow("Russian") << QStringLiteral("ru_RU.UTF-8") << true
                             << QByteArrayList{"стандартный ввод: не все карты можно взять, ничего не записано",
                                               "Строка 1: номер карты «12x» не читается как число"}
                             << QByteArrayList{"Строка 2: номер карты «-1» считыватель получит как 18446744073709551615",
                                               "CLI000A: записаны 2 карты"}
                             << QByteArrayList{"стандартный ввод: --strict: ничего не записано:\n"
                                               "Номер карты 12 повторяется в строках 1, 2\n"}
                             << QByteArrayList{"reader-cli: --address F8 зарезервирован: адрес станции Modbus — "
                                               "от 01 до F7 (00 — широковещательный, F8–FF зарезервированы); "
                                               "с --force он всё равно будет отправлен\n",
                                               "См. «reader-cli --help»."};
}

// A run speaks the user's language throughout: reader-cli's own texts and
// the shared modules' lines alike, in Russian or in English.
void tst_E2eCli::oneLanguageARun()
{
    QFETCH(QString, language);
    QFETCH(bool, russian);
    QFETCH(QByteArrayList, refusal);
    QFETCH(QByteArrayList, written);
    QFETCH(QByteArrayList, strict);
    QFETCH(QByteArrayList, address);
    QVERIFY(startReaders());
    const QByteArray saved = qgetenv("LANG");
    const auto restore = qScopeGuard([&] { qputenv("LANG", saved); });
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", language.toUtf8());

    const Run refused = RunCli({"cards", "write", "-", "--reader", SerialA}, "A;0001;12x\r\n");
    const Run write = RunCli({"cards", "write", "-", "--reader", SerialA}, "A;0001;12\r\nB;0002;-1\r\n");
    const Run twice = RunCli({"cards", "write", "-", "--reader", SerialA, "--strict"}, "A;0001;12\r\nB;0002;12\r\n");
    const Run station = RunCli({"settings", "--reader", SerialA, "--address", "F8"});
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(twice.exitCode, 2);
    QCOMPARE(station.exitCode, 2);
    for (const QByteArray &line : refusal)
        QVERIFY2(refused.err.contains(line), refused.err);
    for (const QByteArray &line : written)
        QVERIFY2(write.err.contains(line) || write.out.contains(line), write.err + write.out);
    for (const QByteArray &line : strict)
        QVERIFY2(twice.err.contains(line), twice.err);
    for (const QByteArray &line : address)
        QVERIFY2(station.err.contains(line), station.err);
    if (!russian) {
        for (const Run &run : {refused, write, twice, station}) {
            const QString all = QString::fromUtf8(run.out + run.err);
            QVERIFY2(std::none_of(all.begin(), all.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; }),
                     qPrintable(all));
        }
    }
}

// list's reason in brackets and watch's line for a reader gone are in the
// run's language too; the JSON keeps the words that scripts compare.
void tst_E2eCli::readerLinesInTheRunsLanguage()
{
    m_a = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA, "--refuse", "VERSION"}));
    const QByteArray saved = qgetenv("LANG");
    const auto restore = qScopeGuard([&] { qputenv("LANG", saved); });
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", "ru_RU.UTF-8");

    const Run list = RunCli({"list"});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out, QByteArray("CLI000A  1209:0001  (нет ответа)\n"));
    const Run json = RunCli({"list", "--json"});
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(ListedBySerial(json.out)[SerialA]["status"].toString(), "no reply");

    QProcess watch;
    watch.start(ReaderCli(), {"watch", "--reader", SerialA});
    QVERIFY(watch.waitForStarted());
    QVERIFY(!m_a->waitForLine("CARDNUMBER=?;").isNull());
    QVERIFY(m_a->command("unplug", "unplugged"));
    QVERIFY(watch.waitForFinished(RunTimeoutMs));
    QCOMPARE(watch.exitCode(), 3);
    QCOMPARE(watch.readAllStandardError(), QByteArray("reader-cli: считыватель CLI000A отключён\n"));
}

void tst_E2eCli::longValuesAreCutWhenShown_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("shown"); // the start of what is shown of the value
    const QByteArray digits(100000, '7');
    QTest::newRow("card list, a number that is not one") << QStringList{"cards", "write", "-"}
                                                         << "A;0001;" + digits + "x\r\n" << QByteArray("7777777777");
    QTest::newRow("CSV, a number that is not one") << QStringList{"cards", "write", "-"}
                                                   << "Номер карты\r\n" + digits + "x\r\n" << QByteArray("7777777777");
    QTest::newRow("CSV, an outputs code") << QStringList{"cards", "write", "-"}
                                          << "Номер карты;Выходы\r\n5;" + digits + "\r\nx;1\r\n" << QByteArray("7777777777");
    QTest::newRow("--address") << QStringList{"settings", "--address", QString::fromLatin1(digits)} << QByteArray()
                               << QByteArray("\"7777");
    QTest::newRow("a command") << QStringList{QString::fromLatin1(digits)} << QByteArray() << QByteArray("\"7777");
    QTest::newRow("an option") << QStringList{"list", "--" + QString::fromLatin1(digits)} << QByteArray()
                               << QByteArray("7777");
}

// A value from the file or the command line that cannot be taken is named,
// but not echoed whole: a 100,000-digit number is a few dozen digits on the
// terminal.
void tst_E2eCli::longValuesAreCutWhenShown()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, shown);
    const Run run = RunCli(arguments, input);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(shown), run.err.left(2000));
    QVERIFY2(run.err.contains("…"), run.err.left(2000));
    QVERIFY2(run.err.size() < 1000, QByteArray::number(run.err.size()) + " bytes: " + run.err.left(2000));
}

void tst_E2eCli::fileWithoutCardsIsRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, finding);

    QVERIFY(startReaders());
    QVERIFY(writeFile("good.txt", CardListOf(5)));
    // Both readers get the same five cards, so the text read from A below serves as the expected
    // table for B as well.
    QCOMPARE(RunCli({"cards", "write", path("good.txt"), "--all"}).exitCode, 0);
    const QByteArray before = RunCli({"cards", "read", "--reader", SerialA}).out;

    const Run refused = RunCli({"cards", "write", "-", "--all"}, file);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("standard input: not every card can be taken, nothing was written"), refused.err);
    QVERIFY2(refused.err.contains(finding), refused.err);
    QCOMPARE(refused.out, QByteArray());
    // No reader was touched: each still holds its table.
    QCOMPARE(RunCli({"cards", "read", "--reader", SerialA}).out, before);
    QCOMPARE(RunCli({"cards", "read", "--reader", SerialB}).out, before);
}

void tst_E2eCli::readToFileOnFullDiskKeepsOldFile()
{
    QVERIFY(startReaders());
    QVERIFY(writeFile("cards.txt", CardListOf(250)));
    QCOMPARE(RunCli({"cards", "write", path("cards.txt"), "--reader", SerialA}).exitCode, 0);
    QVERIFY(writeFile("backup.txt", "old backup\r\n"));

    // Declared outside the block so that the checks run after the limit's scope has ended, with
    // the result still at hand.
    Run run;
    {
        // The table's 4750 bytes do not fit: the write of the file is cut short.
        FileSizeLimit limit(1024);
        // Without an active limit the backup would succeed, and the checks below would fail for a
        // reason that has nothing to do with reader-cli.
        QVERIFY(limit.active());
        run = RunCli({"cards", "read", "--reader", SerialA, "-o", path("backup.txt")});
    }
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("cannot write " + path("backup.txt").toUtf8()), run.err);
    // The old text must be there byte for byte: neither emptied by opening it for writing nor
    // overwritten with the part that fitted.
    QFile backup(path("backup.txt"));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), QByteArray("old backup\r\n"));
}

void tst_E2eCli::readIntoEveryKindOfFile_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<int>("exitCode");
    for (const auto &[name, kind] : AllFileKinds()) {
        // The five kinds that take the table give exit code 0; every other kind gives 2.
        const bool written = kind == FileKind::Regular || kind == FileKind::Absent || kind == FileKind::LinkToRegular
                             || kind == FileKind::LinkToDevice || kind == FileKind::Fifo;
        QTest::addRow("%s", name) << kind << (written ? 0 : 2);
    }
}

// "-o" as a shell redirection takes it: a regular file is replaced whole, a
// device or a pipe is written into and stays what it is; a folder, a link
// that leads nowhere, a folder that cannot be written and a full disk are
// errors that leave everything as it was. A full disk here is "ulimit -f".
void tst_E2eCli::readIntoEveryKindOfFile()
{
    QFETCH(FileKind, kind);
    QFETCH(int, exitCode);
    QVERIFY(startReaders());
    QVERIFY(writeFile("cards.txt", CardListOf(250)));
    QCOMPARE(RunCli({"cards", "write", path("cards.txt"), "--reader", SerialA}).exitCode, 0);
    // The reader's table as standard output shows it is what each kind of target must receive.
    const QByteArray table = RunCli({"cards", "read", "--reader", SerialA}).out;
    // Makes sure that there is a whole table to compare with. Two empty results would be equal
    // too.
    QCOMPARE(table.count('\n'), 250);

    const QByteArray old = "old backup\r\n";
    FileKindFixture file(m_runtime->path(), QStringLiteral("backup.txt"), kind, old);
    if (!file.ready())
        QSKIP(qPrintable(file.why));
    // A pipe's reader, whose buffer takes the whole table.
    const int pipe = kind == FileKind::Fifo ? open(QFile::encodeName(file.path).constData(), O_RDONLY | O_NONBLOCK) : -1;
    // Nobody reads from the pipe until reader-cli has ended, so the whole table has to fit into
    // the pipe's buffer; otherwise the write would wait until the run timed out. The reading end
    // was opened beforehand, and without blocking, because a pipe with no reader cannot simply be
    // written to.
    if (pipe >= 0)
        fcntl(pipe, F_SETPIPE_SZ, 1024 * 1024);

    // Only the full disk gets a limit, and it applies to the child alone. The table passes 1024
    // bytes well before its end, so the write fails part of the way through.
    const Run run = RunCliLimited({"cards", "read", "--reader", SerialA, "-o", file.path},
                                  kind == FileKind::FullDisk ? 1024 : 0);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode != 0)
        QVERIFY2(run.err.startsWith("reader-cli: cannot write " + file.path.toUtf8() + ": "), run.err);
    QVERIFY(file.nodeUnchanged());
    if (kind == FileKind::LinkToRegular)
        QVERIFY(file.isLink());
    if (pipe >= 0) {
        // One byte more than expected, so that a single extra byte in the pipe would show in the
        // comparison.
        QByteArray received(table.size() + 1, '\0');
        // One read is enough: the writer has ended and everything it wrote is in the buffer.
        const ssize_t n = read(pipe, received.data(), size_t(received.size()));
        close(pipe);
        // A failed read gives -1, which is no valid length; it is taken as nothing received, and
        // the comparison fails.
        QCOMPARE(received.first(qMax<ssize_t>(n, 0)), table);
    }
    const QByteArray content = file.regularContent();
    if (kind == FileKind::Regular || kind == FileKind::Absent || kind == FileKind::LinkToRegular)
        QCOMPARE(content, table);
    else if (kind == FileKind::ReadOnlyFolder || kind == FileKind::FullDisk)
        QCOMPARE(content, old);
    // The folder rightly holds other files, such as cards.txt, so only hidden names that begin
    // like the target are looked at. One of those would be a temporary file left behind.
    QStringList left = QDir(QFileInfo(file.path).path()).entryList(QDir::Files | QDir::Hidden);
    left.removeIf([](const QString &name) { return !name.startsWith(QLatin1String(".backup")); });
    QCOMPARE(left, QStringList());
}

void tst_E2eCli::fileSizeLimitIsAnErrorNotADeath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("toStandardOutput"); // standard output is a regular file under the limit
    // "OUT" stands for a path that cannot be built yet: this slot runs before init() makes the
    // folder. The test puts the real path in.
    QTest::newRow("cards read -o") << QStringList{"cards", "read", "--reader", SerialA, "-o", "OUT"} << false;
    QTest::newRow("cards read to standard output") << QStringList{"cards", "read", "--reader", SerialA} << true;
    // Needs no reader and no table, so it shows that plain text output is held to the same rule.
    QTest::newRow("help to standard output") << QStringList{"--help"} << true;
}

// Under "ulimit -f" a write past the limit is a failed write (exit 2 with a
// message), not the end of the program by SIGXFSZ.
void tst_E2eCli::fileSizeLimitIsAnErrorNotADeath()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, toStandardOutput);
    QVERIFY(startReaders());
    QVERIFY(writeFile("cards.txt", CardListOf(250)));
    QCOMPARE(RunCli({"cards", "write", path("cards.txt"), "--reader", SerialA}).exitCode, 0);
    arguments.replaceInStrings(QStringLiteral("OUT"), path("out.txt"));

    // Sixteen bytes are less than the first line of the table, ";0021;5000000000" and its line
    // end, which has 18. Every row therefore passes the limit at once. Only the child is limited,
    // after the readers and the input file are ready.
    const Run run = RunCliLimited(arguments, 16, toStandardOutput ? path("stdout.txt") : QString());
    // RunCliLimited() gives -1 for a program ended by a signal, so 2 also proves that SIGXFSZ did
    // not end it.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(toStandardOutput ? QByteArray("cannot write to standard output")
                                               : "cannot write " + path("out.txt").toUtf8()),
             run.err);
}

// A workbook that cannot be made (here its temporary files stop at the file
// size limit) is one message of ours: the Excel library's own "[ERROR]" lines
// and the path of its temporary file never reach standard error.
void tst_E2eCli::failedWorkbookSaysOneLine()
{
    QVERIFY(startReaders());
    QVERIFY(writeFile("cards.txt", CardListOf(250)));
    QCOMPARE(RunCli({"cards", "write", path("cards.txt"), "--reader", SerialA}).exitCode, 0);

    const Run run = RunCliLimited({"cards", "read", "--reader", SerialA, "--format", "xlsx", "-o", path("out.xlsx")}, 16);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith("reader-cli: cannot make the workbook: "), run.err);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(!run.err.contains("[ERROR]") && !run.err.contains("cards.xlsx"), run.err);
    QVERIFY(!QFileInfo::exists(path("out.xlsx")));
}

void tst_E2eCli::unwritableStandardOutputExitsTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("list --json") << QStringList{"list", "--json"};
    QTest::newRow("info") << QStringList{"info", "--reader", SerialB};
    QTest::newRow("settings") << QStringList{"settings", "--reader", SerialB};
    // "CARDS" is replaced by the real path in the test, as the folder is not there yet when the
    // rows are made.
    QTest::newRow("cards write") << QStringList{"cards", "write", "CARDS", "--reader", SerialB, "--verify"};
    QTest::newRow("cards compare") << QStringList{"cards", "compare", "CARDS", "--reader", SerialB};
    QTest::newRow("cards read") << QStringList{"cards", "read", "--reader", SerialB};
}

// Results that never reached standard output (a full disk: /dev/full) are a
// failure the script hears of, not an exit 0.
void tst_E2eCli::unwritableStandardOutputExitsTwo()
{
    QFETCH(QStringList, arguments);
    QVERIFY(startReaders());
    QVERIFY(writeFile("cards.txt", CardListOf(3)));
    arguments.replaceInStrings(QStringLiteral("CARDS"), path("cards.txt"));
    // The reader holds the file's table: a compare finds no difference, a read
    // has cards to print; only the output fails.
    QCOMPARE(RunCli({"cards", "write", path("cards.txt"), "--reader", SerialB}).exitCode, 0);

    // /dev/full can be opened, but every write to it fails for lack of space. The limit of 0
    // leaves file sizes alone, and standard error is still collected, so the message can be read.
    const Run run = RunCliLimited(arguments, 0, QStringLiteral("/dev/full"));
    // Each of these commands would give 0 if its output could be written, so the 2 comes from the
    // output alone.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("reader-cli: cannot write to standard output: "), run.err);
}

void tst_E2eCli::cardsReadFormats_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    // The reader keeps no surnames: the list file has empty ones.
    QTest::newRow("list to standard output") << QStringList{}
                                             << QByteArray(";0120;77\r\n;2001;4294967296\r\n");
    // "-o -" names standard output, and list is the default format, so this must equal the row
    // above.
    QTest::newRow("list, explicit") << QStringList{"--format", "list", "-o", "-"}
                                    << QByteArray(";0120;77\r\n;2001;4294967296\r\n");
    // Built with Qt's own writer, which indents and sorts the keys. The numbers are strings, which
    // keeps all digits in programs that read JSON numbers as doubles.
    QTest::newRow("json") << QStringList{"--format", "json"}
                          << QJsonDocument(QJsonArray{QJsonObject{{"number", "77"}, {"outputs", "0120"}},
                                                      QJsonObject{{"number", "4294967296"}, {"outputs", "2001"}}})
                                 .toJson();
}

void tst_E2eCli::cardsReadFormats()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);

    QVERIFY(startReaders());
    QVERIFY(writeFile("two.txt", "Иванов;0120;77\r\nB;2001;4294967296\r\n"));
    QCOMPARE(RunCli({"cards", "write", path("two.txt"), "--reader", SerialA}).exitCode, 0);

    // The row's options are added at the end, so the first row runs the plain command.
    const Run read = RunCli(QStringList{"cards", "read", "--reader", SerialA} + arguments);
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.out, expected);

    // To a file, the same bytes.
    const Run toFile = RunCli(QStringList{"cards", "read", "--reader", SerialA, "-o", path("out.txt")});
    QCOMPARE(toFile.exitCode, 0);
    QFile out(path("out.txt"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray(";0120;77\r\n;2001;4294967296\r\n"));
}

void tst_E2eCli::watchPrintsPresentedCard()
{
    QVERIFY(startReaders());
    QProcess watch;
    watch.start(ReaderCli(), {"watch", "--reader", SerialB});
    QVERIFY(watch.waitForStarted());
    // The largest number 64 bits can hold, 2^64 - 1; read as signed it would be printed as -1.
    QVERIFY(m_b->command("present 18446744073709551615", "card 18446744073709551615 presented"));
    QVERIFY(watch.waitForReadyRead(RunTimeoutMs));
    QCOMPARE(watch.readLine(), "18446744073709551615\n");

    // Held on: printed once. Taken away and presented again: printed again.
    QVERIFY(m_b->command("remove", "card removed"));
    // Long enough for a poll or two to see no card.
    QTest::qWait(1200);
    QVERIFY(m_b->command("present 18446744073709551615", "card 18446744073709551615 presented"));
    QVERIFY(watch.waitForReadyRead(RunTimeoutMs));
    // Everything that has arrived since the first line is taken and must be exactly one line. A
    // card printed again while it was held on would make it two.
    QCOMPARE(watch.readAll(), "18446744073709551615\n");

    watch.terminate();
    QVERIFY(watch.waitForFinished(RunTimeoutMs));
    // The watch ends by itself on SIGTERM rather than being killed by it, which is how it can let
    // the reader go and report 0.
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
    // The reader was let go: it opens again at once.
    QCOMPARE(RunCli({"info", "--reader", SerialB}).exitCode, 0);
}

// info, settings and watch take --all as cards does: every reader, each
// one's lines naming it, a JSON list of the readers' objects.
void tst_E2eCli::infoSettingsAndWatchOfEveryReader()
{
    QVERIFY(startReaders());
    const Run info = RunCli({"info", "--all", "--json"});
    QCOMPARE(info.exitCode, 0);
    const QJsonArray infos = QJsonDocument::fromJson(info.out).array();
    QCOMPARE(infos.size(), 2);
    QStringList serials;
    for (const QJsonValue &reader : infos) {
        serials << reader["serial"].toString();
        QVERIFY(reader.toObject().contains("address"));
        QVERIFY(reader.toObject().contains("speed"));
        QCOMPARE(reader["fingerprint"].toString().size(), 8);
    }
    serials.sort();
    QCOMPARE(serials, QStringList({SerialA, SerialB}));
    const Run text = RunCli({"info", "--all"});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.out.count("serial   "), 2);
    QVERIFY2(text.out.contains("\n\nserial   "), text.out);

    // The same speed to both, each line after its reader's serial; then
    // neither needs it again.
    const Run set = RunCli({"settings", "--all", "--speed", "38400"});
    QCOMPARE(set.exitCode, 0);
    QVERIFY2(set.out.contains(QByteArray(SerialA) + ": speed 38400: ok\n"), set.out);
    QVERIFY2(set.out.contains(QByteArray(SerialB) + ": speed 38400: ok\n"), set.out);
    const Run again = RunCli({"settings", "--all", "--speed", "38400"});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out.count('\n'), 2);
    QVERIFY2(again.out.contains(QByteArray(SerialA) + ": skipped: unchanged\n"), again.out);
    QVERIFY2(again.out.contains(QByteArray(SerialB) + ": skipped: unchanged\n"), again.out);

    // A card on either reader shows at once, after its reader's serial.
    QProcess watch;
    watch.start(ReaderCli(), {"watch", "--all"});
    QVERIFY(watch.waitForStarted());
    QVERIFY(m_b->command("present 4242", "card 4242 presented"));
    QVERIFY(watch.waitForReadyRead(RunTimeoutMs));
    QCOMPARE(watch.readLine(), QByteArray(SerialB) + "  4242\n");
    QVERIFY(m_a->command("present 77", "card 77 presented"));
    QVERIFY(watch.waitForReadyRead(RunTimeoutMs));
    QCOMPARE(watch.readLine(), QByteArray(SerialA) + "  77\n");
    watch.terminate();
    QVERIFY(watch.waitForFinished(RunTimeoutMs));
    QCOMPARE(watch.exitCode(), 0);
}

void tst_E2eCli::watchFollowsAReplug()
{
    QVERIFY(startReaders());
    QProcess watch;
    watch.start(ReaderCli(), {"watch", "--reader", SerialB});
    QVERIFY(watch.waitForStarted());
    QVERIFY(m_b->command("present 4242", "card 4242 presented"));
    QVERIFY(watch.waitForReadyRead(RunTimeoutMs));
    // Once this line is there the watch holds the reader, so the unplugging that follows hits an
    // open port.
    QCOMPARE(watch.readLine(), "4242\n");

    // Pulled out and put back at once: the reader is back on another port
    // before the command looks again, and the watch goes on there.
    QVERIFY(m_b->command("remove", "card removed"));
    QVERIFY(m_b->command("unplug", "unplugged"));
    QVERIFY(m_b->command("plug", "ready"));
    QVERIFY(m_b->command("present 5555", "card 5555 presented"));
    QVERIFY(watch.waitForReadyRead(RunTimeoutMs));
    // The same process prints it, as the test has started no other: the watch found the reader
    // again by its serial.
    QCOMPARE(watch.readLine(), "5555\n");

    // Pulled out for good: the watch ends, saying so.
    QVERIFY(m_b->command("unplug", "unplugged"));
    QVERIFY(watch.waitForFinished(RunTimeoutMs));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 3);
    // The whole of standard error, so the quick replug before must have passed without a message.
    QCOMPARE(watch.readAllStandardError(), "reader-cli: reader CLI000B went away\n");
}

void tst_E2eCli::watchJsonLinesAndReaderEvents()
{
    QVERIFY(startReaders());
    QProcess watch;
    watch.start(ReaderCli(), {"watch", "--reader", SerialB, "--json"});
    QVERIFY(watch.waitForStarted());
    QVERIFY(m_b->command("present 4242", "card 4242 presented"));
    // The card presented before may be printed at any time after the watch opens the reader; the
    // helper waits for the line.
    const QJsonObject card = NextJsonLine(watch);
    QCOMPARE(card["serial"].toString(), SerialB);
    QCOMPARE(card["card"].toString(), "4242");
    QVERIFY2(QDateTime::fromString(card["time"].toString(), Qt::ISODateWithMs).isValid(),
             qPrintable(card["time"].toString()));

    // The reader stays attached but stops answering, then answers again.
    QVERIFY(m_b->command("mute", "muted"));
    // Waiting for this event before the reader is unmuted matters: unmuted too early, it might
    // never be noticed as silent.
    const QJsonObject silent = NextJsonLine(watch);
    QCOMPARE(silent["serial"].toString(), SerialB);
    QCOMPARE(silent["event"].toString(), "no reply");
    QVERIFY(m_b->command("unmute", "unmuted"));
    QCOMPARE(NextJsonLine(watch)["event"].toString(), "answering");
    // A silent reader does not end the watch; only one that is gone does.
    QCOMPARE(watch.state(), QProcess::Running);

    // Gone for good: the last event, and the end.
    QVERIFY(m_b->command("unplug", "unplugged"));
    QCOMPARE(NextJsonLine(watch)["event"].toString(), "gone");
    QVERIFY(watch.waitForFinished(RunTimeoutMs));
    QCOMPARE(watch.exitCode(), 3);
    // With --json the messages for people still go to standard error, so standard output has
    // nothing but JSON lines.
    QCOMPARE(watch.readAllStandardError(), "reader-cli: reader CLI000B does not answer\n"
                                           "reader-cli: reader CLI000B answers again\n"
                                           "reader-cli: reader CLI000B went away\n");
}

void tst_E2eCli::longSerialNamesTheReaderEitherWay_data()
{
    QTest::addColumn<QString>("asked");

    // The reader reports 26 characters; a listed entry holds 21 of them.
    QTest::newRow("as the reader reports it") << "LONGSERIAL0123456789ABCDEF";
    // The first 21 characters of the same serial, up to and including the A.
    QTest::newRow("as the bridge lists it") << "LONGSERIAL0123456789A";
}

void tst_E2eCli::longSerialNamesTheReaderEitherWay()
{
    QFETCH(QString, asked);

    QVERIFY(startReaders());
    QVERIFY(startReader({"--serial", "LONGSERIAL0123456789ABCDEF"}));
    // Two more readers are attached, so the serial given really has to pick one.
    const Run info = RunCli({"info", "--reader", asked});
    QCOMPARE(info.exitCode, 0);
    // The full serial is shown even when the short one was asked for, so it was read from the
    // reader itself and not taken from the list.
    QVERIFY2(info.out.startsWith("serial   LONGSERIAL0123456789ABCDEF\n"), info.out);
    // Another serial that starts the same is no name of it.
    QCOMPARE(RunCli({"info", "--reader", asked + "X"}).exitCode, 3);
}

void tst_E2eCli::helpNamesEveryOption_data()
{
    QTest::addColumn<QByteArray>("option");

    QTest::newRow("verbose") << QByteArray("-v, --verbose");
    QTest::newRow("trace") << QByteArray("--trace FILE");
    QTest::newRow("version") << QByteArray("--version");
    QTest::newRow("backup of every reader") << QByteArray("cards read --all -o DIR");
    QTest::newRow("restore of every reader") << QByteArray("cards write --from DIR");
    QTest::newRow("watch as JSON") << QByteArray("watch [--reader SERIAL|--all] [--json]");
    QTest::newRow("info of every reader") << QByteArray("info [--reader SERIAL|--all] [--json]");
    QTest::newRow("settings forced, dry run") << QByteArray("[--address HH] [--speed N] [--save] [--force] [--dry-run]");
    QTest::newRow("write skipped, dry run") << QByteArray("[--strict] [--dry-run] [--force]");
    QTest::newRow("address rule") << QByteArray("a Modbus station address, 01 to F7");
    QTest::newRow("strict write") << QByteArray("cards write FILE [--reader SERIAL|--all] [--verify] [--strict]");
    QTest::newRow("backup with settings") << QByteArray("backup [--reader SERIAL|--all] -o DIR [--json]");
    QTest::newRow("restore with settings")
        << QByteArray("restore --from DIR|FILE [--reader SERIAL|--all] [--dry-run] [--no-snapshot]");
}

void tst_E2eCli::helpNamesEveryOption()
{
    QFETCH(QByteArray, option);

    // No reader is started for this test: the help must work without one.
    const Run help = RunCli({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains(option), help.out);
}

void tst_E2eCli::badUsageExitsTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("no command") << QStringList{} << QByteArray("no command given");
    QTest::newRow("unknown command") << QStringList{"erase"} << QByteArray("unknown command \"erase\"");
    QTest::newRow("cards alone") << QStringList{"cards"} << QByteArray("cards needs read, write or compare");
    QTest::newRow("write without a file") << QStringList{"cards", "write"} << QByteArray("needs a FILE");
    QTest::newRow("unknown option") << QStringList{"list", "--fast"} << QByteArray("Unknown option 'fast'");
    // The option exists but belongs to settings. It is refused rather than ignored, so nobody
    // believes that something was saved.
    QTest::newRow("option of another command") << QStringList{"list", "--save"}
                                               << QByteArray("list takes no --save");
    QTest::newRow("mode 2") << QStringList{"settings", "--mode", "2"} << QByteArray("--mode is 0");
    QTest::newRow("address of three digits") << QStringList{"settings", "--address", "1A3"}
                                             << QByteArray("--address is one or two hexadecimal digits");
    // The line feed comes after two valid digits, where a loosely anchored pattern would overlook
    // it.
    QTest::newRow("address with a line end") << QStringList{"settings", "--address", "3C\n"}
                                             << QByteArray("--address is one or two hexadecimal digits");
    QTest::newRow("speed not a number") << QStringList{"settings", "--speed", "fast"}
                                        << QByteArray("--speed takes a positive decimal number");
    QTest::newRow("format unknown") << QStringList{"cards", "read", "--format", "xml"}
                                    << QByteArray("--format is list, csv, json or xlsx");
    // f.txt does not exist, yet the message is about the options: they are checked before the file
    // is opened.
    QTest::newRow("reader and all") << QStringList{"cards", "write", "f.txt", "--all", "--reader", "X"}
                                    << QByteArray("--reader and --all exclude each other");
    QTest::newRow("file missing") << QStringList{"cards", "write", "/nonexistent/cards.txt"}
                                  << QByteArray("cannot read /nonexistent/cards.txt");
    // An endless input is cut off, not read until the memory runs out.
    QTest::newRow("file without end") << QStringList{"cards", "write", "/dev/zero"}
                                      << QByteArray("/dev/zero is too large for a card file");
    // The one row that depends on two readers being attached.
    QTest::newRow("several readers, none chosen") << QStringList{"info"}
                                                  << QByteArray("2 readers attached; choose one with --reader");
}

void tst_E2eCli::badUsageExitsTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    // Started for every row, so a run that went on to look for a reader would find one, and exit
    // code 2 can only come from the usage or the file.
    QVERIFY(startReaders());
    const Run run = RunCli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), run.err);
    // Messages about bad usage go to standard error only, so a script that collects the output
    // gets no stray text.
    QCOMPARE(run.out, QByteArray());
}

void tst_E2eCli::noReaderExitsThree_data()
{
    // Whether the two usual readers are attached; false leaves the folder empty.
    QTest::addColumn<bool>("readers");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("list") << false << QStringList{"list"} << QByteArray("no reader found");
    QTest::newRow("info") << false << QStringList{"info"} << QByteArray("no reader found");
    QTest::newRow("write to all") << false << QStringList{"cards", "write", "-", "--all"}
                                  << QByteArray("no reader found");
    // The message goes on to list what is attached. Only its beginning is compared, up to the
    // first reader.
    QTest::newRow("serial not attached") << true << QStringList{"watch", "--reader", "NOPE"}
                                         << QByteArray("reader NOPE not found; attached:\n  CLI000A  1209:0001");
}

void tst_E2eCli::noReaderExitsThree()
{
    QFETCH(bool, readers);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    if (readers)
        QVERIFY(startReaders());
    // The input is for the row that writes from standard input. It holds valid cards, so the
    // missing reader is the only thing that can stop that run.
    const Run run = RunCli(arguments, CardListOf(3));
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(message), run.err);
}

void tst_E2eCli::missingBridgeExitsThree()
{
    // A copy of the program in a folder without the bridge, which is not in
    // the system's library path either. (Nor are its translations there: the
    // bridge loader's line stands as it is written.)
    const QString copy = path("reader-cli");
    // QFile::copy also copies the permissions, so the copy can be run.
    QVERIFY(QFile::copy(ReaderCli(), copy));
    const Run run = RunCli({"list"}, {}, copy);
    // The same code as for no reader: without the bridge none can be reached. The message tells
    // the two cases apart.
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("Драйвер устройств VX не установлен."), run.err);
}

QTEST_GUILESS_MAIN(tst_E2eCli)
#include "tst_e2e_cli.moc"
