/*
 * Runs the commands that save and open the card list against a real CardTableModel and files in a
 * temporary folder. RecordingPrompts stands in for the dialogs and supplies their answers, while
 * RecordingLog collects the coloured lines that a user would read. A typical test fills the table,
 * calls a click handler, then compares the bytes on disk, the table rows, CardListPath and the
 * log, since a failed command must leave the right ones alone. The tests with a _data slot repeat
 * this over several states of the disk, from a missing file to a full disk.
 */
#include "app/cardlistcommands.h"
#include "platform/codepage1251.h"
#include "files/cardlistfile.h"
#include "cards/cardtablemodel.h"
#include "filebytes.h"
#include "app/handlerguard.h"
#include "recordinglog.h"
#include "recordingprompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "filekinds.h"
#include "filesizelimit.h"

using cards::CardRow;
using cards::CardTableModel;

namespace {

using LogLine = RecordingLog::Line;

// The result includes the empty entry row at the bottom, so a table loaded with two entries gives
// three rows. Expected lists therefore end with CardRow{}.
QList<CardRow> RowsOf(const CardTableModel &table)
{
    QList<CardRow> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        rows.append(table.row(r));
    return rows;
}

// By the tool's own table (tst_cards_codepage1251 checks it byte for byte):
// a codec looked up by name needs ICU on Windows.
QByteArray Windows1251(const QString &text)
{
    return EncodeWindows1251(text);
}

// Written in the form the table gives back, with the row number padded to three characters and the
// outputs to four digits, so rows read from a table compare equal without any conversion.
const QList<CardRow> SomeEntries = {
    {QStringLiteral("  1"), QStringLiteral("Иванов"), QStringLiteral("0001"), QStringLiteral("111")},
    {QStringLiteral("  2"), QStringLiteral("Сидоров"), QStringLiteral("2000"), QStringLiteral("222")},
};


} // namespace

class tst_CardListCommands : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there. A renamed test needs both names changed.
    void openMissingFileShowsErrorAndChangesNothing_data();
    void openMissingFileShowsErrorAndChangesNothing();
    void dialogsAndCancel();
    void openCardListCreatesEmptyFile();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void roundTripThroughCardList();
    void replacedCharactersAndDroppedLinesAreReported();
    void blankLinesAreSkippedAndCounted();
    void saveAndOpenOverEveryKind_data();
    void saveAndOpenOverEveryKind();
    void unsavedTableNeverGoesThroughALink();
};

void tst_CardListCommands::openMissingFileShowsErrorAndChangesNothing_data()
{
    QTest::addColumn<QString>("name"); // in a fresh temporary folder; empty: the folder itself
    QTest::newRow("typed name of no file") << QStringLiteral("nope.txt");
    // The folder does exist, so this row fails if the command asks only whether the path exists
    // and not whether it is a file.
    QTest::newRow("a folder") << QString();
}

