// What reader-cli keeps of a reader before it writes: the snapshot of its
// table and settings, made or the write refused, and the table's fingerprint
// where reader-cli shows it. The real program and bridge against emulators.
#include "emulatorprocess.h"
#include "filebytes.h"
#include "emulatedcards.h"
#include "programrun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr char Serial[] = "CLISNAP";
constexpr int RunTimeoutMs = 20000;

// A reader's table in the order it keeps it (the state file's card=NUMBER,PACKED
// lines), with outputs words that no grid code gives back (5266, 10000).
using Card = EmulatedCard;
const QList<Card> Held{{4294967296ULL, 5266}, {77, 0}, {1234567890123ULL, 1089}, {100200300, 10000}};
const QByteArray HeldSettings = "mode=1\naddress=0A\nspeed=57600\n";

QByteArray StateOf(const QList<Card> &cards, const QByteArray &settings = HeldSettings)
{
    return EmulatorState(cards, settings);
}

// The records as the reader sends them, hexadecimal.
QString RecordsHex(const QList<Card> &cards)
{
    QByteArray bytes;
    for (const Card &card : cards)
        bytes += RecordBytes(card);
    return QString::fromLatin1(bytes.toHex());
}

ProgramRun RunCli(const QStringList &arguments, rlim_t fileSizeLimit = 0)
{
    return RunWithFileSizeLimit(QStringLiteral(READER_CLI_PATH), arguments, fileSizeLimit, QString(), RunTimeoutMs);
}

} // namespace

Q_DECLARE_METATYPE(Card)

class tst_E2eSnapshots : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeKeepsWhatTheReaderHeld();
    void settingsSaveKeepsWhatTheReaderHeld();
    void refusedSettingIsKeptUnknown();
    void noSnapshotNoWrite_data();
    void noSnapshotNoWrite();
    void fingerprintIsTheTables();
    void writeOfWhatIsHeldAndDryRun_data();
    void writeOfWhatIsHeldAndDryRun();
    void settingsHeldAndDryRun_data();
    void settingsHeldAndDryRun();

private:
    void startReader(const QList<Card> &cards, const QStringList &arguments = {});
    QString path(const QString &name) const { return m_folder->filePath(name); }
    QString snapshotFolder() const { return path(QStringLiteral("data/reader-config/snapshots/") + Serial); }
    QStringList snapshots() const { return QDir(snapshotFolder()).entryList(QDir::Files, QDir::Name); }
    QJsonObject snapshot(const QString &name) const;
    QByteArray state() const;
    QString cardFile() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<EmulatorProcess> m_reader;
};

void tst_E2eSnapshots::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
}

