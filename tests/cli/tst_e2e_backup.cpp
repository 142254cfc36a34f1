// reader-cli backup and restore: each reader's table and settings kept in a
// file of a folder and written back, table byte for byte and settings value
// for value; a file that is not the reader's, or not whole, sends nothing.
// The real program and bridge against emulators, whose state files are what
// the readers keep in their memory.
#include "emulatorprocess.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr char SerialA[] = "CLIBAKA";
constexpr char SerialB[] = "CLIBAKB";
constexpr int RunTimeoutMs = 20000;

// The readers' state files as the emulator writes them: settings, then the
// table in the order a write sends it (sorted as the card image sorts).
const QByteArray HeldA = "# reader-emulator state\nmode=1\naddress=0A\nspeed=57600\n"
                         "card=77,1024\ncard=100200300,1\ncard=4294967296,0\ncard=1234567890123,1089\n";
const QByteArray HeldB = "# reader-emulator state\nmode=0\naddress=1F\nspeed=19200\ncard=5,1\ncard=900,1089\n";

ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PutFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_E2eBackup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void backupAndRestoreEveryReader();
    void restoreAllNamesStrays();
    void restoreOfANamedFile();
    void namesGoWithTheBackup();
    void backupLeavesOutAReaderNotReadWhole_data();
    void backupLeavesOutAReaderNotReadWhole();
    void restoreSendsNothing_data();
    void restoreSendsNothing();
    void russianRun();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    QString backups() const { return path(QStringLiteral("backups/site")); }
    QString backupOf(const char *serial) const { return backups() + QLatin1Char('/') + serial + QStringLiteral(".json"); }
    QByteArray stateA() const { return FileBytes(path(QStringLiteral("a.txt"))); }
    QByteArray stateB() const { return FileBytes(path(QStringLiteral("b.txt"))); }
    // Every snapshot kept of either reader.
    QStringList snapshots() const;
    // Another table and other settings in both readers, through reader-cli.
    void changeBothReaders();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<EmulatorProcess> m_a;
    std::unique_ptr<EmulatorProcess> m_b;
    std::unique_ptr<EmulatorProcess> m_more;
};

void tst_E2eBackup::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    QVERIFY(PutFile(path(QStringLiteral("a.txt")), HeldA));
    QVERIFY(PutFile(path(QStringLiteral("b.txt")), HeldB));
    m_a = std::make_unique<EmulatorProcess>();
    m_b = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_a->start({"--serial", SerialA, "--state", path(QStringLiteral("a.txt"))}), m_a->errorOutput());
    QVERIFY2(m_b->start({"--serial", SerialB, "--state", path(QStringLiteral("b.txt"))}), m_b->errorOutput());
}

void tst_E2eBackup::cleanup()
{
    m_more.reset();
    m_a.reset();
    m_b.reset();
    m_folder.reset();
}

QStringList tst_E2eBackup::snapshots() const
{
    QStringList all;
    for (const char *serial : {SerialA, SerialB}) {
        const QDir folder(path(QStringLiteral("data/reader-config/snapshots/")) + serial);
        for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
            all << folder.filePath(name);
    }
    return all;
}

void tst_E2eBackup::changeBothReaders()
{
    QVERIFY(PutFile(path(QStringLiteral("other.txt")), "Иванов;0001;555\r\nПетров;2000;77\r\n"));
    QCOMPARE(RunCli({"cards", "write", path(QStringLiteral("other.txt")), "--all"}).exitCode, 0);
    QCOMPARE(RunCli({"settings", "--reader", SerialA, "--mode", "0", "--speed", "9600", "--save"}).exitCode, 0);
    QCOMPARE(RunCli({"settings", "--reader", SerialB, "--address", "2C", "--save"}).exitCode, 0);
    QVERIFY(stateA() != HeldA);
    QVERIFY(stateB() != HeldB);
}