void tst_CardListCommands::openMissingFileShowsErrorAndChangesNothing()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString chosen = name.isEmpty() ? dir.path() : dir.filePath(name);
    CardTableModel table;
    table.LoadRows(SomeEntries);
    const QList<CardRow> before = RowsOf(table);
    RecordingLog log;
    RecordingPrompts prompts;
    prompts.openAnswer = chosen;
    CardListCommands commands(nullptr, table, log, dir.path());
    // A value that no command here would set, so an untouched path can be told from one that was
    // cleared or replaced.
    commands.CardListPath = QStringLiteral("previous.txt");

    // Goes through RunHandler, where the other tests call the handler directly: this is the one
    // case here that expects an error box.
    RunHandler(nullptr, [&] { commands.N2Click(); });
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes[0].kind, QStringLiteral("error"));
    QCOMPARE(prompts.boxes[0].title, ApplicationTitle());
    QCOMPARE(prompts.boxes[0].text, QStringLiteral("Файл не существует."));
    QCOMPARE(RowsOf(table), before);
    QCOMPARE(commands.CardListPath, QStringLiteral("previous.txt"));
    QVERIFY(log.lines.isEmpty());
    // Opening a chosen name must not create it, unlike CardListtxt1Click, which makes a missing
    // CardList.txt.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void tst_CardListCommands::dialogsAndCancel()
{
    QTemporaryDir dir;
    CardTableModel table;
    table.LoadRows(SomeEntries);
    RecordingLog log;
    RecordingPrompts prompts; // answers cancel to both dialogs
    CardListCommands commands(nullptr, table, log, dir.path());
    commands.CardListPath = QStringLiteral("previous.txt");

    commands.N2Click();
    commands.SaveCards1Click();
    // Each record reads kind, title, filter and offered name, joined by bars. The offered name is
    // CardList.txt even though CardListPath holds another one.
    QCOMPARE(prompts.dialogs,
             (QStringList{QStringLiteral("open|Открыть список водителей|Text files (*.txt *.TXT)|CardList.txt"),
                          QStringLiteral("save|Сохранить список водителей|Text files (*.txt *.TXT)|CardList.txt")}));
    QVERIFY(prompts.boxes.isEmpty());
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(RowsOf(table), SomeEntries + QList<CardRow>{CardRow{}});
    QCOMPARE(commands.CardListPath, QStringLiteral("previous.txt"));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void tst_CardListCommands::openCardListCreatesEmptyFile()
{
    QTemporaryDir dir;
    CardTableModel table;
    table.LoadRows(SomeEntries);
    RecordingLog log;
    // The folder is passed with a trailing slash here and without one elsewhere. Both must give a
    // path with a single slash, or the comparison with dir.filePath below fails.
    CardListCommands commands(nullptr, table, log, dir.path() + QLatin1Char('/'));

    commands.CardListtxt1Click();
    const QString path = dir.filePath(QStringLiteral("CardList.txt"));
    QCOMPARE(commands.CardListPath, path);
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile(path).size(), 0);
    // An empty file is a valid list of no entries: the two loaded rows go and only the entry row
    // stays.
    QCOMPARE(RowsOf(table), QList<CardRow>{CardRow{}});
    QCOMPARE(log.entries(), (QList<LogLine>{{QStringLiteral("Чтение списка из файла"), LogColour::Black}}));
}

void tst_CardListCommands::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("diskFull"); // else the data folder is a regular file's child
    QTest::newRow("folder that cannot be written") << false;
    QTest::newRow("disk full keeps the old file") << true;
}

