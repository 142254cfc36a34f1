// A trace of reader-cli's exchange with an emulated reader, replayed: the
// emulator answers as the traced reader did, the same commands give the same
// output, and a changed command is caught where it leaves the recording.
#include "emulatorprocess.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The replay test expects an emulator link ending in this serial written out as TRC0001, so a
// change here must be made there too.
constexpr char Serial[] = "TRC0001";
constexpr int RunTimeoutMs = 20000;

// READER_CLI_PATH has to be a quoted string literal at compile time, since QStringLiteral takes
// nothing else.
ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

// A card list file of `count` cards, numbers from 1001, outputs varied.
QByteArray CardList(int count)
{
    // The index i % 6 relies on this array holding exactly six entries. For i = 7 it picks
    // outputs[1], which gives the line "Person 8;0001;1008".
    static const char *const outputs[] = {"0000", "0001", "0012", "2100", "1111", "2222"};
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "Person " + QByteArray::number(i + 1) + ';' + outputs[i % 6] + ';' + QByteArray::number(1001 + i)
                + "\r\n";
    return text;
}

} // namespace

// Tests that replay work in two steps: an ordinary emulator and reader-cli produce a trace, then a
// second emulator started with --replay plays the reader while reader-cli runs again. The verdict
// comes from both sides, the program's output and the emulator's exit code and error output. The
// emulators are locals of the test or of recordRun, so they are gone before cleanup() removes the
// folder they ran in.
class tst_E2eTrace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void replayGivesTheSameOutput_data();
    void replayGivesTheSameOutput();
    void replaySaysWhereTheProgramLeftIt_data();
    void replaySaysWhereTheProgramLeftIt();
    void traceOfAFullTableWrite();
    void traceFileThatCannotBeWrittenExitsTwo_data();
    void traceFileThatCannotBeWrittenExitsTwo();

private:
    QString path(const QString &name) const { return m_runtime->filePath(name); }
    bool writeFile(const QString &name, const QByteArray &bytes) const;
    // The trace's lines, each a JSON object; empty when one is not.
    QList<QJsonObject> traceLines(const QString &name) const;
    // Runs reader-cli with --trace against an ordinary emulated reader.
    ProgramRun recordRun(const QStringList &arguments, const QString &trace);

    // Set only between init() and cleanup(). Qt Test calls the _data functions before init(), so
    // path() must not be used in them: there is no folder yet.
    std::unique_ptr<QTemporaryDir> m_runtime;
};

void tst_E2eTrace::init()
{
    // Runs before every data row, so no trace, card file or emulator state carries over from one
    // row to the next.
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    // The emulators register, and reader-cli's bridge looks, in this folder only.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void tst_E2eTrace::cleanup()
{
    m_runtime.reset();
}

// A short write counts as failure. The file is closed on return, so its bytes are on disk before
// reader-cli or an emulator opens it.
bool tst_E2eTrace::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QList<QJsonObject> tst_E2eTrace::traceLines(const QString &name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QJsonObject> lines;
    const QByteArray all = file.readAll();
    // The last line must be finished too: a trace cut off in the middle of a line, or an empty
    // file, yields no lines at all. The closing newline is then chopped, or split() would add an
    // empty last piece that fails to parse.
    if (!all.endsWith('\n'))
        return {};
    for (const QByteArray &line : all.chopped(1).split('\n')) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        lines << document.object();
    }
    return lines;
}

// The emulator lives only for this call, so the serial is free again when a test starts the
// replaying one. It returns a value, so it cannot use QVERIFY, which returns nothing on failure; a
// start that fails gives a default ProgramRun.
ProgramRun tst_E2eTrace::recordRun(const QStringList &arguments, const QString &trace)
{
    EmulatorProcess reader;
    if (!reader.start({"--serial", Serial, "--vid-pid", "1209:00b7", "--state", path("state.txt")}))
        return {};
    return RunCli(QStringList{"--trace", path(trace)} + arguments);
}

void tst_E2eTrace::replayGivesTheSameOutput_data()
{
    // The arguments name cards.txt without a folder, and the test puts the full path in. The
    // blocks column counts the pieces of card data sent after WRITECARD, which are not commands
    // and so are missing from the commands column.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("blocks");

    // info reads the table too, for its fingerprint.
    const QStringList info{"NUMBER=?;", "VERSION=?;", "DEVICE_MODE=?;", "MODBUS_ADDR=?;", "MODBUS_SPEED=?;",
                           "READCARD=1;"};
    // Every write first reads what the reader holds, for its snapshot.
    const QStringList snapshot{"READCARD=1;", "DEVICE_MODE=?;", "MODBUS_ADDR=?;", "MODBUS_SPEED=?;"};
    QTest::newRow("info") << QStringList{"info"} << info << 0;
    QTest::newRow("info as JSON") << QStringList{"info", "--json"} << info << 0;
    // Five cards: one block of 60 bytes.
    QTest::newRow("cards write") << QStringList{"cards", "write", "cards.txt"}
                                 << snapshot + QStringList{"WRITECARD=0,60;"} << 1;
    QTest::newRow("cards write --verify") << QStringList{"cards", "write", "cards.txt", "--verify"}
                                          << snapshot + QStringList{"WRITECARD=0,60;", "READCARD=1;"} << 1;
    QTest::newRow("settings written") << QStringList{"settings", "--mode", "1", "--speed", "57600", "--save"}
                                      << snapshot + QStringList{"DEVICE_MODE=1;", "MODBUS_SPEED=57600;", "SAVECONFIG=1;"}
                                      << 0;
}

