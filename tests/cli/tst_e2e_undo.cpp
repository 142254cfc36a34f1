// reader-cli history and undo: the snapshots kept of a reader listed, and one
// of them written back, table byte for byte and settings value for value.
// The real program and bridge against an emulator, whose state file is what
// the reader keeps in its memory.
#include "emulatorprocess.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr char Serial[] = "CLIUNDO";
constexpr int RunTimeoutMs = 20000;

// The reader's state file as the emulator writes it: settings, then the
// table in the order a write sends it (sorted as the card image sorts).
const QByteArray Held = "# reader-emulator state\nmode=1\naddress=0A\nspeed=57600\n"
                        "card=77,1024\ncard=100200300,1\ncard=4294967296,0\ncard=1234567890123,1089\n";
// Outputs words that no grid code is (another program's): no write gives them back.
const QByteArray Foreign = "mode=1\naddress=0A\nspeed=57600\ncard=4294967296,5266\ncard=77,0\n";

ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

} // namespace

class tst_E2eUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startReader(const QByteArray &held);
    void undoWritesTheSnapshotBack();
    void badUndo_data();
    void badUndo();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    QStringList snapshots() const
    {
        return QDir(path(QStringLiteral("data/reader-config/snapshots/") + Serial)).entryList(QDir::Files, QDir::Name);
    }
    QByteArray state() const;
    QString cardFile(const QString &name, const QByteArray &lines) const;
    // History, JSON: the entries newest first.
    QJsonArray history() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<EmulatorProcess> m_reader;
};

void tst_E2eUndo::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    startReader(Held);
}

