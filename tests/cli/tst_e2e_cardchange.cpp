// cards grant and cards revoke: one card given to every reader and taken off
// them again, each reader's other cards as they were, byte for byte in the
// emulators' state files; a reader that needs no change skipped; a dry run
// that sends nothing and says what the run then does; and every refusal
// sending nothing. The real program and bridge against emulators.
#include "emulatorprocess.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr int RunTimeoutMs = 30000;
constexpr int Readers = 8;
constexpr char Granted[] = "900000000001";

QByteArray Settings()
{
    return "# reader-emulator state\nmode=1\naddress=0A\nspeed=57600\n";
}

// The state file as the emulator writes it: the settings, then the table in
// the order the reader holds it (sorted by number, as every write sends it).
QByteArray StateOf(const QList<std::pair<quint64, quint32>> &cards)
{
    QByteArray state = Settings();
    for (const auto &[number, packed] : cards)
        state += "card=" + QByteArray::number(number) + ',' + QByteArray::number(packed) + '\n';
    return state;
}

// Reader i's table: a few cards of its own, one above 2^63, one outputs word
// of every output; the fourth reader holds the granted card already with
// other outputs (2000, the word 1024).
QByteArray InitialState(int i)
{
    QList<std::pair<quint64, quint32>> cards{{77, 1}, {1000u + quint64(i), 1089}, {4294967296ULL + i, 1170}};
    if (i == 3)
        cards.append({900000000001ULL, 1024});
    cards.append({18446744073709551615ULL - quint64(i), 8});
    return StateOf(cards);
}

// The state without the granted card's line.
QByteArray WithoutGranted(const QByteArray &state)
{
    QByteArrayList kept;
    for (const QByteArray &line : state.split('\n')) {
        if (!line.startsWith(QByteArray("card=") + Granted + ','))
            kept << line;
    }
    return kept.join('\n');
}

QByteArray Serial(int i)
{
    return "GRANT0" + QByteArray::number(i);
}

ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

} // namespace

class tst_E2eCardChange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void grantToAllThenRevokeFromAll();
    void refusedSendsNothing_data();
    void refusedSendsNothing();
    void surnameIsNotKept();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    QString statePath(int i) const { return path(QStringLiteral("state%1.txt").arg(i)); }
    QByteArray state(int i) const;
    QStringList snapshots(int i) const;
    bool startReader(int i, const QByteArray &initial, const QStringList &more = {});

    std::unique_ptr<QTemporaryDir> m_folder;
    std::vector<std::unique_ptr<EmulatorProcess>> m_readers;
};

void tst_E2eCardChange::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
}

void tst_E2eCardChange::cleanup()
{
    m_readers.clear();
    m_folder.reset();
}

