// plan check and plan apply against eight emulated readers: a plan at fault
// refused whole, each row named and nothing sent; a good plan giving every
// reader its settings and table (the emulators' state files); a dry run that
// sends nothing and prints the very changes the apply then makes; a second
// apply that skips every reader; a workbook plan as good as a CSV one.
#include "emulatorprocess.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

#include <memory>
#include <vector>

namespace {

// For one run of the program, which may have to talk to all eight readers in turn.
constexpr int RunTimeoutMs = 60000;
constexpr int Readers = 8;

// Puts one digit after "PLAN0", so reader 3 is PLAN03. The serials stay six characters long as
// long as there are no more than ten readers.
QByteArray Serial(int i)
{
    return "PLAN0" + QByteArray::number(i);
}

// The exact text of an emulator's state file, compared byte for byte, so the order of lines counts
// and the cards have to be given in rising order of number. The second value of a card is its four
// output digits read as octal: 0001 is 1, 0002 is 2, 0010 is 8.
QByteArray StateOf(int mode, const QByteArray &address, int speed, const QList<std::pair<quint64, quint32>> &cards)
{
    QByteArray state = "# reader-emulator state\nmode=" + QByteArray::number(mode) + "\naddress=" + address
        + "\nspeed=" + QByteArray::number(speed) + '\n';
    for (const auto &[number, packed] : cards)
        state += "card=" + QByteArray::number(number) + ',' + QByteArray::number(packed) + '\n';
    return state;
}

// Every reader as it comes from the factory floor: the same settings, a card of its own.
QByteArray InitialState(int i)
{
    // Address 0A and speed 57600 stand in no row of GoodRows(), so each reader has something to
    // change. Card 77 is in the door's table too and should stay; card 1000 + i is in no table and
    // should go wherever a table is written.
    return StateOf(1, "0A", 57600, {{77, 1}, {1000u + quint64(i), 2}});
}

// The plan's rows: readers 0 to 3 on line A at 19200, 4 to 7 on line B at
// 9600, each at address 1 + (i % 4), the even ones in mode 0. Reader 6 keeps
// its table, reader 7 gets one of its own, the others the door's.
QList<QStringList> GoodRows()
{
    QList<QStringList> rows;
    for (int i = 0; i < Readers; ++i) {
        // The cells follow the order of Header. Reader 5, for one, gets PLAN05, "Вход 6", line B,
        // no mode, address 02, speed 9600 and the door's table. An empty cell leaves that value of
        // the reader as it is. Table paths count from the plan's own folder, not from the working
        // directory.
        rows << QStringList{QString::fromLatin1(Serial(i)), QStringLiteral("Вход %1").arg(i + 1),
                            i < 4 ? QStringLiteral("A") : QStringLiteral("B"), i % 2 == 0 ? QStringLiteral("0") : QString(),
                            QStringLiteral("0%1").arg(1 + i % 4), i < 4 ? QStringLiteral("19200") : QStringLiteral("9600"),
                            i == 6 ? QString() : i == 7 ? QStringLiteral("own.csv") : QStringLiteral("tables/door.csv")};
    }
    return rows;
}

// What GoodRows() should leave in reader i, worked out apart from it: a change to one needs the
// same change in the other. The odd readers keep mode 1, since their cell is empty. Reader 6 keeps
// its own card 1006. Reader 7 ends with card 555 alone, because a table replaces the old one
// whole, so even card 77 goes.
QByteArray PlannedState(int i)
{
    const QList<std::pair<quint64, quint32>> cards = i == 6 ? QList<std::pair<quint64, quint32>>{{77, 1}, {1006, 2}}
        : i == 7 ? QList<std::pair<quint64, quint32>>{{555, 8}}
                 : QList<std::pair<quint64, quint32>>{{77, 1}, {4242, 1}};
    return StateOf(i % 2 == 0 ? 0 : 1, "0" + QByteArray::number(1 + i % 4), i < 4 ? 19200 : 9600, cards);
}

// The column order that GoodRows() and the row changes by index rely on: 0 is the serial, 3 the
// mode, 4 the address, 5 the speed, 6 the table.
const QStringList Header{"serial", "name", "line", "mode", "address", "speed", "table"};

QByteArray CsvOf(const QList<QStringList> &rows, const QStringList &header = Header)
{
    QByteArray csv = header.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const QStringList &row : rows)
        csv += row.join(QLatin1Char(',')).toUtf8() + "\r\n";
    return csv;
}

ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