// backup --all keeps each reader in a snapshot file of its own; after both
// readers were changed, a dry run says what restore would change and sends
// nothing, and restore --all gives each reader its table and settings back.
void tst_E2eBackup::backupAndRestoreEveryReader()
{
    // The folder is made, parents and all.
    const ProgramRun backup = RunCli({"backup", "--all", "-o", backups()});
    QVERIFY2(backup.exitCode == 0, backup.err);
    QVERIFY2(backup.err.isEmpty(), backup.err);
    const QString fingerprintA = QJsonDocument::fromJson(RunCli({"info", "--reader", SerialA, "--json"}).out)
                                     .object()["fingerprint"].toString();
    QCOMPARE(fingerprintA.size(), 8);
    const QByteArray lineA = QStringLiteral("CLIBAKA: backed up 4 cards (fingerprint %1) into %2\n")
                                 .arg(fingerprintA, backupOf(SerialA)).toUtf8();
    QVERIFY2(backup.out.startsWith(lineA), backup.out);
    QVERIFY2(backup.out.contains("CLIBAKB: backed up 2 cards (fingerprint "), backup.out);

    // A snapshot file: serial, cause, the settings and the table's fingerprint.
    const QJsonObject fileA = QJsonDocument::fromJson(FileBytes(backupOf(SerialA))).object();
    QCOMPARE(fileA["serial"].toString(), QString::fromLatin1(SerialA));
    QCOMPARE(fileA["cause"].toString(), QStringLiteral("backup"));
    QCOMPARE(fileA["fingerprint"].toString(), fingerprintA);
    QCOMPARE(fileA["settings"].toObject(), (QJsonObject{{"mode", 1}, {"address", "0A"}, {"speed", 57600}}));
    QCOMPARE(fileA["cards"].toArray().size(), 4);
    QCOMPARE(QJsonDocument::fromJson(FileBytes(backupOf(SerialB))).object()["settings"].toObject(),
             (QJsonObject{{"mode", 0}, {"address", "1F"}, {"speed", 19200}}));
    // A backup is no write: nothing is kept of the readers for it.
    QVERIFY(snapshots().isEmpty());

    // --json: the backups written, in the readers' order.
    const ProgramRun json = RunCli({"backup", "--all", "-o", backups(), "--json"});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray made = QJsonDocument::fromJson(json.out).array();
    QCOMPARE(made.size(), 2);
    QCOMPARE(made[0].toObject(), (QJsonObject{{"serial", SerialA}, {"cards", 4}, {"fingerprint", fingerprintA},
                                              {"path", backupOf(SerialA)}}));
    QCOMPARE(made[1].toObject()["serial"].toString(), QString::fromLatin1(SerialB));

    changeBothReaders();
    const QByteArray changedA = stateA(), changedB = stateB();
    const QStringList kept = snapshots();

    const ProgramRun dry = RunCli({"restore", "--from", backups(), "--all", "--dry-run"});
    QVERIFY2(dry.exitCode == 0, dry.err);
    QVERIFY2(dry.out.contains("+ 1234567890123  2101\n") && dry.out.contains("~ speed  9600 -> 57600\n")
                 && dry.out.contains("~ address  2C -> 1F\n"),
             dry.out);
    QVERIFY2(dry.out.contains(QStringLiteral("CLIBAKA: restore from %1 would change: ").arg(backupOf(SerialA)).toUtf8())
                 && dry.out.contains("; nothing was sent\n"),
             dry.out);
    QCOMPARE(stateA(), changedA);
    QCOMPARE(stateB(), changedB);
    QCOMPARE(snapshots(), kept);

    const ProgramRun restore = RunCli({"restore", "--from", backups(), "--all"});
    QVERIFY2(restore.exitCode == 0, restore.err);
    QCOMPARE(stateA(), HeldA);
    QCOMPARE(stateB(), HeldB);
    QVERIFY2(restore.out.contains(QStringLiteral("CLIBAKA: restored from %1 (%2): added ")
                                      .arg(backupOf(SerialA), fingerprintA).toUtf8()),
             restore.out);
    // What each reader held is kept first, so the restore can be undone.
    QCOMPARE(snapshots().size(), kept.size() + 2);
    QVERIFY(snapshots().last().endsWith(QStringLiteral("-restore.json")));

    const ProgramRun again = RunCli({"restore", "--from", backups(), "--reader", SerialB, "--no-snapshot"});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.endsWith("the reader held it already, nothing was sent\n"), again.out);
    QCOMPARE(snapshots().size(), kept.size() + 2);
}

// With --all a reader without a file is left alone and a file without a
// reader is named: neither is an error while some reader has its file.
void tst_E2eBackup::restoreAllNamesStrays()
{
    QCOMPARE(RunCli({"backup", "--all", "-o", backups()}).exitCode, 0);
    QVERIFY(QFile::rename(backupOf(SerialB), backupOf("CLIBAKC")));
    changeBothReaders();
    const QByteArray changedB = stateB();

    const ProgramRun restore = RunCli({"restore", "--from", backups(), "--all"});
    QVERIFY2(restore.exitCode == 0, restore.err);
    QCOMPARE(stateA(), HeldA);
    QCOMPARE(stateB(), changedB);
    QCOMPARE(restore.err, QStringLiteral("reader-cli: CLIBAKB: no backup of it in %1; it was left alone\n"
                                         "reader-cli: %2: no reader with that serial is attached\n")
                              .arg(backups(), backupOf("CLIBAKC"))
                              .toUtf8());
}

