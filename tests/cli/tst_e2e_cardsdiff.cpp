// reader-cli cards diff: two card tables, each a file of any of our formats
// or a reader's table, compared card by card; the real program, and an
// emulated reader for reader:SERIAL.
#include "emulatorprocess.h"
#include "programrun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Runs the real program as a child process and checks its exit code, standard output and standard
// error for pairs of card tables. Qt Test calls init() before and cleanup() after every data row,
// so each row works in a temporary folder of its own, which holds the operand files and is also
// where emulated readers are looked for. The file cases run the same pair twice, as text and with
// --json, and hold the two results against each other. Exit code 0 means equal tables, 1 a
// difference, 2 an operand that cannot be used and 3 a reader that is not there.
constexpr int RunTimeoutMs = 20000;

// The empty third argument is the program's standard input: no case here feeds a table through it.
ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

// The staff list as a card list, the starting point of every case.
const QByteArray Staff = "Иванов;0001;300\r\nПетрова;2000;100\r\nСидоров;0120;200\r\n";

} // namespace

class tst_E2eCardsDiff : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filesCardByCard_data();
    void filesCardByCard();
    void readerAgainstFile();
    void badOperands_data();
    void badOperands();

private:
    QString write(const QString &name, const QByteArray &bytes) const;

    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_E2eCardsDiff::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Child processes inherit this, so it has to be set before any emulator or reader-cli starts;
    // readers registered in another folder then stay out of the test.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
}

void tst_E2eCardsDiff::cleanup()
{
    // Deletes the folder with its files. The emulator of readerAgainstFile() is a local there, so
    // it has already ended by now.
    m_folder.reset();
}

// Returns the full path to pass as an operand. The file is closed, and so flushed, on return,
// before any program reads it; a second write under the same name replaces the first.
QString tst_E2eCardsDiff::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_folder->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Column out is the expected text up to and including the summary, without the fingerprints line.
// filesCardByCard() also counts its "+ ", "- " and "~ " lines to get the sizes of the JSON lists,
// so the marks must stay at the start of a line.
void tst_E2eCardsDiff::filesCardByCard_data()
{
    QTest::addColumn<QString>("bName");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("same, another order and surnames")
        << "b.txt" << QByteArray("X;0120;200\r\nY;0001;300\r\nZ;2000;100\r\n") << 0
        << QByteArray("3 cards the same, 0 added, 0 removed, 0 with other outputs\n");
    QTest::newRow("same, as CSV") << "b.csv"
                                  << QByteArray("Фамилия;Выходы;Номер карты\r\nА;0001;300\r\nБ;2000;100\r\nВ;0120;200\r\n")
                                  << 0 << QByteArray("3 cards the same, 0 added, 0 removed, 0 with other outputs\n");
    QTest::newRow("same, as JSON")
        << "b.json"
        << QByteArray(R"([{"number":"100","outputs":"2000"},{"number":"200","outputs":"0120"},{"number":"300","outputs":"0001"}])")
        << 0 << QByteArray("3 cards the same, 0 added, 0 removed, 0 with other outputs\n");
    QTest::newRow("one added") << "b.txt" << Staff + "Новый;0002;50\r\n" << 1
                               << QByteArray("+ 50  0002\n3 cards the same, 1 added, 0 removed, 0 with other outputs\n");
    QTest::newRow("one removed") << "b.txt" << QByteArray("Иванов;0001;300\r\nСидоров;0120;200\r\n") << 1
                                 << QByteArray("- 100  2000\n2 cards the same, 0 added, 1 removed, 0 with other outputs\n");
    QTest::newRow("other outputs") << "b.txt" << QByteArray("Иванов;0002;300\r\nПетрова;2000;100\r\nСидоров;0120;200\r\n")
                                   << 1
                                   << QByteArray("~ 300  0001 -> 0002\n2 cards the same, 0 added, 0 removed, 1 with other outputs\n");
    // Card 400 is only in B, 100 only in A, 300 goes from 0001 to 1000 and 200 stays. The lines
    // come as added, removed, changed, not in number order across the groups.
    QTest::newRow("all three") << "b.txt" << QByteArray("Иванов;1000;300\r\nНовая;0000;400\r\nСидоров;0120;200\r\n") << 1
                               << QByteArray("+ 400  0000\n- 100  2000\n~ 300  0001 -> 1000\n"
                                             "1 card the same, 1 added, 1 removed, 1 with other outputs\n");
    // Repeated rows are not merged: the first 300 pairs with A's only one, and the second counts
    // as added although its outputs are the same.
    QTest::newRow("a number twice") << "b.txt" << Staff + "Двойник;0001;300\r\n" << 1
                                    << QByteArray("+ 300  0001\n3 cards the same, 1 added, 0 removed, 0 with other outputs\n");
}