// The lines of the change itself ("SERIAL: + 4242  0001", "SERIAL: ~ speed ..."),
// which a dry run and the apply both print.
QByteArrayList ChangeLines(const QByteArray &out)
{
    QByteArrayList lines;
    for (const QByteArray &line : out.split('\n')) {
        // In "PLAN00: + 4242  0001" the colon is at 6 and the sign at 8, so the line is kept.
        // "PLAN00: would write: ..." has a "w" at 8 and is dropped. The size check keeps the index
        // inside lines that end right after the blank.
        const qsizetype colon = line.indexOf(": ");
        if (colon > 0 && line.size() > colon + 2 && QByteArray("+-~").contains(line[colon + 2]))
            lines << line;
    }
    return lines;
}

} // namespace

// Each test function and each data row gets its own folder from init(), which writes the tables
// but starts no reader. The test calls startReaders() itself, since one of them needs a reader
// with other options, then writes its plan and makes the folder the working directory before it
// runs the program.
class tst_E2ePlan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void faultyPlanSendsNothing_data();
    void faultyPlanSendsNothing();
    void headerRefused_data();
    void headerRefused();
    void refusalFailsOnlyItsReader();
    void goodPlanApplied_data();
    void goodPlanApplied();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    // Both the start state and the result: startReaders() fills the file, the emulator is told to
    // use it, and state() reads it back.
    QString statePath(int i) const { return path(QStringLiteral("state%1.txt").arg(i)); }
    QByteArray state(int i) const;
    QStringList snapshots(int i) const;
    bool write(const QString &name, const QByteArray &bytes) const;
    bool writeXlsx(const QString &name, const QList<QStringList> &rows) const;
    // more: the emulator options of reader 3.
    bool startReaders(const QStringList &more = {});

    std::unique_ptr<QTemporaryDir> m_folder;
    std::vector<std::unique_ptr<EmulatorProcess>> m_readers;
};

void tst_E2ePlan::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Both folders lie inside the test's own, so names, snapshots and runtime files of one test,
    // or of the user's session, don't reach another. They have to be set before the readers and
    // the program start.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    // write() creates no folders, so this comes before the tables.
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("plans/tables")));
    // The columns stand in another order than in own.csv, one holder's name is empty, and card
    // 4242 comes before 77, while the state file is expected with 77 first.
    QVERIFY(write(QStringLiteral("plans/tables/door.csv"), "Фамилия;Выходы;Номер карты\r\nИванов;0001;4242\r\n;0001;77\r\n"));
    QVERIFY(write(QStringLiteral("plans/own.csv"), "Номер карты;Выходы\r\n555;0010\r\n"));
    // One card twice with different outputs: the table that makes a plan faulty in the "bad table"
    // row.
    QVERIFY(write(QStringLiteral("plans/twice.csv"), "Номер карты;Выходы\r\n555;0010\r\n555;0001\r\n"));
}

void tst_E2ePlan::cleanup()
{
    // The emulators' state files lie in the folder, so the readers go before it does.
    m_readers.clear();
    m_folder.reset();
}

