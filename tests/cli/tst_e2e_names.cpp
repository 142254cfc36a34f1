// The names this PC keeps of the readers, as reader-cli sets and shows them
// and finds a reader by one: the real program and bridge against emulators.
#include "emulatorprocess.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Both are handed to an emulator as its --serial and then looked for in the program's output, so
// the expected texts below spell them out again: a change here has to be made there too.
constexpr char SerialA[] = "CLINAMEA";
constexpr char SerialB[] = "CLINAMEB";
constexpr int RunTimeoutMs = 20000;

// QStringLiteral glues a prefix to its argument, so READER_CLI_PATH has to be defined by the build
// as a quoted string, not as a bare path.
ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

// Gives an empty object when the serial is not listed or the bytes are no JSON array. Its keys
// then read as undefined, which toString() turns into "" and isNull() does not take for null, so a
// missing reader fails the checks below.
QJsonObject ListedBySerial(const QByteArray &json, const QString &serial)
{
    for (const QJsonValue &entry : QJsonDocument::fromJson(json).array()) {
        if (entry["serial"].toString() == serial)
            return entry.toObject();
    }
    return {};
}

} // namespace

// QTest runs init() and cleanup() around each test function and around each data row, so each
// starts with two new emulators and an empty data folder. No name set in one test is there in the
// next.
class tst_E2eNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void namedReaderShowsInListAndInfo();
    void readerChosenByName();
    void nameOfTwoReadersIsRefused();
    void badNamesRefused_data();
    void badNamesRefused();
    void brokenFileKept();

private:
    QString namesFile() const { return m_folder->filePath(QStringLiteral("data/reader-config/reader-names.json")); }
    QByteArray names() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<EmulatorProcess> m_a;
    std::unique_ptr<EmulatorProcess> m_b;
};

void tst_E2eNames::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Has to be set before the first RunCli(), since the program looks for its data folder through
    // the environment. encodeName() gives the path in the bytes the file system uses.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder->filePath(QStringLiteral("data"))));
    m_a = std::make_unique<EmulatorProcess>();
    m_b = std::make_unique<EmulatorProcess>();
    QVERIFY(m_a->start({"--serial", SerialA}));
    // The versions differ so that the listing tells the two apart: the first reader is expected as
    // 1.14, this one as 2.07.
    QVERIFY(m_b->start({"--serial", SerialB, "--version", "2.07"}));
}

void tst_E2eNames::cleanup()
{
    // The reverse of init(). Deleting the QTemporaryDir removes the folder with what the program
    // kept in it, so it goes last.
    m_a.reset();
    m_b.reset();
    m_folder.reset();
}