void tst_E2eTrace::replayGivesTheSameOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, commands);
    QFETCH(int, blocks);
    QVERIFY(writeFile("cards.txt", CardList(5)));
    // Done before recording, so that the recorded and the replayed run get the very same
    // arguments.
    arguments.replaceInStrings(QStringLiteral("cards.txt"), path("cards.txt"));

    const ProgramRun recorded = recordRun(arguments, "trace.jsonl");
    QCOMPARE(recorded.exitCode, 0);

    const QList<QJsonObject> lines = traceLines("trace.jsonl");
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first()["event"].toString(), "start");
    QCOMPARE(lines.first()["program"].toString(), "reader-cli");
    QStringList sent;
    int sentBlocks = 0;
    QStringList events;
    for (const QJsonObject &line : lines) {
        if (line["dir"] == "tx") {
            QCOMPARE(line["serial"].toString(), Serial);
            // A command is known by its closing semicolon and anything else sent is taken for a
            // block, so the test cards must not produce a block whose last byte is 0x3b.
            if (line["text"].toString().endsWith(';'))
                sent << line["text"].toString();
            else
                ++sentBlocks;
        } else if (line.contains("event")) {
            events << line["event"].toString();
        }
    }
    QCOMPARE(sent, commands);
    QCOMPARE(sentBlocks, blocks);
    QCOMPARE(events.first(), "start");
    QCOMPARE(events.at(1), "open");
    QCOMPARE(events.last(), "close");

    // The replaying emulator stands for the reader of the trace: its serial
    // and USB ID come from the trace.
    EmulatorProcess replay;
    QVERIFY(replay.start({"--replay", path("trace.jsonl")}));
    QVERIFY2(replay.linkPath().endsWith(QStringLiteral("1209-00B7-TRC0001")), qPrintable(replay.linkPath()));
    const ProgramRun replayed = RunCli(arguments);
    QCOMPARE(replayed.exitCode, recorded.exitCode);
    QCOMPARE(replayed.out, recorded.out);
    QCOMPARE(replayed.err, recorded.err);
    QVERIFY(replay.quit());
    // The emulator counts blocks as commands. For "cards write" that is four snapshot reads,
    // WRITECARD and one block: 6. With --verify the second READCARD makes it 7.
    QVERIFY2(!replay.waitForLine("replay complete: " + QByteArray::number(commands.size() + blocks) + " commands")
                  .isNull(),
             replay.errorOutput());
    QCOMPARE(replay.exitCode(), 0);
}

void tst_E2eTrace::replaySaysWhereTheProgramLeftIt_data()
{
    // The runs column says how often reader-cli is started against the replay. The line column is
    // where the emulator must report leaving the trace, with 0 for no such report to wait for.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("report");

    // The trace is of "info": start, open, then the first command on line 3.
    // A settings write starts with the table read of its snapshot.
    QTest::newRow("another command") << QStringList{"settings", "--mode", "1"} << 1 << 3
                                     << QByteArray("line 3: expected 4e 55 4d 42 45 52 3d 3f 3b \"NUMBER=?;\", got "
                                                   "52 45 41 44 43 41 52 44 3d 31 3b \"READCARD=1;\"");
    // "list" asks the version first.
    QTest::newRow("commands in another order")
        << QStringList{"list"} << 1 << 3
        << QByteArray("line 3: expected 4e 55 4d 42 45 52 3d 3f 3b \"NUMBER=?;\", got 56 45 52 53 49 4f 4e 3d 3f 3b "
                      "\"VERSION=?;\"");
    // One command more than the trace holds: the 15 lines end with the close.
    QTest::newRow("past the end") << QStringList{"info"} << 2 << 16
                                  << QByteArray("line 16: the trace ends here, got 4e 55 4d 42 45 52 3d 3f 3b "
                                                "\"NUMBER=?;\"");
    // With no run there is nothing to diverge, so the complaint comes only when the emulator is
    // told to quit.
    QTest::newRow("nothing sent") << QStringList{} << 0 << 0
                                  << QByteArray("line 3: the program stopped here, 6 of 6 recorded commands not sent; "
                                                "next expected 4e 55 4d 42 45 52 3d 3f 3b \"NUMBER=?;\"");
}