// Empty when the file can't be read. That never passes for a state, since StateOf() starts with a
// heading line.
QByteArray tst_E2ePlan::state(int i) const
{
    QFile file(statePath(i));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder that doesn't exist gives an empty list as well, so "no snapshot" needs no separate
// check.
QStringList tst_E2ePlan::snapshots(int i) const
{
    return QDir(path(QStringLiteral("data/reader-config/snapshots/") + QString::fromLatin1(Serial(i))))
        .entryList(QDir::Files, QDir::Name);
}

bool tst_E2ePlan::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The plan as a workbook of text cells, the header on the first row.
bool tst_E2ePlan::writeXlsx(const QString &name, const QList<QStringList> &rows) const
{
    // The library takes a plain C path, so the name goes over in the file system's bytes.
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path(name)).constData());
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    const QList<QStringList> all = QList<QStringList>{Header} + rows;
    for (int r = 0; r < all.size(); ++r) {
        for (int c = 0; c < all[r].size(); ++c) {
            // Empty cells are left out of the sheet altogether, as in a workbook filled in by
            // hand. The rest are text, not numbers, so an address keeps its zero: "01" does not
            // become 1.
            if (!all[r][c].isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), all[r][c].toUtf8().constData(), nullptr);
        }
    }
    // Closing is what writes the file, and it also frees the workbook and its sheet. Neither
    // pointer may be used after it, and a return put between workbook_new() and this line would
    // leak them.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

bool tst_E2ePlan::startReaders(const QStringList &more)
{
    for (int i = 0; i < Readers; ++i) {
        QFile file(statePath(i));
        // The state has to be on the disk before the emulator starts with it, hence the close()
        // below, ahead of start().
        if (!file.open(QIODevice::WriteOnly) || file.write(InitialState(i)) != InitialState(i).size())
            return false;
        file.close();
        // Kept in the list before it is started, so when a start fails, cleanup() still disposes
        // of this reader and those before it.
        m_readers.push_back(std::make_unique<EmulatorProcess>());
        if (!m_readers.back()->start(QStringList{"--serial", QString::fromLatin1(Serial(i)), "--state", statePath(i)}
                                     + (i == 3 ? more : QStringList())))
            return false;
    }
    return true;
}

void tst_E2ePlan::faultyPlanSendsNothing_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    // Each line of standard error the refusal must hold.
    QTest::addColumn<QByteArrayList>("faults");

    // Each call changes a fresh copy of the good rows, so one data row's faults don't leak into
    // the next.
    const auto with = [](const std::function<void(QList<QStringList> &)> &change) {
        QList<QStringList> rows = GoodRows();
        change(rows);
        return rows;
    };
    const auto duplicateAddress = [](QList<QStringList> &rows) { rows[2][4] = QStringLiteral("1"); };
    const auto mixedSpeed = [](QList<QStringList> &rows) { rows[5][5] = QStringLiteral("19200"); };
    const auto missingSerial = [](QList<QStringList> &rows) {
        rows << QStringList{"NOSUCH", "", "C", "", "", "", ""};
    };
    const auto badTable = [](QList<QStringList> &rows) { rows[7][6] = QStringLiteral("twice.csv"); };
    const QByteArray plan = "plans/plan.csv:";
    const QByteArray duplicateFault = plan + "4: address 01 on RS485 line A is line 2's of the plan too";
    const QByteArray speedFault = plan + "7: speed 19200 on RS485 line B, where line 6 of the plan has 9600";
    const QByteArray missingFault = plan + "10: reader NOSUCH is missing: not attached";
    // Ends at the colon, since only the start of the message is checked; what follows is the
    // reading error of the table.
    const QByteArray tableFault = plan + "9: table twice.csv: ";

    QTest::newRow("duplicate address") << with(duplicateAddress) << QByteArrayList{duplicateFault};
    QTest::newRow("mixed speed") << with(mixedSpeed) << QByteArrayList{speedFault};
    QTest::newRow("missing serial") << with(missingSerial) << QByteArrayList{missingFault};
    QTest::newRow("bad table") << with(badTable) << QByteArrayList{tableFault};
    // All four in one run: checking goes on past the first fault. The added row comes last, so the
    // indexes the other changes use still hold.
    QTest::newRow("all four") << with([&](QList<QStringList> &rows) {
        duplicateAddress(rows);
        mixedSpeed(rows);
        badTable(rows);
        missingSerial(rows);
    }) << QByteArrayList{duplicateFault, speedFault, tableFault, missingFault};
    // Row n is again on line n + 2. F8 is 248, one above F7, the highest station address Modbus
    // allows. Since the test counts the faults, none of these may bring on a second one: speed
    // 1234 must not also be reported as differing from the 9600 of line B.
    QTest::newRow("serial twice, values no reader takes")
        << with([](QList<QStringList> &rows) {
               rows[1][0] = QStringLiteral("PLAN00");
               rows[3][3] = QStringLiteral("2");
               rows[4][4] = QStringLiteral("F8");
               rows[6][5] = QStringLiteral("1234");
           })
        << QByteArrayList{plan + "3: serial PLAN00 stands in line 2 too", plan + "5: mode is 0",
                          plan + "6: address is a Modbus station address, 01 to F7, not \"F8\"",
                          plan + "8: speed is one of"};
}