// A file that can't be opened reads as empty, the same as an empty one.
QByteArray tst_E2eNames::names() const
{
    QFile file(namesFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Set once, then in every listing: the text lines (the other reader's as it
// was) and the JSON keys.
void tst_E2eNames::namedReaderShowsInListAndInfo()
{
    // The blanks around the name are there to be trimmed, and the comma inside it to be kept: the
    // output has "Вход 1, турникет". Outputs 2 and 3 get no label and show as (none).
    const ProgramRun set = RunCli({"name", "--reader", SerialA, "  Вход 1, турникет ", "--place", "Корпус А",
                                   "--output", "1=Замок", "--output", "4=Сирена"});
    QCOMPARE(set.err, QByteArray());
    QCOMPARE(set.exitCode, 0);
    QCOMPARE(set.out, QByteArray("serial   CLINAMEA\nname     Вход 1, турникет\nplace    Корпус А\n"
                                 "output 1 Замок\noutput 2 (none)\noutput 3 (none)\noutput 4 Сирена\n"));
    // With nothing to set, the command only shows what is kept, in the same text as after the
    // change.
    QCOMPARE(RunCli({"name", "--reader", SerialA}).out, set.out);

    const ProgramRun list = RunCli({"list"});
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.out.contains("CLINAMEA  1209:0001  1.14  Вход 1, турникет\n"), list.out);
    // The line break straight after the version shows that a reader without a name gets no extra
    // column.
    QVERIFY2(list.out.contains("CLINAMEB  1209:0001  2.07\n"), list.out);

    const ProgramRun listJson = RunCli({"list", "--json"});
    QCOMPARE(listJson.exitCode, 0);
    const QJsonObject a = ListedBySerial(listJson.out, SerialA);
    QCOMPARE(a["name"].toString(), QStringLiteral("Вход 1, турникет"));
    QCOMPARE(a["place"].toString(), QStringLiteral("Корпус А"));
    // The array has a place for each of the four outputs, label or not: output n is at index n -
    // 1, and null stands for no label.
    QCOMPARE(a["outputs"].toArray(), (QJsonArray{"Замок", QJsonValue(), QJsonValue(), "Сирена"}));
    const QJsonObject b = ListedBySerial(listJson.out, SerialB);
    QVERIFY2(b.contains("name") && b["name"].isNull(), listJson.out);
    QCOMPARE(b["outputs"].toArray(), (QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()}));

    const ProgramRun info = RunCli({"info", "--reader", SerialA, "--json"});
    QCOMPARE(info.exitCode, 0);
    const QJsonObject held = QJsonDocument::fromJson(info.out).object();
    QCOMPARE(held["name"].toString(), QStringLiteral("Вход 1, турникет"));
    QCOMPARE(held["outputs"].toArray().at(3).toString(), QStringLiteral("Сирена"));
    const ProgramRun infoText = RunCli({"info", "--reader", SerialA});
    // Unlike the name command, info leaves out the outputs without a label, so output 4 follows
    // output 1 directly.
    QVERIFY2(infoText.out.endsWith("name     Вход 1, турникет\nplace    Корпус А\noutput 1 Замок\noutput 4 Сирена\n"),
             infoText.out);
    const ProgramRun otherInfo = RunCli({"info", "--reader", SerialB});
    QVERIFY2(!otherInfo.out.contains("name"), otherInfo.out);

    // One label changed, the rest kept; "" takes a text off.
    QCOMPARE(RunCli({"name", "--reader", SerialA, "--output", "1=", "--place", ""}).exitCode, 0);
    const QJsonObject after = ListedBySerial(RunCli({"list", "--json"}).out, SerialA);
    QCOMPARE(after["name"].toString(), QStringLiteral("Вход 1, турникет"));
    QVERIFY(after["place"].isNull());
    QCOMPARE(after["outputs"].toArray(), (QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), "Сирена"}));
}

// --reader NAME works as the reader's serial does, for every command.
void tst_E2eNames::readerChosenByName()
{
    QCOMPARE(RunCli({"name", "--reader", SerialB, "Склад"}).exitCode, 0);
    const ProgramRun info = RunCli({"info", "--reader", "Склад", "--json"});
    QCOMPARE(info.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(info.out).object()["serial"].toString(), QString::fromLatin1(SerialB));
    // A write goes to that reader and no other.
    const ProgramRun settings = RunCli({"settings", "--reader", "Склад", "--speed", "57600", "--no-snapshot"});
    QCOMPARE(settings.exitCode, 0);
    // Asks the reader afresh by serial, so the check does not lean on the name lookup under test.
    // A failed run or a missing key gives 0, which equals neither speed expected below.
    const auto speedOf = [](const char *serial) {
        return QJsonDocument::fromJson(RunCli({"info", "--reader", serial, "--json"}).out).object()["speed"].toInt();
    };
    QCOMPARE(speedOf(SerialB), 57600);
    QCOMPARE(speedOf(SerialA), 19200);
    // An exact match only: another case or a part of it is no name.
    const ProgramRun other = RunCli({"info", "--reader", "склад"});
    // Status 3 is for a reader not found; a name that fits two readers ends with 2, as the next
    // test has it.
    QCOMPARE(other.exitCode, 3);
    QVERIFY2(other.err.contains("reader склад not found"), other.err);
}