void tst_E2eUndo::startReader(const QByteArray &held)
{
    m_reader.reset();
    QFile file(path(QStringLiteral("state.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(held);
    file.close();
    m_reader = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_reader->start({"--serial", Serial, "--state", path(QStringLiteral("state.txt"))}), m_reader->errorOutput());
}

void tst_E2eUndo::cleanup()
{
    m_reader.reset();
    m_folder.reset();
}

QByteArray tst_E2eUndo::state() const
{
    QFile file(path(QStringLiteral("state.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tst_E2eUndo::cardFile(const QString &name, const QByteArray &lines) const
{
    const QString file = path(name);
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(lines);
    return file;
}

QJsonArray tst_E2eUndo::history() const
{
    const ProgramRun run = RunCli({"history", "--json"});
    if (run.exitCode != 0)
        qWarning("%s", run.err.constData());
    return QJsonDocument::fromJson(run.out).array();
}

// Three writes, three snapshots; undo goes back one write, then --to the
// first: each time the reader holds what it held, as it held it.
void tst_E2eUndo::undoWritesTheSnapshotBack()
{
    QCOMPARE(RunCli({"cards", "write", cardFile("two.txt", "Иванов;0001;555\r\nПетров;2000;666\r\n")}).exitCode, 0);
    const QByteArray afterFirst = state();
    QCOMPARE(RunCli({"settings", "--mode", "0", "--speed", "9600", "--save"}).exitCode, 0);
    const QByteArray afterSettings = state();
    QVERIFY(afterSettings != afterFirst);
    QCOMPARE(RunCli({"cards", "write", cardFile("three.txt", "А;0001;555\r\nБ;2001;666\r\nВ;0100;3\r\n")}).exitCode, 0);
    const QByteArray afterLast = state();
    QCOMPARE(snapshots().size(), 3);

    // Newest first, each with what the write after it changed; the newest
    // against what the reader holds now.
    const ProgramRun listed = RunCli({"history"});
    QCOMPARE(listed.exitCode, 0);
    const QList<QByteArray> lines = listed.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains("  cards write  2 cards  ") && lines[0].contains("added 1, removed 0, other outputs 1"), lines[0]);
    QVERIFY2(lines[1].contains("  settings  2 cards  ")
                 && lines[1].endsWith("added 0, removed 0, other outputs 0; mode 1 -> 0; speed 57600 -> 9600"),
             lines[1]);
    QVERIFY2(lines[2].contains("  cards write  4 cards  ") && lines[2].contains("added 2, removed 4, other outputs 0"), lines[2]);
    const QJsonArray entries = history();
    QCOMPARE(entries.size(), 3);
    QVERIFY(lines[2].startsWith(entries[2].toObject()["id"].toString().toLatin1() + "  "));
    QCOMPARE(entries[2].toObject()["cards"].toInt(), 4);
    QCOMPARE(entries[1].toObject()["followed"].toObject()["settings"].toArray().size(), 2);
    QCOMPARE(entries[0].toObject()["followed"].toObject()["outputsDiffer"].toArray()[0].toObject(),
             (QJsonObject{{"number", "666"}, {"from", "2000"}, {"to", "2001"}}));

    // A dry run says what would change and sends nothing.
    const ProgramRun dry = RunCli({"undo", "--dry-run"});
    QCOMPARE(dry.exitCode, 0);
    QVERIFY2(dry.out.contains("- 3  0100\n") && dry.out.contains("~ 666  2001 -> 2000\n"), dry.out);
    QVERIFY2(dry.out.contains("nothing was sent"), dry.out);
    QCOMPARE(state(), afterLast);
    QCOMPARE(snapshots().size(), 3);

    // The newest: the table the last write replaced, settings as they stood.
    const ProgramRun back = RunCli({"undo"});
    QVERIFY2(back.exitCode == 0, back.err);
    QCOMPARE(state(), afterSettings);
    // The undo kept what it replaced first, so it can be undone too.
    QCOMPARE(snapshots().size(), 4);
    QCOMPARE(history()[0].toObject()["cause"].toString(), QStringLiteral("undo"));

    // The first snapshot: the reader's own table in its own order and its settings.
    const ProgramRun first = RunCli({"undo", "--to", entries[2].toObject()["id"].toString()});
    QVERIFY2(first.exitCode == 0, first.err);
    QVERIFY2(first.out.contains("mode  0 -> 1\n") && first.out.contains("speed  9600 -> 57600\n"), first.out);
    QCOMPARE(state(), Held);

    // Nothing differs: nothing is sent.
    const ProgramRun again = RunCli({"undo", "--to", entries[2].toObject()["id"].toString()});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains("the reader held it already"), again.out);
    QCOMPARE(state(), Held);
}

// A snapshot that is not there is a clear error and nothing is sent.
void tst_E2eUndo::badUndo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("no snapshot yet") << QStringList{"undo"} << false << 2
                                     << QByteArray("reader-cli: CLIUNDO: no snapshot kept, nothing to undo\n");
    QTest::newRow("unknown ID") << QStringList{"undo", "--to", "20990101T000000.000Z"} << true << 2
                                << QByteArray("reader-cli: CLIUNDO: no snapshot \"20990101T000000.000Z\"; "
                                              "reader-cli history lists their IDs\n");
    QTest::newRow("empty ID") << QStringList{"undo", "--to="} << true << 2
                              << QByteArray("reader-cli: --to needs a snapshot's ID (reader-cli history lists them)\n"
                                            "Try 'reader-cli --help'.\n");
    QTest::newRow("not the reader's") << QStringList{"undo", "--reader", "OTHER"} << true << 3 << QByteArray("OTHER");
    QTest::newRow("outputs no write gives back")
        << QStringList{"undo"} << true << 1
        << QByteArray("CLIUNDO: the outputs of card 4294967296 in the snapshot are 5266, which no write sends\n");
    QTest::newRow("no --to for history") << QStringList{"history", "--to", "x"} << true << 2
                                         << QByteArray("history takes no --to");
}

void tst_E2eUndo::badUndo()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, written);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);
    if (QByteArray(QTest::currentDataTag()).startsWith("outputs"))
        startReader(Foreign);
    if (written)
        QCOMPARE(RunCli({"cards", "write", cardFile("two.txt", "Иванов;0001;555\r\n")}).exitCode, 0);
    const QByteArray before = state();
    const QStringList kept = snapshots();
    const ProgramRun run = RunCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(error), run.err);
    QVERIFY2(run.out.isEmpty(), run.out);
    QCOMPARE(state(), before);
    QCOMPARE(snapshots(), kept);
}

QTEST_GUILESS_MAIN(tst_E2eUndo)
#include "tst_e2e_undo.moc"