void tst_E2ePlan::faultyPlanSendsNothing()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QByteArrayList, faults);
    QVERIFY(startReaders());
    QVERIFY(write(QStringLiteral("plans/plan.csv"), CsvOf(rows)));
    // The program is given the plan by a relative path and repeats it in its messages, so
    // "plans/plan.csv:" comes out the same whatever the temporary folder is called.
    QVERIFY(QDir::setCurrent(m_folder->path()));

    // The check, the apply and the dry run have to refuse alike, and --force, which sends values a
    // reader already holds, does not get past a fault.
    for (const QStringList &arguments : {QStringList{"plan", "check", "plans/plan.csv"},
                                         QStringList{"plan", "apply", "plans/plan.csv"},
                                         QStringList{"plan", "apply", "plans/plan.csv", "--dry-run"},
                                         QStringList{"plan", "apply", "plans/plan.csv", "--force"}}) {
        const ProgramRun run = RunCli(arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        for (const QByteArray &fault : faults)
            QVERIFY2(run.err.contains(fault), run.err + "\nlacks: " + fault);
        // Each fault one line of its own, then the one that says nothing went.
        QCOMPARE(run.err.count("plans/plan.csv:"), qsizetype(faults.size()));
        QVERIFY2(run.err.contains("; nothing was sent"), run.err);
    }
    // The emulators are still running and would have written any change to these files. No
    // snapshot either: one is taken only once a reader is about to be changed.
    for (int i = 0; i < Readers; ++i) {
        QCOMPARE(state(i), InitialState(i));
        QVERIFY(snapshots(i).isEmpty());
    }
    QVERIFY(!QFile::exists(path(QStringLiteral("data/reader-config/names.json"))));
}

void tst_E2ePlan::headerRefused_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QByteArray>("err");
    // A value under a column of another name would be left out unseen.
    QTest::newRow("misspelt column") << QByteArray("serial,adress\r\nPLAN00,05\r\n")
                                     << QByteArray("plans/plan.csv:1: the column \"adress\" is none of");
    // Column names are compared without regard to case, so "Speed" is the same column again, and
    // the second one is refused rather than one of the two values quietly winning.
    QTest::newRow("column twice") << QByteArray("serial,speed,Speed\r\nPLAN00,9600,19200\r\n")
                                  << QByteArray("plans/plan.csv:1: the column \"Speed\" is none of");
    QTest::newRow("no serial column") << QByteArray("name,address\r\nVhod,05\r\n")
                                      << QByteArray("plans/plan.csv:1: the header names no serial column");
    // A blank line is no row. This message and the next carry no line number, as the fault lies
    // with the whole file.
    QTest::newRow("no row") << QByteArray("serial,address\r\n\r\n") << QByteArray("plans/plan.csv: the plan names no reader");
    QTest::newRow("empty") << QByteArray() << QByteArray("plans/plan.csv: the plan is empty");
}

void tst_E2ePlan::headerRefused()
{
    QFETCH(QByteArray, plan);
    QFETCH(QByteArray, err);
    QVERIFY(startReaders());
    QVERIFY(write(QStringLiteral("plans/plan.csv"), plan));
    QVERIFY(QDir::setCurrent(m_folder->path()));
    // The fault is in the plan itself, so check and apply have to give the same message and the
    // same status.
    for (const char *command : {"check", "apply"}) {
        const ProgramRun run = RunCli({"plan", command, "plans/plan.csv"});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains(err), run.err);
    }
    for (int i = 0; i < Readers; ++i)
        QCOMPARE(state(i), InitialState(i));
}