// A file named by its path goes to a reader named by --reader, though it is
// another reader's: the way to give a replacement reader its predecessor's
// table and settings. It is said, and the reader then holds them exactly.
// Any snapshot file is taken so.
// A reader's names kept on the PC go into its backup, and a restore puts
// them back: a reader restored on another PC, or a reader that replaces it,
// is named again. A reader without names gives a backup without them.
void tst_E2eBackup::namesGoWithTheBackup()
{
    QCOMPARE(RunCli({"name", "--reader", SerialA, "Вход 1", "--place", "Корпус А", "--output", "1=Замок"}).exitCode, 0);
    QCOMPARE(RunCli({"backup", "--all", "-o", backups()}).exitCode, 0);
    const QJsonObject names = QJsonDocument::fromJson(FileBytes(backupOf(SerialA))).object()["names"].toObject();
    QCOMPARE(names["name"].toString(), QStringLiteral("Вход 1"));
    QCOMPARE(names["place"].toString(), QStringLiteral("Корпус А"));
    QCOMPARE(names["outputs"].toArray().at(0).toString(), QStringLiteral("Замок"));
    QVERIFY(!QJsonDocument::fromJson(FileBytes(backupOf(SerialB))).object().contains("names"));

    QCOMPARE(RunCli({"name", "--reader", SerialA, "Склад", "--output", "1="}).exitCode, 0);
    QCOMPARE(RunCli({"restore", "--from", backups(), "--all", "--dry-run"}).exitCode, 0);
    const auto nameOf = [](const char *serial) {
        return QJsonDocument::fromJson(RunCli({"name", "--reader", serial, "--json"}).out).object();
    };
    QCOMPARE(nameOf(SerialA)["name"].toString(), QStringLiteral("Склад"));
    QCOMPARE(RunCli({"restore", "--from", backups(), "--all"}).exitCode, 0);
    const QJsonObject restored = nameOf(SerialA);
    QCOMPARE(restored["name"].toString(), QStringLiteral("Вход 1"));
    QCOMPARE(restored["place"].toString(), QStringLiteral("Корпус А"));
    QCOMPARE(restored["outputs"].toArray().at(0).toString(), QStringLiteral("Замок"));
    QVERIFY(nameOf(SerialB)["name"].isNull());

    // A's backup restored to B, which replaces it: B takes A's names.
    QCOMPARE(RunCli({"restore", "--from", backupOf(SerialA), "--reader", SerialB}).exitCode, 0);
    QCOMPARE(nameOf(SerialB)["name"].toString(), QStringLiteral("Вход 1"));
}

void tst_E2eBackup::restoreOfANamedFile()
{
    QCOMPARE(RunCli({"backup", "--reader", SerialA, "-o", backups()}).exitCode, 0);
    QVERIFY(!QFile::exists(backupOf(SerialB)));
    const ProgramRun restore = RunCli({"restore", "--from", backupOf(SerialA), "--reader", SerialB});
    QVERIFY2(restore.exitCode == 0, restore.err);
    QCOMPARE(restore.err, QStringLiteral("reader-cli: CLIBAKB: %1 is the backup of CLIBAKA; it goes to CLIBAKB as "
                                         "--reader names it\n")
                              .arg(backupOf(SerialA))
                              .toUtf8());
    QCOMPARE(stateB(), HeldA);

    // A snapshot is a backup too: the one the restore kept gives B its own back.
    const QStringList kept = snapshots();
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().contains(QStringLiteral("/CLIBAKB/")));
    const ProgramRun back = RunCli({"restore", "--from", kept.first(), "--reader", SerialB, "--no-snapshot"});
    QVERIFY2(back.exitCode == 0 && back.err.isEmpty(), back.err);
    QCOMPARE(stateB(), HeldB);
}

// A reader whose table or settings do not come whole gets no file (an older
// one stays as it was) and the status says so; the others are backed up.
void tst_E2eBackup::backupLeavesOutAReaderNotReadWhole_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("a setting refused") << QStringList{"--refuse", "MODBUS_SPEED"} << 1
                                       << QByteArray("CLIBAKC: the reader did not tell its speed; no backup was written\n");
    QTest::newRow("the table refused") << QStringList{"--refuse", "READCARD"} << 1
                                       << QByteArray("; no backup was written\n");
    QTest::newRow("silent") << QStringList{"--silent"} << 1 << QByteArray("; no backup was written\n");
}