void tst_E2eNames::nameOfTwoReadersIsRefused()
{
    // Giving two readers one name is allowed. The refusal comes only when that name is used to
    // choose a reader, and it lists both serials.
    QCOMPARE(RunCli({"name", "--reader", SerialA, "Склад"}).exitCode, 0);
    QCOMPARE(RunCli({"name", "--reader", SerialB, "Склад"}).exitCode, 0);
    const ProgramRun info = RunCli({"info", "--reader", "Склад"});
    QCOMPARE(info.exitCode, 2);
    QCOMPARE(info.out, QByteArray());
    QVERIFY2(info.err.contains("CLINAMEA, CLINAMEB"), info.err);
    // By serial each is still reached.
    QCOMPARE(RunCli({"info", "--reader", SerialA}).exitCode, 0);

    // A name that is another reader's serial is taken for neither.
    QCOMPARE(RunCli({"name", "--reader", SerialB, SerialA}).exitCode, 0);
    const ProgramRun either = RunCli({"info", "--reader", SerialA});
    QCOMPARE(either.exitCode, 2);
    QVERIFY2(either.err.contains("the name of reader CLINAMEB and the serial of another"), either.err);
}

void tst_E2eNames::badNamesRefused_data()
{
    // Only the end of the command line: the test puts "name --reader CLINAMEA" before it.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("line break in the name") << QStringList{"Вход\n1"};
    // The hex escape ends at "[", which is no hex digit, so the text holds the ESC character
    // followed by "[2J".
    QTest::newRow("escape in the place") << QStringList{"--place", "Корпус\x1b[2J"};
    QTest::newRow("65 letters") << QStringList{QString(65, QChar(u'Ж'))};
    // Outputs run from 1 to 4; this row and the next try the numbers just outside on either side.
    QTest::newRow("output 5") << QStringList{"--output", "5=Замок"};
    QTest::newRow("output 0") << QStringList{"--output", "0=Замок"};
    QTest::newRow("output without =") << QStringList{"--output", "1"};
    QTest::newRow("two names") << QStringList{"Вход", "Выход"};
}

// Refused before anything is kept: the file stays as it was.
void tst_E2eNames::badNamesRefused()
{
    QFETCH(QStringList, arguments);
    // A good name goes in first, so a refused run that saved all the same would have something to
    // spoil.
    QCOMPARE(RunCli({"name", "--reader", SerialA, "Вход"}).exitCode, 0);
    const QByteArray before = names();
    const ProgramRun run = RunCli(QStringList{"name", "--reader", SerialA} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.err.isEmpty());
    QCOMPARE(names(), before);
}

// A file that is no names file is said and never saved over; the commands
// that only show names go on without them.
void tst_E2eNames::brokenFileKept()
{
    // The data folder is new and empty, and QFile::open() creates no folders, so the path has to
    // be made first.
    QVERIFY(QDir().mkpath(QFileInfo(namesFile()).absolutePath()));
    QFile file(namesFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An array and an object left open: JSON cut off in the middle, which no parser takes.
    file.write("{\"readers\": [");
    // Closing flushes the text to the disk before the program, a process of its own, reads it.
    file.close();

    const ProgramRun set = RunCli({"name", "--reader", SerialA, "Вход"});
    QCOMPARE(set.exitCode, 2);
    QVERIFY2(set.err.contains(namesFile().toUtf8()), set.err);
    QCOMPARE(names(), QByteArray("{\"readers\": ["));

    const ProgramRun list = RunCli({"list"});
    // Showing goes on where setting stopped: status 0 and the reader without its name, with the
    // file named on standard error only.
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.out.contains("CLINAMEA  1209:0001  1.14\n"), list.out);
    QVERIFY2(list.err.contains(namesFile().toUtf8()), list.err);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_E2eNames)
#include "tst_e2e_names.moc"