// A reader that refuses a step fails the run (status 1) and says why; the
// steps after it still run, and every other reader gets its row.
void tst_E2ePlan::refusalFailsOnlyItsReader()
{
    // The refusal goes to reader 3 alone; the other seven start as usual.
    QVERIFY(startReaders({"--refuse", "SAVECONFIG"}));
    QVERIFY(write(QStringLiteral("plans/plan.csv"), CsvOf(GoodRows())));
    QVERIFY(QDir::setCurrent(m_folder->path()));
    const ProgramRun run = RunCli({"plan", "apply", "plans/plan.csv"});
    // Status 1 is for a run that started and failed in part; a plan refused before anything is
    // sent ends with 2.
    QCOMPARE(run.exitCode, 1);
    // The whole of standard error is compared, so a complaint about one of the other readers would
    // fail here too.
    QCOMPARE(run.err, QByteArray("PLAN03: save: refused by the reader (ERROR=SAVECONFIG)\n"));
    QVERIFY2(run.out.contains("PLAN03: wrote and verified 2 cards\n"), run.out);
    // The reader keeps what it saved: its settings as they were, its new table.
    for (int i = 0; i < Readers; ++i)
        QTRY_COMPARE(state(i), i == 3 ? StateOf(1, "0A", 57600, {{77, 1}, {4242, 1}}) : PlannedState(i));
}

void tst_E2ePlan::goodPlanApplied_data()
{
    QTest::addColumn<QString>("planFile");
    QTest::newRow("csv") << QStringLiteral("plans/plan.csv");
    QTest::newRow("xlsx") << QStringLiteral("plans/plan.xlsx");
}