void tst_E2eBackup::backupLeavesOutAReaderNotReadWhole()
{
    QFETCH(QStringList, fault);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);
    m_more = std::make_unique<EmulatorProcess>();
    QVERIFY(m_more->start(QStringList{"--serial", "CLIBAKC"} + fault));
    QVERIFY(QDir().mkpath(backups()));
    QVERIFY(PutFile(backupOf("CLIBAKC"), "an older backup\n"));

    const ProgramRun backup = RunCli({"backup", "--all", "-o", backups()});
    QCOMPARE(backup.exitCode, exitCode);
    QVERIFY2(backup.err.startsWith("CLIBAKC: ") && backup.err.endsWith(error), backup.err);
    QCOMPARE(FileBytes(backupOf("CLIBAKC")), QByteArray("an older backup\n"));
    QCOMPARE(QDir(backups()).entryList(QDir::Files, QDir::Name),
             (QStringList{"CLIBAKA.json", "CLIBAKB.json", "CLIBAKC.json"}));
    QVERIFY2(backup.out.contains("CLIBAKA: backed up 4 cards") && backup.out.contains("CLIBAKB: backed up 2 cards"),
             backup.out);
}

// A file that is not the reader's, not whole or not there, and a call that
// names no folder: a clear error, and nothing reaches either reader.
void tst_E2eBackup::restoreSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments"); // {dir} stands for the backups' folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error"); // what standard error holds; {file} for CLIBAKB's backup

    QTest::newRow("another reader's file under its name")
        << QStringList{"restore", "--from", "{dir}", "--all"} << 2
        << QByteArray("reader-cli: {file} is the backup of CLIBAKA, not of CLIBAKB; nothing was sent\n");
    QTest::newRow("another reader's file, the reader not named")
        << QStringList{"restore", "--from", "{dir}/CLIBAKA.json"} << 2
        << QByteArray("reader-cli: {dir}/CLIBAKA.json is the backup of CLIBAKA, not of CLIBAKB; nothing was sent; "
                      "--reader CLIBAKB writes it all the same\n");
    QTest::newRow("not JSON") << QStringList{"restore", "--from", "{dir}", "--all"} << 2
                              << QByteArray("reader-cli: {file} is no backup: not a file that reader-cli backup writes\n");
    QTest::newRow("cut short") << QStringList{"restore", "--from", "{dir}", "--all"} << 2
                               << QByteArray("reader-cli: {file} is no backup: not a file that reader-cli backup writes\n");
    QTest::newRow("a record changed") << QStringList{"restore", "--from", "{dir}", "--reader", "CLIBAKB"} << 2
                                      << QByteArray("not the 4f9c1ccc it was written with: the file was changed or "
                                                    "is damaged\n");
    QTest::newRow("names that are none") << QStringList{"restore", "--from", "{dir}", "--all"} << 2
                                         << QByteArray("reader-cli: {file}: its names are not a reader's name, place "
                                                       "and output labels\n");
    QTest::newRow("no file of the reader") << QStringList{"restore", "--from", "{dir}", "--reader", "CLIBAKB"} << 2
                                           << QByteArray("reader-cli: CLIBAKB: no backup of it in {dir} ({file})\n");
    QTest::newRow("no file of any reader")
        << QStringList{"restore", "--from", "{dir}", "--all"} << 2
        << QByteArray("reader-cli: CLIBAKB: no backup of it in {dir}; it was left alone\n"
                      "reader-cli: {dir}/CLIBAKA.json: no reader with that serial is attached\n"
                      "reader-cli: no backup in {dir} of any reader attached; nothing was sent\n");
    QTest::newRow("no such folder") << QStringList{"restore", "--from", "{dir}/none", "--all"} << 2
                                    << QByteArray("reader-cli: no folder or file {dir}/none\n");
    QTest::newRow("--all with a file") << QStringList{"restore", "--from", "{dir}/CLIBAKA.json", "--all"} << 2
                                       << QByteArray("reader-cli: restore --all needs --from DIR, a folder of "
                                                     "backups; {dir}/CLIBAKA.json is a file\n");
    QTest::newRow("no --from") << QStringList{"restore", "--all"} << 2
                               << QByteArray("reader-cli: restore needs --from DIR, the folder of the backups (or one "
                                             "backup file)\nTry 'reader-cli --help'.\n");
    QTest::newRow("an option of backup") << QStringList{"restore", "--from", "{dir}", "-o", "{dir}"} << 2
                                         << QByteArray("reader-cli: restore takes no --output\n");
    QTest::newRow("backup without -o") << QStringList{"backup", "--all"} << 2
                                       << QByteArray("reader-cli: backup needs -o DIR, the folder for one file per "
                                                     "reader\nTry 'reader-cli --help'.\n");
}