// Both rows must end the same way for the user, with one red line that names the file. They differ
// in what may be on disk afterwards: the old list untouched, or nothing.
void tst_CardListCommands::failedSaveKeepsOldFile()
{
    QFETCH(bool, diskFull);
    QTemporaryDir dir;
    // With a regular file in place of the folder, the save cannot create anything below it,
    // whatever the user's rights. The file is made in the full disk case too, which is why two
    // files are counted at the end.
    WriteAll(dir.filePath(QStringLiteral("blocker")), "x");
    const QString folder = diskFull ? dir.path() : dir.filePath(QStringLiteral("blocker"));
    const QString path = folder + QStringLiteral("/CardList.txt");
    const QByteArray old = "Old;0001;1\r\n";
    if (diskFull)
        WriteAll(path, old);
    CardTableModel table;
    table.LoadRows(SomeEntries);
    RecordingLog log;
    CardListCommands commands(nullptr, table, log, folder);

    if (diskFull) {
#ifdef Q_OS_LINUX
        // The old list has 12 bytes, so the limit is 6, while the new list needs 35: the save has
        // to break off partway. The limit lasts only to the end of this block, and it must come
        // after the old file is written.
        const FileSizeLimit limit(old.size() / 2);
        commands.CardListtxt2Click();
#else
        QSKIP("a full disk is simulated on Linux only");
#endif
    } else {
        commands.CardListtxt2Click();
    }
    // The path is set even when the save fails.
    QCOMPARE(commands.CardListPath, path);
    QCOMPARE(log.lines.size(), 1);
    QCOMPARE(log.colours[0], LogColour::Red);
    QVERIFY2(log.lines[0].contains(QDir::toNativeSeparators(path)), qPrintable(log.lines[0]));
    // In the blocked folder no file can exist, and ReadAll then gives an empty array.
    QCOMPARE(ReadAll(path), diskFull ? old : QByteArray());
    // Nothing but the old file is left in the folder.
    if (diskFull)
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void tst_CardListCommands::roundTripThroughCardList()
{
    QTemporaryDir dir;
    CardTableModel table;
    table.LoadRows({
        {QString(), QStringLiteral("Водитель"), QStringLiteral("0120"), QStringLiteral("1234567")},
        {QString(), QString(), QStringLiteral("12"), QStringLiteral("0042")},
        {QString(), QStringLiteral("Петров П."), QStringLiteral("2"), QStringLiteral("99")},
    });
    // Text set directly in the entry row is not an entry yet, so it must not turn up as a fourth
    // line in the file.
    table.setCell(table.entryRow(), cards::ColumnSurname, QStringLiteral("not an entry"));
    RecordingLog log;
    CardListCommands commands(nullptr, table, log, dir.path());

    commands.CardListtxt2Click();
    // A line holds surname, outputs and card number, without the row number. Outputs are padded on
    // the way out, 12 to 0012 and 2 to 0002, while the card number 0042 keeps its zeros as text.
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("CardList.txt"))),
             Windows1251(QStringLiteral("Водитель;0120;1234567\r\n;0012;0042\r\nПетров П.;0002;99\r\n")));
    QCOMPARE(log.entries(), (QList<LogLine>{{QStringLiteral("Запись списка в файл"), LogColour::Black}}));

    // Other rows are loaded first, so the ones compared below can only have come from the file.
    table.LoadRows(SomeEntries);
    commands.CardListtxt1Click();
    // Row numbers are given afresh on reading, and the padded outputs stay padded.
    QCOMPARE(RowsOf(table),
             (QList<CardRow>{
                 {QStringLiteral("  1"), QStringLiteral("Водитель"), QStringLiteral("0120"), QStringLiteral("1234567")},
                 {QStringLiteral("  2"), QString(), QStringLiteral("0012"), QStringLiteral("0042")},
                 {QStringLiteral("  3"), QStringLiteral("Петров П."), QStringLiteral("0002"), QStringLiteral("99")},
                 CardRow{},
             }));
    QCOMPARE(log.lines.size(), 2);
    QCOMPARE(log.entries().at(1), (LogLine{QStringLiteral("Чтение списка из файла"), LogColour::Black}));
}

void tst_CardListCommands::replacedCharactersAndDroppedLinesAreReported()
{
    QTemporaryDir dir;
    CardTableModel table;
    // The semicolon separates fields in the file. Left in the surname, it would shift the outputs
    // and the card number by one field on the next read, so it is saved as a comma and reported in
    // red.
    table.LoadRows({{QString(), QStringLiteral("A;B"), QStringLiteral("1"), QStringLiteral("5")}});
    RecordingLog log;
    RecordingPrompts prompts;
    CardListCommands commands(nullptr, table, log, dir.path());

    prompts.saveAnswer = dir.filePath(QStringLiteral("chosen.TXT"));
    commands.SaveCards1Click();
    QCOMPARE(commands.CardListPath, prompts.saveAnswer);
    QCOMPARE(ReadAll(prompts.saveAnswer), QByteArray("A,B;0001;5\r\n"));
    QCOMPARE(log.lines.size(), 2);
    QCOMPARE(log.colours[0], LogColour::Red);
    QCOMPARE(log.entries().at(1), (LogLine{QStringLiteral("Запись списка в файл"), LogColour::Black}));

    // Nine lines more than the table can hold. Card numbers run from 1, so the last row must hold
    // MaxTableRows: the first lines are kept and the last nine dropped. A full table has no entry
    // row left.
    constexpr int Lines = cards::MaxTableRows + 9;
    QByteArray longFile;
    for (int i = 1; i <= Lines; ++i)
        longFile += "S;0001;" + QByteArray::number(i) + "\r\n";
    prompts.openAnswer = dir.filePath(QStringLiteral("long.txt"));
    WriteAll(prompts.openAnswer, longFile);
    // Drops the two lines of the save, so the comparison below sees only what opening wrote.
    log.clear();
    commands.N2Click();
    QCOMPARE(commands.CardListPath, prompts.openAnswer);
    QCOMPARE(table.rowCount(), cards::MaxTableRows);
    QCOMPARE(table.cell(cards::MaxTableRows - 1, cards::ColumnCardNumber), QString::number(cards::MaxTableRows));
    QCOMPARE(log.entries(), (QList<LogLine>{{QStringLiteral("Чтение списка из файла"), LogColour::Black},
                                            {cards::CardListDroppedLinesText(9), LogColour::Red}}));
    QVERIFY(prompts.boxes.isEmpty());
}