void tst_E2ePlan::goodPlanApplied()
{
    QFETCH(QString, planFile);
    QVERIFY(startReaders());
    // The same rows in either form, so every check below holds for both files without a word about
    // the format.
    QVERIFY(planFile.endsWith(QLatin1String(".xlsx")) ? writeXlsx(planFile, GoodRows())
                                                      : write(planFile, CsvOf(GoodRows())));
    QVERIFY(QDir::setCurrent(m_folder->path()));

    const ProgramRun check = RunCli({"plan", "check", planFile});
    QCOMPARE(check.err, QByteArray());
    QCOMPARE(check.out, QByteArray("plan OK: 8 readers\n"));
    QCOMPARE(check.exitCode, 0);

    const ProgramRun dry = RunCli({"plan", "apply", planFile, "--dry-run"});
    QCOMPARE(dry.err, QByteArray());
    QCOMPARE(dry.exitCode, 0);
    for (int i = 0; i < Readers; ++i) {
        // Looked at before the apply: a value sent by the dry run would show here, and later it
        // could not be told from the apply's own.
        QCOMPARE(state(i), InitialState(i));
        QVERIFY(snapshots(i).isEmpty());
        QVERIFY2(dry.out.contains(Serial(i) + ": ~ address  0A -> 0" + QByteArray::number(1 + i % 4) + '\n'), dry.out);
        QVERIFY2(dry.out.contains(Serial(i) + ": would name: Вход " + QByteArray::number(i + 1) + '\n'), dry.out);
    }
    // Card 77 is in both the old and the new table with the same outputs, so it gets no line. That
    // leaves 4242 added and 1000 removed, which are the counts of the next check.
    QVERIFY2(dry.out.contains("PLAN00: + 4242  0001\nPLAN00: - 1000  0002\n"), dry.out);
    QVERIFY2(dry.out.contains("PLAN00: would write: added 1, removed 1, other outputs 0\n"), dry.out);
    // Its table cell is empty, so only settings are to be sent to reader 6.
    QVERIFY2(!dry.out.contains("PLAN06: would write"), dry.out);
    // Mode is not in the list, because the cell is empty for reader 7. The save comes last, after
    // the values it is to keep.
    QVERIFY2(dry.out.contains("PLAN07: would send: address 0A -> 04, speed 57600 -> 9600, save\n"), dry.out);
    QVERIFY(!QFile::exists(path(QStringLiteral("data/reader-config/names.json"))));

    const ProgramRun apply = RunCli({"plan", "apply", planFile});
    QCOMPARE(apply.err, QByteArray());
    QCOMPARE(apply.exitCode, 0);
    // The lists are compared whole, order included, so the apply may neither add a change nor
    // leave one out. The check after it rules out two empty lists passing as equal.
    QCOMPARE(ChangeLines(apply.out), ChangeLines(dry.out));
    QVERIFY(!ChangeLines(apply.out).isEmpty());
    for (int i = 0; i < Readers; ++i) {
        QTRY_COMPARE(state(i), PlannedState(i));
        // One snapshot for each reader, also for reader 6, whose table is not touched.
        QCOMPARE(snapshots(i).size(), 1);
        QVERIFY2(snapshots(i).first().endsWith("-plan-apply.json"), qPrintable(snapshots(i).first()));
        QVERIFY2(apply.out.contains(Serial(i) + ": save: ok\n"), apply.out);
        QVERIFY2(apply.out.contains(Serial(i) + ": named Вход " + QByteArray::number(i + 1) + '\n'), apply.out);
        if (i != 6)
            QVERIFY2(apply.out.contains(Serial(i) + ": wrote and verified "), apply.out);
    }
    // The names the plan gave are the readers' names: --reader finds them.
    const ProgramRun named = RunCli({"info", "--reader", "Вход 8", "--json"});
    QCOMPARE(named.exitCode, 0);
    QVERIFY2(named.out.contains("\"serial\": \"PLAN07\""), named.out);

    // Again: every reader holds its row already; nothing is sent or kept.
    const ProgramRun again = RunCli({"plan", "apply", planFile});
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(again.exitCode, 0);
    QByteArray skipped;
    for (int i = 0; i < Readers; ++i)
        skipped += Serial(i) + ": skipped: unchanged\n";
    // The whole output: one line for each reader in the order of the plan, and nothing else.
    QCOMPARE(again.out, skipped);
    for (int i = 0; i < Readers; ++i) {
        QCOMPARE(state(i), PlannedState(i));
        // Still the one snapshot of the first apply, so a skipped reader is not even backed up.
        QCOMPARE(snapshots(i).size(), 1);
    }
    const ProgramRun dryAgain = RunCli({"plan", "apply", planFile, "--dry-run"});
    QCOMPARE(dryAgain.exitCode, 0);
    // The same lines with the verb changed: "PLAN00: skipped: unchanged" becomes "PLAN00: would
    // skip: unchanged". The replacement works on a copy, so skipped itself stays as it was.
    QCOMPARE(dryAgain.out, QByteArray(skipped).replace(": skipped: ", ": would skip: "));

    // --force sends every value and table of the rows all the same.
    const ProgramRun forced = RunCli({"plan", "apply", planFile, "--force"});
    QCOMPARE(forced.err, QByteArray());
    QCOMPARE(forced.exitCode, 0);
    for (int i = 0; i < Readers; ++i) {
        // The state can't show that anything was sent, as the values are the same. The second
        // snapshot and the "ok" and "wrote and verified" lines do.
        QCOMPARE(state(i), PlannedState(i));
        QCOMPARE(snapshots(i).size(), 2);
        QVERIFY2(forced.out.contains(Serial(i) + ": speed " + (i < 4 ? "19200" : "9600") + ": ok\n"), forced.out);
        // --force sends what the row holds, and the row of reader 6 holds no table.
        if (i != 6)
            QVERIFY2(forced.out.contains(Serial(i) + ": wrote and verified "), forced.out);
    }
}

QTEST_GUILESS_MAIN(tst_E2ePlan)
#include "tst_e2e_plan.moc"