void tst_E2eBackup::restoreSendsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);
    QCOMPARE(RunCli({"backup", "--all", "-o", backups()}).exitCode, 0);
    const QByteArray fileA = FileBytes(backupOf(SerialA)), fileB = FileBytes(backupOf(SerialB));
    changeBothReaders();
    const QByteArray tag = QTest::currentDataTag();
    if (tag == "another reader's file under its name") {
        QVERIFY(PutFile(backupOf(SerialB), fileA));
    } else if (tag == "another reader's file, the reader not named") {
        m_a.reset(); // CLIBAKB is the only reader attached
    } else if (tag == "not JSON") {
        QVERIFY(PutFile(backupOf(SerialB), "Иванов;0001;555\r\n"));
    } else if (tag == "cut short") {
        QVERIFY(PutFile(backupOf(SerialB), fileB.left(fileB.size() / 2)));
    } else if (tag == "a record changed") {
        // Card 5 becomes card 4: still a well-formed file, but not the table kept.
        const QByteArray records = QJsonDocument::fromJson(fileB).object()["records"].toString().toLatin1();
        QVERIFY(records.startsWith("05"));
        QByteArray changed = fileB;
        changed.replace(records, "04" + records.mid(2));
        QVERIFY(PutFile(backupOf(SerialB), changed));
        const QString kept = QJsonDocument::fromJson(fileB).object()["fingerprint"].toString();
        error.replace("4f9c1ccc", kept.toLatin1());
    } else if (tag == "names that are none") {
        QJsonObject broken = QJsonDocument::fromJson(fileB).object();
        broken.insert("names", QJsonObject{{"name", "Вход\n1"}});
        QVERIFY(PutFile(backupOf(SerialB), QJsonDocument(broken).toJson()));
    } else if (tag == "no file of the reader" || tag == "no file of any reader") {
        QVERIFY(QFile::remove(backupOf(SerialB)));
        if (tag == "no file of any reader")
            m_a.reset();
    }
    const QByteArray beforeA = stateA(), beforeB = stateB();
    const QStringList kept = snapshots();

    for (QString &argument : arguments)
        argument.replace(QStringLiteral("{dir}"), backups());
    error.replace("{file}", backupOf(SerialB).toUtf8());
    error.replace("{dir}", backups().toUtf8());
    const ProgramRun run = RunCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(error), run.err);
    QVERIFY2(run.out.isEmpty(), run.out);
    QCOMPARE(stateA(), beforeA);
    QCOMPARE(stateB(), beforeB);
    QCOMPARE(snapshots(), kept);
}

// A Russian user gets backup's and restore's lines, and their help, in Russian.
void tst_E2eBackup::russianRun()
{
    const QByteArray saved = qgetenv("LANG");
    const auto restore = qScopeGuard([&] { qputenv("LANG", saved); });
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", "ru_RU.UTF-8");

    const ProgramRun help = RunCli({"--help"});
    QVERIFY2(help.out.startsWith(QByteArray("Использование:\n")), help.out);
    QVERIFY2(help.out.contains("  reader-cli backup [--reader СЕРИЙНЫЙ|--all] -o ПАПКА [--json]   сохранить таблицу")
                 && help.out.contains("  reader-cli restore --from ПАПКА|ФАЙЛ [--reader СЕРИЙНЫЙ|--all] [--dry-run]"),
             help.out);
    const ProgramRun backup = RunCli({"backup", "--reader", SerialA, "-o", backups()});
    QCOMPARE(backup.exitCode, 0);
    QVERIFY2(backup.out.startsWith("CLIBAKA: 4 карты сохранены (отпечаток "), backup.out);
    const ProgramRun other = RunCli({"restore", "--from", backupOf(SerialA), "--reader", SerialB, "--dry-run"});
    QCOMPARE(other.exitCode, 0);
    QVERIFY2(other.err.contains("CLIBAKA.json — резервная копия CLIBAKA; она записывается в CLIBAKB"), other.err);
    QVERIFY2(other.out.contains("CLIBAKB: восстановление из ") && other.out.contains("; ничего не отправлено\n"), other.out);
    QCOMPARE(stateB(), HeldB);
}

QTEST_GUILESS_MAIN(tst_E2eBackup)
#include "tst_e2e_backup.moc"