void tst_E2eTrace::replaySaysWhereTheProgramLeftIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, runs);
    QFETCH(int, line);
    QFETCH(QByteArray, report);

    QCOMPARE(recordRun({"info"}, "info.jsonl").exitCode, 0);
    QCOMPARE(traceLines("info.jsonl").size(), 15);

    EmulatorProcess replay;
    QVERIFY(replay.start({"--replay", path("info.jsonl")}));
    // The result of reader-cli is left unchecked, since what counts here is what the emulator
    // reports.
    for (int run = 0; run < runs; ++run)
        RunCli(arguments);
    if (line > 0)
        QVERIFY(!replay.waitForLine("replay diverged at line " + QByteArray::number(line)).isNull());
    QVERIFY(replay.quit());
    QCOMPARE(replay.exitCode(), 1);
    const QByteArray errors = replay.errorOutput();
    QVERIFY2(errors.contains("reader-emulator: replay: " + report + "\n"), errors);
    // Said once.
    QCOMPARE(errors.count("replay:"), 1);
}

void tst_E2eTrace::traceOfAFullTableWrite()
{
    QVERIFY(writeFile("cards.txt", CardList(250)));
    const ProgramRun recorded = recordRun({"cards", "write", path("cards.txt"), "--verify"}, "full.jsonl");
    QCOMPARE(recorded.exitCode, 0);
    const QList<QJsonObject> lines = traceLines("full.jsonl");
    QVERIFY(!lines.isEmpty());

    // 3000 bytes of records: the command, 46 blocks of 64 and one of 56,
    // each acknowledged; then the table read back in one read.
    int blocks = 0;
    int tableBytes = 0;
    QByteArray readBack;
    for (const QJsonObject &line : lines) {
        const QByteArray bytes = QByteArray::fromHex(line["hex"].toString().toLatin1());
        // The text holds one character for each byte, printable or not. Lines without either field
        // pass as 0 and 0.
        QCOMPARE(line["text"].toString().size(), bytes.size());
        if (line["dir"] == "tx" && !line["text"].toString().endsWith(';')) {
            ++blocks;
            tableBytes += int(bytes.size());
        } else if (line["dir"] == "rx" && bytes.size() == 3000) {
            readBack = bytes;
        }
    }
    QCOMPARE(blocks, 47);
    QCOMPARE(tableBytes, 3000);
    QCOMPARE(readBack.size(), 3000);
    qInfo("trace of a 250-card write with --verify: %lld lines, %lld bytes", qlonglong(lines.size()),
          qlonglong(QFileInfo(path("full.jsonl")).size()));

    EmulatorProcess replay;
    QVERIFY(replay.start({"--replay", path("full.jsonl")}));
    const ProgramRun replayed = RunCli({"cards", "write", path("cards.txt"), "--verify"});
    QCOMPARE(replayed.exitCode, 0);
    QCOMPARE(replayed.out, recorded.out);
    QVERIFY(replay.quit());
    QCOMPARE(replay.exitCode(), 0);

    // A table changed in one card leaves the recording in the block that holds it.
    QByteArray changed = CardList(250);
    // The semicolon before and the line end after limit the match to the number field of card 200
    // (1001 + 199); an outputs field is followed by a semicolon instead.
    changed.replace(";1200\r\n", ";9999\r\n");
    QVERIFY(writeFile("changed.txt", changed));
    EmulatorProcess again;
    // The first replay has quit by now, so this emulator is the only one that answers for the
    // traced serial.
    QVERIFY(again.start({"--replay", path("full.jsonl")}));
    RunCli({"cards", "write", path("changed.txt"), "--verify"});
    QVERIFY(!again.waitForLine("replay diverged at line ").isNull());
    QVERIFY(again.quit());
    QCOMPARE(again.exitCode(), 1);
    QVERIFY(again.errorOutput().contains("expected"));
}

void tst_E2eTrace::traceFileThatCannotBeWrittenExitsTwo_data()
{
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("no such folder") << QStringLiteral("missing/trace.jsonl")
                                    << QByteArray("reader-cli: cannot write the trace ");
    // The dot resolves to the test's own folder, which exists but cannot be opened as a file.
    QTest::newRow("a folder") << QStringLiteral(".") << QByteArray("reader-cli: cannot write the trace ");
    QTest::newRow("no name") << QString() << QByteArray("reader-cli: --trace needs a file");
}

void tst_E2eTrace::traceFileThatCannotBeWrittenExitsTwo()
{
    QFETCH(QString, trace);
    QFETCH(QByteArray, message);

    // A working reader is present, so exit code 2 can only come from the trace option and not from
    // a missing reader.
    EmulatorProcess reader;
    QVERIFY(reader.start({"--serial", Serial}));
    // An empty name is passed on as it is, because path() would turn it into the folder. Here
    // --trace follows the command while recordRun puts it first, so both places are exercised.
    const ProgramRun run = RunCli({"info", "--trace", trace.isEmpty() ? QString() : path(trace)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(message), run.err);
    QCOMPARE(run.out, QByteArray());
    // Refused before the reader was asked anything.
    QVERIFY(reader.quit());
    // The missing folder must not have been created on the way to the error.
    QVERIFY(!QFileInfo::exists(path("missing")));
}

QTEST_GUILESS_MAIN(tst_E2eTrace)
#include "tst_e2e_trace.moc"