void tst_E2eSnapshots::cleanup()
{
    m_reader.reset();
    QFile::setPermissions(path(QStringLiteral("data")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_folder.reset();
}

void tst_E2eSnapshots::startReader(const QList<Card> &cards, const QStringList &arguments)
{
    QFile file(path(QStringLiteral("state.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(StateOf(cards));
    file.close();
    m_reader = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_reader->start(QStringList{"--serial", Serial, "--state", path(QStringLiteral("state.txt"))} + arguments),
             m_reader->errorOutput());
}

QJsonObject tst_E2eSnapshots::snapshot(const QString &name) const
{
    QFile file(QDir(snapshotFolder()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QByteArray tst_E2eSnapshots::state() const
{
    QFile file(path(QStringLiteral("state.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two cards, other than those held.
QString tst_E2eSnapshots::cardFile() const
{
    const QString file = path(QStringLiteral("new.txt"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write("Иванов;0001;555\r\nПетров;2000;666\r\n");
    return file;
}

// The snapshot holds the reader's table byte for byte, in its order, and its
// settings as it reported them; then the write goes out.
void tst_E2eSnapshots::writeKeepsWhatTheReaderHeld()
{
    startReader(Held);
    const ProgramRun write = RunCli({"cards", "write", cardFile()});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.err, QByteArray());
    QCOMPARE(write.out, QByteArray("CLISNAP: wrote 2 cards\n"));

    const QStringList files = snapshots();
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(QStringLiteral("Z-cards-write.json")), qPrintable(files.first()));
    const QJsonObject kept = snapshot(files.first());
    QCOMPARE(kept["serial"].toString(), QString::fromLatin1(Serial));
    QCOMPARE(kept["cause"].toString(), QStringLiteral("cards write"));
    QCOMPARE(kept["records"].toString(), RecordsHex(Held));
    QCOMPARE(kept["fingerprint"].toString(), FingerprintOf(Held));
    QCOMPARE(kept["settings"].toObject(), (QJsonObject{{"mode", 1}, {"address", "0A"}, {"speed", 57600}}));
    QCOMPARE(kept["cards"].toArray().size(), Held.size());
    QCOMPARE(kept["cards"].toArray()[0].toObject()["number"].toString(), QStringLiteral("4294967296"));
    // The file the write sends, where the surnames of the table it puts in
    // the reader are found again.
    QCOMPARE(kept["writtenFrom"].toString(), QFileInfo(cardFile()).absoluteFilePath());
    const QDateTime time = QDateTime::fromString(kept["time"].toString(), Qt::ISODateWithMs);
    QVERIFY(time.isValid());
    QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    QVERIFY2(state().contains("card=555,1\ncard=666,1024\n"), state());
}

// A settings write keeps what the reader held too, the table written before
// included; a read changes nothing and keeps nothing.
void tst_E2eSnapshots::settingsSaveKeepsWhatTheReaderHeld()
{
    startReader(Held);
    QCOMPARE(RunCli({"settings"}).exitCode, 0);
    QCOMPARE(RunCli({"cards", "read"}).exitCode, 0);
    QVERIFY(snapshots().isEmpty());

    const ProgramRun save = RunCli({"settings", "--mode", "0", "--address", "3C", "--save"});
    QCOMPARE(save.exitCode, 0);
    QCOMPARE(save.out, QByteArray("mode 0: ok\naddress 3C: ok\nsave: ok\n"));
    QCOMPARE(snapshots().size(), 1);
    const QJsonObject kept = snapshot(snapshots().first());
    QCOMPARE(kept["cause"].toString(), QStringLiteral("settings"));
    QVERIFY(!kept.contains("writtenFrom"));
    QCOMPARE(kept["settings"].toObject(), (QJsonObject{{"mode", 1}, {"address", "0A"}, {"speed", 57600}}));
    QCOMPARE(kept["records"].toString(), RecordsHex(Held));

    // The next one holds what the first write left.
    QCOMPARE(RunCli({"settings", "--speed", "9600", "--save"}).exitCode, 0);
    const QStringList files = snapshots();
    QCOMPARE(files.size(), 2);
    QCOMPARE(snapshot(files.last())["settings"].toObject(), (QJsonObject{{"mode", 0}, {"address", "3C"}, {"speed", 57600}}));
}

// A reader that refuses to tell a setting has none to keep: the snapshot
// holds it as unknown, and the write goes on.
void tst_E2eSnapshots::refusedSettingIsKeptUnknown()
{
    startReader(Held, {"--refuse", "MODBUS_SPEED"});
    const ProgramRun write = RunCli({"cards", "write", cardFile()});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.err, QByteArray());
    QCOMPARE(snapshots().size(), 1);
    const QJsonObject kept = snapshot(snapshots().first());
    QCOMPARE(kept["settings"].toObject(), (QJsonObject{{"mode", 1}, {"address", "0A"}, {"speed", QJsonValue()}}));
    QCOMPARE(kept["records"].toString(), RecordsHex(Held));
}

// Each way a snapshot cannot be made stops the write before the reader is
// sent anything, and says why; --no-snapshot writes all the same where the
// reader takes a write.
void tst_E2eSnapshots::noSnapshotNoWrite_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("write");
    QTest::addColumn<QByteArray>("why");
    QTest::addColumn<bool>("writesWithout");

    const QStringList cards{"cards", "write"};
    const QStringList settings{"settings", "--mode", "0", "--save"};
    const QByteArray noTable("did not answer the request for the card list");
    const QByteArray noFolder("/data/reader-config/snapshots/CLISNAP was not created");
    QTest::newRow("table refused") << "--refuse READCARD" << cards << noTable << true;
    QTest::newRow("table refused, settings") << "--refuse READCARD" << settings << noTable << true;
    QTest::newRow("silent reader") << "mute" << cards << noTable << false;
    QTest::newRow("silent reader, settings") << "mute" << settings << noTable << false;
    QTest::newRow("read-only data folder") << "read-only" << cards << noFolder << true;
    QTest::newRow("folder in the way") << "file" << cards << noFolder << true;
    QTest::newRow("disk full") << "full" << cards << QByteArray("File too large") << true;
}

void tst_E2eSnapshots::noSnapshotNoWrite()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, write);
    QFETCH(QByteArray, why);
    QFETCH(bool, writesWithout);

    if (fault == QLatin1String("read-only") && geteuid() == 0)
        QSKIP("root writes into a read-only folder");
    startReader(Held, fault.startsWith(QLatin1String("--")) ? fault.split(QLatin1Char(' ')) : QStringList());
    if (fault == QLatin1String("mute"))
        QVERIFY(m_reader->command("mute", "muted"));
    const QString data = path(QStringLiteral("data"));
    if (fault == QLatin1String("read-only")) {
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
    }
    if (fault == QLatin1String("file")) {
        QFile blocking(data);
        QVERIFY(blocking.open(QIODevice::WriteOnly));
    }
    // Files may not grow past 200 bytes, as on a full disk; a snapshot is larger.
    const rlim_t limit = fault == QLatin1String("full") ? 200 : 0;
    QStringList arguments = write;
    if (write.first() == QLatin1String("cards"))
        arguments << cardFile();
    const QByteArray before = state();

    const ProgramRun refused = RunCli(arguments, limit);
    QVERIFY2(refused.exitCode != 0, refused.err);
    QVERIFY2(refused.err.contains("CLISNAP: No snapshot of the reader was made: "), refused.err);
    QVERIFY2(refused.err.contains(why), refused.err);
    QVERIFY2(refused.err.contains("CLISNAP: without a snapshot of what the reader holds nothing was sent; "
                                  "--no-snapshot writes without one\n"),
             refused.err);
    QVERIFY2(refused.out.isEmpty(), refused.out);
    QCOMPARE(state(), before);
    QVERIFY(snapshots().isEmpty());

    const ProgramRun anyway = RunCli(arguments + QStringList{"--no-snapshot"}, limit);
    if (!writesWithout) {
        QVERIFY(anyway.exitCode != 0);
        return;
    }
    QVERIFY2(anyway.exitCode == 0, anyway.err);
    QVERIFY(state() != before);
}

// The same table in two readers, each in its own order, and in the file
// written to a third: one fingerprint in info and in list --json.
void tst_E2eSnapshots::fingerprintIsTheTables()
{
    startReader(Held);
    QList<Card> reversed = Held;
    std::reverse(reversed.begin(), reversed.end());
    QFile otherState(path(QStringLiteral("other.txt")));
    QVERIFY(otherState.open(QIODevice::WriteOnly));
    otherState.write(StateOf(reversed, "mode=0\naddress=01\nspeed=9600\n"));
    otherState.close();
    EmulatorProcess other;
    QVERIFY(other.start({"--serial", "CLISNAQ", "--state", path(QStringLiteral("other.txt"))}));
    const QString expected = FingerprintOf(Held);

    const ProgramRun info = RunCli({"info", "--reader", Serial, "--json"});
    QCOMPARE(info.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(info.out).object()["fingerprint"].toString(), expected);
    const ProgramRun text = RunCli({"info", "--reader", "CLISNAQ"});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.out.endsWith("table    " + expected.toLatin1() + '\n'), text.out);

    const ProgramRun list = RunCli({"list", "--json"});
    QCOMPARE(list.exitCode, 0);
    const QJsonArray listed = QJsonDocument::fromJson(list.out).array();
    QCOMPARE(listed.size(), 2);
    for (const QJsonValue &entry : listed)
        QCOMPARE(entry["fingerprint"].toString(), expected);

    // A table read into a file and written back is the same table.
    const QString backup = path(QStringLiteral("backup.json"));
    QCOMPARE(RunCli({"cards", "read", "--reader", Serial, "-o", backup, "--format", "json"}).exitCode, 0);
    QCOMPARE(RunCli({"cards", "write", backup, "--reader", "CLISNAQ"}).exitCode, 0);
    const ProgramRun after = RunCli({"info", "--reader", "CLISNAQ", "--json"});
    QCOMPARE(QJsonDocument::fromJson(after.out).object()["fingerprint"].toString(),
             FingerprintOf({{77, 0}, {100200300, 0}, {4294967296ULL, 1170}, {1234567890123ULL, 1089}}));
    // The second reader's snapshot holds its table before that write.
    const QStringList kept = QDir(path(QStringLiteral("data/reader-config/snapshots/CLISNAQ"))).entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
}

// A reader that holds the file's cards already, in another order, is left as
// it is: a write would put them in order, so the state file shows whether
// one went. --force writes all the same; --dry-run only tells.
void tst_E2eSnapshots::writeOfWhatIsHeldAndDryRun_data()
{
    QTest::addColumn<QList<Card>>("held");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<bool>("written");

    const QList<Card> same{{666, 1024}, {555, 1}};
    const QList<Card> other{{666, 1}, {77, 0}};
    QTest::newRow("held already") << same << QStringList() << QByteArray("CLISNAP: skipped: unchanged\n") << false;
    QTest::newRow("held already, --verify") << same << QStringList{"--verify"}
                                            << QByteArray("CLISNAP: skipped: unchanged\n") << false;
    QTest::newRow("held already, --force") << same << QStringList{"--force"} << QByteArray("CLISNAP: wrote 2 cards\n")
                                           << true;
    QTest::newRow("held already, --dry-run") << same << QStringList{"--dry-run"}
                                             << QByteArray("CLISNAP: would skip: unchanged\n") << false;
    QTest::newRow("other cards, --dry-run")
        << other << QStringList{"--dry-run"}
        << QByteArray("CLISNAP: + 555  0001\nCLISNAP: - 77  0000\nCLISNAP: ~ 666  0001 -> 2000\n"
                      "CLISNAP: would write: added 1, removed 1, other outputs 1\n")
        << false;
    QTest::newRow("other cards") << other << QStringList() << QByteArray("CLISNAP: wrote 2 cards\n") << true;
}

void tst_E2eSnapshots::writeOfWhatIsHeldAndDryRun()
{
    QFETCH(QList<Card>, held);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, out);
    QFETCH(bool, written);

    startReader(held);
    const QByteArray before = state();
    const ProgramRun write = RunCli(QStringList{"cards", "write", cardFile()} + options);
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.err, QByteArray());
    QCOMPARE(write.out, out);
    // The read that found the cards held is the verify the report shows.
    const QString verify = path(QStringLiteral("data/reader-config/verifies/CLISNAP.json"));
    QCOMPARE(QFileInfo::exists(verify), options.contains(QStringLiteral("--verify")));
    if (options.contains(QStringLiteral("--verify")))
        QVERIFY(QJsonDocument::fromJson(ReadAll(verify)).object()["matched"].toBool());
    if (written) {
        QCOMPARE(state(), "# reader-emulator state\n" + StateOf({{555, 1}, {666, 1024}}));
        QCOMPARE(snapshots().size(), 1);
    } else {
        QCOMPARE(state(), before);
        QVERIFY(snapshots().isEmpty());
    }
}

// Settings the reader holds already (mode 1, address 0A, speed 57600) are
// not sent again; a reader that holds all of them is left as it is, unless a
// save is asked for; --force sends them all the same; --dry-run only tells.
void tst_E2eSnapshots::settingsHeldAndDryRun_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<bool>("sent");

    QTest::newRow("all held") << QStringList{"--mode", "1", "--address", "a", "--speed", "57600"}
                              << QByteArray("CLISNAP: skipped: unchanged\n") << false;
    QTest::newRow("all held, no snapshot") << QStringList{"--mode", "1", "--no-snapshot"}
                                           << QByteArray("CLISNAP: skipped: unchanged\n") << false;
    QTest::newRow("all held, --save") << QStringList{"--mode", "1", "--save"}
                                      << QByteArray("mode 1: unchanged\nsave: ok\n") << true;
    QTest::newRow("one differs") << QStringList{"--mode", "0", "--address", "0A"}
                                 << QByteArray("mode 0: ok\naddress 0A: unchanged\n") << true;
    QTest::newRow("held, --force") << QStringList{"--mode", "1", "--force"} << QByteArray("mode 1: ok\n") << true;
    QTest::newRow("--dry-run") << QStringList{"--mode", "0", "--address", "0A", "--speed", "9600", "--dry-run"}
                               << QByteArray("~ mode  1 -> 0\n~ speed  57600 -> 9600\n"
                                             "CLISNAP: would send: mode 1 -> 0, speed 57600 -> 9600\n")
                               << false;
    QTest::newRow("--dry-run, all held") << QStringList{"--address", "0a", "--dry-run"}
                                         << QByteArray("CLISNAP: would skip: unchanged\n") << false;
}

void tst_E2eSnapshots::settingsHeldAndDryRun()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, out);
    QFETCH(bool, sent);

    startReader(Held);
    const QByteArray before = state();
    const ProgramRun run = RunCli(QStringList{"settings"} + options);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, out);
    const bool snapshotted = sent && !options.contains(QStringLiteral("--no-snapshot"));
    QCOMPARE(snapshots().size(), snapshotted ? 1 : 0);
    if (!sent)
        QCOMPARE(state(), before);
}

QTEST_GUILESS_MAIN(tst_E2eSnapshots)
#include "tst_e2e_snapshots.moc"