void tst_CardListCommands::blankLinesAreSkippedAndCounted()
{
    QTemporaryDir dir;
    // Three lines count as blank: the empty one after A, the one of a space and a tab, and the
    // empty one after B. The end of the text after the last line break is not a fourth. Row
    // numbers count entries, not lines, so B becomes row 2.
    WriteAll(dir.filePath(QStringLiteral("CardList.txt")), "A;0001;1\r\n\r\n \t\r\nB;0002;2\r\n\r\n");
    CardTableModel table;
    RecordingLog log;
    CardListCommands commands(nullptr, table, log, dir.path());

    commands.CardListtxt1Click();
    QCOMPARE(RowsOf(table), (QList<CardRow>{{"  1", "A", "0001", "1"}, {"  2", "B", "0002", "2"}, CardRow{}}));
    QCOMPARE(log.entries(),
             (QList<LogLine>{{QStringLiteral("Чтение списка из файла (пропущено пустых строк: 3)"), LogColour::Black}}));
}

// The kinds of AllFileKinds(): on Windows the regular file, the absent one
// and the folder.
void tst_CardListCommands::saveAndOpenOverEveryKind_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("opened");
    for (const auto &[name, kind] : AllFileKinds()) {
        const bool regular = kind == FileKind::Regular || kind == FileKind::LinkToRegular;
        const bool saved = regular || kind == FileKind::Absent;
        // A list in a read-only folder or on a full disk cannot be saved but can still be read, so
        // these two kinds are opened without being saved.
        const bool opened = regular || kind == FileKind::Absent || kind == FileKind::ReadOnlyFolder
                            || kind == FileKind::FullDisk;
        QTest::addRow("%s", name) << kind << saved << opened;
    }
}

// "Сохранить в CardList.txt" and "Открыть CardList.txt" over whatever stands
// there: only a regular file (or a link to one) is replaced, a missing one is
// created, and a device, a pipe, a folder or a link that leads nowhere is
// refused in red and left as it was; nothing waits on a pipe.
void tst_CardListCommands::saveAndOpenOverEveryKind()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, saved);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    const QByteArray old = "Old;0001;1\r\n";
    FileKindFixture file(dir.path(), QStringLiteral("CardList.txt"), kind, old);
    if (!file.ready())
        QSKIP(qPrintable(file.why));
    CardTableModel table;
    table.LoadRows(SomeEntries);
    RecordingLog log;
    // The folder is taken from the fixture's path and not from dir, so the command meets the very
    // file that was set up.
    CardListCommands commands(nullptr, table, log, QFileInfo(file.path).path());

    {
        // Only the save runs under the limit, which ends with this block, before the file is
        // opened again.
        const auto limit = file.limitWrites();
        commands.CardListtxt2Click();
    }
    QCOMPARE(log.lines.size(), 1);
    QCOMPARE(log.colours[0], saved ? LogColour::Black : LogColour::Red);
    if (!saved)
        QVERIFY2(log.lines[0].startsWith(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(file.path)
                                         + QStringLiteral(": ")),
                 qPrintable(log.lines[0]));
    // Loaded rows count as modified until a save succeeds. A failed one must keep the mark, or the
    // user could lose the table unwarned.
    QCOMPARE(table.isModified(), !saved);
    QVERIFY(file.nodeUnchanged());
    // The save replaces what the link leads to and leaves the link itself standing.
    if (kind == FileKind::LinkToRegular)
        QVERIFY(file.isLink());
    const QByteArray expected = Windows1251(QStringLiteral("Иванов;0001;111\r\nСидоров;2000;222\r\n"));
    if (saved)
        QCOMPARE(file.regularContent(), expected);
    else if (kind == FileKind::ReadOnlyFolder || kind == FileKind::FullDisk)
        QCOMPARE(file.regularContent(), old);

    log.lines.clear();
    log.colours.clear();
    commands.CardListtxt1Click();
    QCOMPARE(log.lines.size(), 1);
    QCOMPARE(log.colours[0], opened ? LogColour::Black : LogColour::Red);
    // After a good save the two entries come back from the file. A read-only folder or full disk
    // still has the old list of one entry, and a refused open leaves the two loaded rows in the
    // table.
    QCOMPARE(table.entryCount(), opened ? (saved ? 2 : (kind == FileKind::Absent ? 0 : 1)) : 2);
    QVERIFY(file.nodeUnchanged());
}