QByteArray tst_E2eCardChange::state(int i) const
{
    QFile file(statePath(i));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList tst_E2eCardChange::snapshots(int i) const
{
    return QDir(path(QStringLiteral("data/reader-config/snapshots/") + QString::fromLatin1(Serial(i))))
        .entryList(QDir::Files, QDir::Name);
}

bool tst_E2eCardChange::startReader(int i, const QByteArray &initial, const QStringList &more)
{
    QFile file(statePath(i));
    if (!file.open(QIODevice::WriteOnly) || file.write(initial) != initial.size())
        return false;
    file.close();
    m_readers.push_back(std::make_unique<EmulatorProcess>());
    return m_readers.back()->start(QStringList{"--serial", QString::fromLatin1(Serial(i)), "--state", statePath(i)}
                                   + more);
}

void tst_E2eCardChange::grantToAllThenRevokeFromAll()
{
    for (int i = 0; i < Readers; ++i)
        QVERIFY(startReader(i, InitialState(i)));

    // A dry run reads every reader and says what the run will do; nothing changes.
    const ProgramRun dry = RunCli({"cards", "grant", Granted, "--outputs", "0001", "--all", "--dry-run"});
    QCOMPARE(dry.exitCode, 0);
    QByteArray expected;
    for (int i = 0; i < Readers; ++i) {
        expected += Serial(i) + ": dry run: "
            + (i == 3 ? QByteArray(Granted) + ": outputs 2000 → 0001" : "granted " + QByteArray(Granted) + ", outputs 0001")
            + '\n';
    }
    QCOMPARE(dry.out, expected);
    QCOMPARE(dry.err, QByteArray());
    for (int i = 0; i < Readers; ++i) {
        QCOMPARE(state(i), InitialState(i));
        QVERIFY(snapshots(i).isEmpty());
    }

    // The run does what the dry run said, reader by reader.
    const ProgramRun grant = RunCli({"cards", "grant", Granted, "--outputs", "0001", "--all"});
    QCOMPARE(grant.exitCode, 0);
    QCOMPARE(grant.out, QByteArray(expected).replace(": dry run: ", ": "));
    QCOMPARE(grant.err, QByteArray());
    QList<QByteArray> granted;
    for (int i = 0; i < Readers; ++i) {
        // The card among the others, sorted in by its number; the others byte for byte.
        const QByteArray line = QByteArray("card=") + Granted + ",1\n";
        QTRY_VERIFY2(state(i).contains(line), state(i));
        QCOMPARE(WithoutGranted(state(i)), WithoutGranted(InitialState(i)));
        QByteArray sorted = state(i);
        QVERIFY(sorted.indexOf(line) > sorted.indexOf("card=" + QByteArray::number(4294967296ULL + i)));
        QVERIFY(sorted.indexOf(line) < sorted.indexOf("card=" + QByteArray::number(18446744073709551615ULL - i)));
        QCOMPARE(snapshots(i).size(), 1);
        QVERIFY2(snapshots(i).first().endsWith("-cards-grant.json"), qPrintable(snapshots(i).first()));
        granted << state(i);
    }

    // Again: every reader holds it so already; nothing is sent or kept.
    const ProgramRun again = RunCli({"cards", "grant", Granted, "--outputs", "0001", "--all"});
    QCOMPARE(again.exitCode, 0);
    QByteArray skipped;
    for (int i = 0; i < Readers; ++i)
        skipped += Serial(i) + ": skipped: unchanged\n";
    QCOMPARE(again.out, skipped);
    for (int i = 0; i < Readers; ++i) {
        QCOMPARE(state(i), granted[i]);
        QCOMPARE(snapshots(i).size(), 1);
    }

    // Off every reader again: each holds its other cards exactly as at the start.
    QByteArray revoked;
    for (int i = 0; i < Readers; ++i)
        revoked += Serial(i) + ": revoked " + Granted + '\n';
    const ProgramRun dryRevoke = RunCli({"cards", "revoke", Granted, "--all", "--dry-run"});
    QCOMPARE(dryRevoke.exitCode, 0);
    QCOMPARE(dryRevoke.out, QByteArray(revoked).replace(": revoked ", ": dry run: revoked "));
    for (int i = 0; i < Readers; ++i)
        QCOMPARE(state(i), granted[i]);
    const ProgramRun revoke = RunCli({"cards", "revoke", Granted, "--all"});
    QCOMPARE(revoke.exitCode, 0);
    QCOMPARE(revoke.out, revoked);
    for (int i = 0; i < Readers; ++i) {
        const QByteArray start = i == 3 ? WithoutGranted(InitialState(i)) : InitialState(i);
        QTRY_COMPARE(state(i), start);
        QCOMPARE(snapshots(i).size(), 2);
    }
    // A card not held is no change.
    const ProgramRun none = RunCli({"cards", "revoke", Granted, "--all"});
    QCOMPARE(none.exitCode, 0);
    QCOMPARE(none.out, skipped);
    for (int i = 0; i < Readers; ++i)
        QCOMPARE(snapshots(i).size(), 2);
}

void tst_E2eCardChange::refusedSendsNothing_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QStringList>("emulator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    // Whether the reader was read and kept before the change was refused.
    QTest::addColumn<bool>("snapshotMade");

    const QByteArray two = StateOf({{77, 1}, {1234567890123ULL, 1089}});
    QTest::newRow("number not a number")
        << two << QStringList() << QStringList{"cards", "grant", "12a", "--outputs", "0001"} << 2
        << QByteArray("reader-cli: the card number \"12a\" does not read as a number\n") << false;
    QTest::newRow("number 0") << two << QStringList() << QStringList{"cards", "revoke", "0"} << 2
                              << QByteArray("the card number 0 means \"no card\"") << false;
    QTest::newRow("number in hexadecimal")
        << two << QStringList() << QStringList{"cards", "grant", "0x4D", "--outputs", "0001"} << 2
        << QByteArray("the card number \"0x4D\" is not written in decimal digits (it reads as 77)") << false;
    QTest::newRow("code with a 3") << two << QStringList() << QStringList{"cards", "grant", "55", "--outputs", "0003"}
                                   << 2 << QByteArray("the outputs code \"0003\" is none") << false;
    QTest::newRow("code of five digits")
        << two << QStringList() << QStringList{"cards", "grant", "55", "--outputs", "10000"} << 2
        << QByteArray("the outputs code \"10000\" is none") << false;
    QTest::newRow("no code") << two << QStringList() << QStringList{"cards", "grant", "55"} << 2
                             << QByteArray("cards grant needs --outputs CODE") << false;
    QTest::newRow("last card") << StateOf({{77, 1}}) << QStringList() << QStringList{"cards", "revoke", "77"} << 1
                               << QByteArray("GRANT00: 77 not revoked: the card 77 is the reader's last, and a reader "
                                             "takes no empty table; the card stays\n")
                               << false;
    QList<std::pair<quint64, quint32>> full;
    for (int n = 0; n < 250; ++n)
        full.append({5000 + quint64(n), 1});
    QTest::newRow("full table") << StateOf(full) << QStringList()
                                << QStringList{"cards", "grant", "55", "--outputs", "0001"} << 1
                                << QByteArray("GRANT00: 55 not granted: the reader holds 250 cards already and takes "
                                              "no more\n")
                                << false;
    // Outputs words no code of ours gives: a write would not put them back as they are.
    QTest::newRow("record no write gives back")
        << StateOf({{77, 5266}, {88, 1}}) << QStringList() << QStringList{"cards", "revoke", "88"} << 1
        << QByteArray("the card 77 has the outputs 5266 in the reader, which no write sends") << false;
    QTest::newRow("card held twice") << StateOf({{77, 1}, {77, 2}, {88, 1}}) << QStringList()
                                     << QStringList{"cards", "grant", "77", "--outputs", "0002"} << 1
                                     << QByteArray("the card 77 stands in the reader's table more than once") << false;
    QTest::newRow("reader refuses its table")
        << two << QStringList{"--refuse", "WRITECARD"} << QStringList{"cards", "grant", "55", "--outputs", "0001"} << 1
        << QByteArray("GRANT00: 55 not granted: the card table was not written or not verified\n") << true;
}

void tst_E2eCardChange::refusedSendsNothing()
{
    QFETCH(QByteArray, initial);
    QFETCH(QStringList, emulator);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(bool, snapshotMade);

    QVERIFY(startReader(0, initial, emulator));
    // A refusal of the table itself shows only when the table is sent; every
    // other is found before anything is, by a dry run as well.
    const QList<bool> runs = snapshotMade ? QList<bool>{false} : QList<bool>{true, false};
    for (const bool dryRun : runs) {
        const ProgramRun run = RunCli(dryRun ? arguments + QStringList{"--dry-run"} : arguments);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains(err), run.err);
    }
    QCOMPARE(state(0), initial);
    QCOMPARE(snapshots(0).size(), snapshotMade ? 1 : 0);
    QVERIFY(m_readers.front()->command("show", "card table: " + QByteArray::number(initial.count("card=")) + " cards"));
}

void tst_E2eCardChange::surnameIsNotKept()
{
    QVERIFY(startReader(0, StateOf({{77, 1}})));
    const ProgramRun run = RunCli({"cards", "grant", "55", "--outputs", "0010", "--surname", "Иванов"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("GRANT00: granted 55, outputs 0010\n"));
    QCOMPARE(run.err, QByteArray("reader-cli: --surname \"Иванов\" is not kept: a reader holds no surnames; "
                                 "a card file keeps them\n"));
    QTRY_COMPARE(state(0), StateOf({{55, 8}, {77, 1}}));
}

QTEST_GUILESS_MAIN(tst_E2eCardChange)
#include "tst_e2e_cardchange.moc"