// One line per card that differs, then the summary and the two tables'
// fingerprints, which are equal exactly when the tables are.
void tst_E2eCardsDiff::filesCardByCard()
{
    QFETCH(QString, bName);
    QFETCH(QByteArray, b);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);

    const QString a = write(QStringLiteral("a.txt"), Staff);
    const QString other = write(bName, b);
    const ProgramRun run = RunCli({"cards", "diff", a, other});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, QByteArray());
    const QList<QByteArray> lines = run.out.split('\n');
    QVERIFY2(run.out.startsWith(out), run.out);
    // The two extra elements are the fingerprints line and the empty piece after the final
    // newline. For "all three", out has 4 newlines, so 6 elements are expected and the
    // fingerprints are at index 4.
    QCOMPARE(lines.size(), out.count('\n') + 2);
    const QList<QByteArray> fingerprints = lines.at(lines.size() - 2).split(' ');
    QCOMPARE(fingerprints.size(), 3);
    QCOMPARE(fingerprints[0], QByteArray("fingerprints"));
    QCOMPARE(fingerprints[1] == fingerprints[2], exitCode == 0);

    const ProgramRun json = RunCli({"cards", "diff", a, other, "--json"});
    QCOMPARE(json.exitCode, exitCode);
    const QJsonObject result = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(result["same"].toBool(), exitCode == 0);
    QCOMPARE(result["fingerprintA"].toString().toLatin1(), fingerprints[1]);
    QCOMPARE(result["fingerprintB"].toString().toLatin1(), fingerprints[2]);
    // A mark on the very first line has no newline before it, so startsWith adds that one. In "all
    // three", "+ 400" is counted by startsWith and "- 100" by count.
    QCOMPARE(result["added"].toArray().size(), int(out.count("\n+ ") + out.startsWith("+ ")));
    QCOMPARE(result["removed"].toArray().size(), int(out.count("\n- ") + out.startsWith("- ")));
    QCOMPARE(result["outputsDiffer"].toArray().size(), int(out.count("\n~ ") + out.startsWith("~ ")));
}

// A reader's table on either side: what it holds against the file written to it.
void tst_E2eCardsDiff::readerAgainstFile()
{
    // The state file packs outputs three bits each, from output 1 up: 1 is 0001, and 1024 is 2
    // shifted left by 9, which is 2000. So 300 and 100 agree with Staff, 999 is extra and 200 is
    // lacking.
    const QString state = write(QStringLiteral("state.txt"), "card=300,1\ncard=100,1024\ncard=999,0\n");
    EmulatorProcess reader;
    QVERIFY(reader.start({"--serial", "DIFF01", "--state", state}));
    const QString staff = write(QStringLiteral("staff.txt"), Staff);

    // The reader is A here, so "added" means only in the file and "removed" only in the reader.
    const ProgramRun run = RunCli({"cards", "diff", "reader:DIFF01", staff, "--json"});
    QCOMPARE(run.exitCode, 1);
    const QJsonObject result = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(result["added"].toArray(), (QJsonArray{QJsonObject{{"number", "200"}, {"outputs", "0120"}}}));
    QCOMPARE(result["removed"].toArray(), (QJsonArray{QJsonObject{{"number", "999"}, {"outputs", "0000"}}}));
    QCOMPARE(result["matching"].toInt(), 2);

    // The write replaces the whole table, so 999 goes as well as 200 arriving. The next diff has
    // the reader as B, which covers the other side.
    QCOMPARE(RunCli({"cards", "write", staff, "--no-snapshot"}).exitCode, 0);
    const ProgramRun after = RunCli({"cards", "diff", staff, "reader:DIFF01"});
    QCOMPARE(after.exitCode, 0);
    QVERIFY2(after.out.startsWith("3 cards the same, 0 added, 0 removed, 0 with other outputs\n"), after.out);
}

// Column err is a part of the expected message. It is empty for "no such reader", where any text
// passes and only the exit code and the empty standard output are checked.
void tst_E2eCardsDiff::badOperands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("one table") << QStringList{"cards", "diff", "a.txt"} << 2
                               << QByteArray("cards diff needs two tables, A and B");
    QTest::newRow("three") << QStringList{"cards", "diff", "a", "b", "c"} << 2 << QByteArray("unexpected \"c\"");
    QTest::newRow("no file") << QStringList{"cards", "diff", "missing.txt", "missing.txt"} << 2 << QByteArray("missing.txt");
    QTest::newRow("no serial") << QStringList{"cards", "diff", "reader:", "reader:"} << 2
                               << QByteArray("needs a serial number after reader:");
    QTest::newRow("no such reader") << QStringList{"cards", "diff", "reader:NONE", "reader:NONE"} << 3 << QByteArray();
}

void tst_E2eCardsDiff::badOperands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);

    const ProgramRun run = RunCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(err), run.err);
    // A failed diff must leave standard output empty, so that a script reading it never takes part
    // of a result for a whole one.
    QVERIFY(run.out.isEmpty());
}

// Runs under QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_E2eCardsDiff)
#include "tst_e2e_cardsdiff.moc"