#ifdef Q_OS_UNIX

// The file that keeps an unsaved table is always a new one: a link standing at
// its name, even one that leads nowhere, is passed by, never written through.
void tst_CardListCommands::unsavedTableNeverGoesThroughALink()
{
    QTemporaryDir dir;
    CardTableModel table;
    table.LoadRows(SomeEntries);
    RecordingLog log;
    CardListCommands commands(nullptr, table, log, dir.path());
    // Links at the names of this second and the next few, and at their copies.
    const QDateTime now = QDateTime::currentDateTime();
    // The file is named after the current second, so names for three seconds are taken in case the
    // clock moves on before the call. Each also gets its copy name, the base name followed by -2,
    // which makes six links.
    QStringList links;
    for (int second = 0; second < 3; ++second) {
        const QString name = CardListCommands::UnsavedFileName(now.addSecs(second));
        links << name << QFileInfo(name).completeBaseName() + QStringLiteral("-2.txt");
    }
    // QFile::link takes the target first. The target does not exist, so writing through a link
    // would create it, and the loop below would find it.
    for (const QString &name : links)
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere-") + name), dir.filePath(name)));

    QCOMPARE(commands.KeepUnsavedTable(CardListCommands::TableLoss::ReaderRemoved),
             CardListCommands::TableKeeping::Kept);

    for (const QString &name : links) {
        QVERIFY(QFileInfo(dir.filePath(name)).isSymLink());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere-") + name)));
    }
    // QDir::Files passes over links that lead nowhere, so just the newly written file is listed,
    // although the links stand in the same folder.
    const QStringList written = QDir(dir.path()).entryList({QStringLiteral("CardList-unsaved-*")}, QDir::Files);
    QCOMPARE(written.size(), 1);
    QVERIFY2(!links.contains(written[0]), qPrintable(written[0]));
    QCOMPARE(ReadAll(dir.filePath(written[0])), Windows1251(QStringLiteral("Иванов;0001;111\r\nСидоров;2000;222\r\n")));
    // Red although the table was kept: the line has to catch the eye, and it ends with the path
    // where the rows can be found.
    QCOMPARE(log.colours.last(), LogColour::Red);
    QVERIFY(log.lines.last().endsWith(QDir::toNativeSeparators(dir.filePath(written[0]))));
}
#else
// QFile::link makes a shortcut on Windows, which is a file of its own.
void tst_CardListCommands::unsavedTableNeverGoesThroughALink() { QSKIP("links are POSIX's"); }
#endif

// The moc output is included below because the Q_OBJECT class is declared in this .cpp file.
// Without it the class's meta-object code would be missing at link time.
QTEST_MAIN(tst_CardListCommands)
#include "tst_cardlistcommands.moc"
