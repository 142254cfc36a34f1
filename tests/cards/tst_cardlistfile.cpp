/*
 * Checks that a card table survives a trip through a list file on disk, and that failures leave
 * data alone. A test fills a CardTableModel or plants raw bytes, calls WriteCardListFile or
 * ReadCardListFile, then compares the result struct, the model's rows and the file's bytes. The
 * tests share one temporary folder, which init() clears of files before each test function and
 * each data row, so none relies on a file left by another. A failed read must not touch the table,
 * and a failed write must not touch what is already on disk.
 */
#include "files/cardlistfile.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace cards;

namespace {

// Gives a marker text instead of empty bytes when the file cannot be opened, so a missing file is
// not mistaken for an empty one in a comparison.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// A short write counts as failure too. The QFile closes on return, so the bytes are on disk before
// the code under test opens the same path.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Takes in the entry row as well, which is the model's last row. Expected lists therefore end in
// an empty CardRow after a normal load, and snapshots taken before a failing read also cover
// half-typed input.
QList<CardRow> rowsOf(const CardTableModel &table)
{
    QList<CardRow> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        rows.append(table.row(r));
    return rows;
}

// A table of the given entries followed by a typed, uncommitted entry row.
void fillTable(CardTableModel &table, const QList<CardRow> &entries)
{
    // Loading comes first: entryRow() is asked afterwards, when it stands behind the loaded
    // entries.
    table.LoadRows(entries);
    // The three cells make the row look like a complete entry. If a writer took it for one, the
    // count of entries and the file's bytes would both come out wrong.
    table.setCell(table.entryRow(), ColumnSurname, QStringLiteral("not committed"));
    table.setCell(table.entryRow(), ColumnOutputs, QStringLiteral("1"));
    table.setCell(table.entryRow(), ColumnCardNumber, QStringLiteral("999"));
}

} // namespace

// A slot with a _data partner runs once for each row of that partner, with init() before each run.
// The slots that need mkfifo or a file size limit are declared and defined for Unix alone.
class tst_CardListFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void writeThenRead();
    void outputsOnWriting_data();
    void outputsOnWriting();
    void cyrillicByteExact();
    void replacedCharactersReported();
    void emptyTableEmptyFile();
    void wellFormedRead_data();
    void wellFormedRead();
    void longFileDropsLines();
    void utf8File();
    void writtenListReadsBackExactly_data();
    void writtenListReadsBackExactly();
    void readFailureKeepsTable_data();
    void readFailureKeepsTable();
#ifdef Q_OS_UNIX
    void onlyRegularFilesOfSaneSize_data();
    void onlyRegularFilesOfSaneSize();
#endif
    void openAlwaysCreatesMissingFile();
    void openAlwaysCannotCreate();
    void writeFailure_data();
    void writeFailure();
#ifdef Q_OS_UNIX
    void failedSaveKeepsOldFile();
#endif
    void defaultPath();

private:
    // Builds the name without creating anything, so "nowhere/list.txt" stays a path inside a
    // folder that does not exist.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // One folder for the whole run, deleted with its content when the test object goes away.
    QTemporaryDir m_dir;
};

void tst_CardListFile::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which would otherwise work with paths
    // that lead nowhere.
    QVERIFY(m_dir.isValid());
}

void tst_CardListFile::init()
{
    // Removes files but leaves subfolders. The "folder" made by the failure tests therefore
    // outlives a run, which is harmless to them because mkpath succeeds on a folder that already
    // exists.
    QDir dir(m_dir.path());
    for (const QString &name : dir.entryList(QDir::Files))
        dir.remove(name);
}

void tst_CardListFile::writeThenRead()
{
    CardTableModel table;
    // The entries are untidy on purpose: ordinals that are no positions, outputs without leading
    // zeros or above the highest code, a number with leading zeros, a surname with blanks round
    // it, and the largest unsigned 64-bit number.
    fillTable(table, {{"x", "Водитель", "0120", "1234567"},
                      {"edited", "", "12", "18446744073709551615"},
                      {"", " Петров ", "2300", "0042"}});

    const CardListWriteResult written = WriteCardListFile(path("list.txt"), table);
    QVERIFY2(written.ok, qPrintable(written.errorText));
    // Three and not four, since the typed row is not an entry.
    QCOMPARE(written.entriesWritten, 3);
    QVERIFY(written.replacements.isEmpty());

    CardTableModel loaded;
    const CardListReadResult read = ReadCardListFile(path("list.txt"), loaded);
    QVERIFY2(read.ok, qPrintable(read.errorText));
    // Ordinals are not stored but counted anew from 1. Outputs are put right on writing, so 12
    // comes back as 0012 and 2300 as 0000, while the surname's blanks and the zeros of 0042 are
    // kept. The empty row at the end is the new entry row.
    QCOMPARE(rowsOf(loaded), (QList<CardRow>{{"  1", "Водитель", "0120", "1234567"},
                                            {"  2", "", "0012", "18446744073709551615"},
                                            {"  3", " Петров ", "0000", "0042"},
                                            {}}));
}

void tst_CardListFile::outputsOnWriting_data()
{
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<QByteArray>("line");

    // Short codes are padded to four digits, and a text that is no usable code becomes 0000 rather
    // than stopping the save.
    QTest::newRow("12") << "12" << QByteArray("A;0012;5\r\n");
    QTest::newRow("0120") << "0120" << QByteArray("A;0120;5\r\n");
    QTest::newRow("empty") << "" << QByteArray("A;0000;5\r\n");
    QTest::newRow("abc") << "abc" << QByteArray("A;0000;5\r\n");
    QTest::newRow("3000") << "3000" << QByteArray("A;0000;5\r\n");
    QTest::newRow("-1") << "-1" << QByteArray("A;0000;5\r\n");
    // Kept although 9 is no output state: the value is judged as a whole number, not digit by
    // digit.
    QTest::newRow("0019") << "0019" << QByteArray("A;0019;5\r\n");
}

void tst_CardListFile::outputsOnWriting()
{
    QFETCH(QString, outputs);
    QFETCH(QByteArray, line);
    CardTableModel table;
    fillTable(table, {{"  1", "A", outputs, "5"}});

    QVERIFY(WriteCardListFile(path("outputs.txt"), table).ok);
    // Comparing the whole file also shows that the uncommitted row with the number 999 was not
    // written.
    QCOMPARE(contents(path("outputs.txt")), line);
}

void tst_CardListFile::cyrillicByteExact()
{
    CardTableModel table;
    fillTable(table, {{"  1", "Водитель", "0120", "1234567"}});

    QVERIFY(WriteCardListFile(path("cyrillic.txt"), table).ok);
    // Spelled in hex so that the expectation does not pass through an encoder: eight bytes of
    // surname, one for each letter, then 3b for the separator, the digits, and 0d 0a as the line
    // end.
    QCOMPARE(contents(path("cyrillic.txt")), QByteArray::fromHex("c2eee4e8f2e5ebfc3b303132303b313233343536370d0a"));
}

void tst_CardListFile::replacedCharactersReported()
{
    CardTableModel table;
    // Entry 1 needs no change, entry 2 has a separator inside the surname, and entry 3 joins a
    // letter outside Windows-1251 with a line break in its number.
    fillTable(table, {{"  1", "Иванов", "1", "10"},
                      {"  2", "Ли;Цзы", "2", "20"},
                      {"  3", QString::fromUtf8("Øre"), "0", "3\r\n0"}});

    const CardListWriteResult written = WriteCardListFile(path("replaced.txt"), table);
    QVERIFY(written.ok);
    // Two, because entry 1 is clean. The letter Ø is not reported for entry 3: the file turns to
    // UTF-8 to hold it, so just the line break is lost.
    QCOMPARE(written.replacements.size(), 2);
    QCOMPARE(CardListReplacementText(written.replacements[0]),
             QStringLiteral("Строка 2: заменены символы, которые нельзя сохранить в файле: «;»"));
    QCOMPARE(CardListReplacementText(written.replacements[1]),
             QStringLiteral("Строка 3: заменены символы, которые нельзя сохранить в файле: "
                            "возврат каретки, перевод строки"));

    CardTableModel loaded;
    QVERIFY(ReadCardListFile(path("replaced.txt"), loaded).ok);
    QCOMPARE(loaded.rowCount(), 4);
    // The separator becomes a comma, and CR and LF become one blank each, which is why "3\r\n0"
    // returns with two blanks. Without the replacement either would split the entry wrongly on
    // reading.
    QCOMPARE(loaded.row(1), (CardRow{"  2", "Ли,Цзы", "0002", "20"}));
    QCOMPARE(loaded.row(2), (CardRow{"  3", QString::fromUtf8("Øre"), "0000", "3  0"}));
}

void tst_CardListFile::emptyTableEmptyFile()
{
    CardTableModel table;
    // In a table without entries the entry row has index 0, so this is typed text that must not
    // reach the file.
    table.setCell(0, ColumnCardNumber, QStringLiteral("123"));
    // Old bytes in place show that saving nothing still empties the file instead of leaving the
    // former list there.
    QVERIFY(writeBytes(path("empty.txt"), "old content\r\n"));

    const CardListWriteResult written = WriteCardListFile(path("empty.txt"), table);
    QVERIFY(written.ok);
    QCOMPARE(written.entriesWritten, 0);
    QCOMPARE(QFileInfo(path("empty.txt")).size(), 0);

    CardTableModel loaded;
    // The table starts with an entry and typed text, so the single empty row expected below proves
    // that an empty file clears both.
    fillTable(loaded, {{"  1", "A", "0000", "1"}});
    QVERIFY(ReadCardListFile(path("empty.txt"), loaded).ok);
    QCOMPARE(rowsOf(loaded), QList<CardRow>{CardRow()});
}

void tst_CardListFile::wellFormedRead_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<CardRow>("lastRow");

    // The row count includes the entry row: 1 line gives 2 rows and 250 lines give 251. With 251
    // lines there is no row left to stay empty, so the last line stands in the entry row itself.
    QTest::newRow("1 line") << 1 << 2 << CardRow();
    QTest::newRow("250 lines") << 250 << 251 << CardRow();
    QTest::newRow("251 lines: the last in the entry row") << 251 << 251 << CardRow{"251", "S251", "2101", "100251"};
}

void tst_CardListFile::wellFormedRead()
{
    QFETCH(int, lineCount);
    QFETCH(int, rowCount);
    QFETCH(CardRow, lastRow);
    QByteArray data;
    for (int i = 1; i <= lineCount; ++i)
        data += "S" + QByteArray::number(i) + ";2101;" + QByteArray::number(100000 + i) + "\r\n";
    QVERIFY(writeBytes(path("lines.txt"), data));
    CardTableModel table;
    // Old rows and typed text must be gone afterwards, and the spy is made after this step so that
    // it counts the signals of the read alone.
    fillTable(table, {{"  1", "old", "0000", "1"}, {"  2", "old", "0000", "2"}});
    QSignalSpy reset(&table, &QAbstractItemModel::modelReset);

    const CardListReadResult read = ReadCardListFile(path("lines.txt"), table);

    QVERIFY(read.ok);
    QCOMPARE(read.droppedLines, 0);
    // One reset for the whole load, so that views attached to the model do not see it half filled.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(table.rowCount(), rowCount);
    QCOMPARE(table.row(0), (CardRow{"  1", "S1", "2101", "100001"}));
    QCOMPARE(table.row(rowCount - 1), lastRow);
}

void tst_CardListFile::longFileDropsLines()
{
    QByteArray data;
    for (int i = 1; i <= 260; ++i)
        data += "S" + QByteArray::number(i) + ";0001;" + QByteArray::number(i) + "\r\n";
    QVERIFY(writeBytes(path("long.txt"), data));
    CardTableModel table;

    const CardListReadResult read = ReadCardListFile(path("long.txt"), table);

    QVERIFY(read.ok);
    // 260 lines against 251 rows leaves 9 over. They are counted in the result and do not make the
    // read fail.
    QCOMPARE(read.droppedLines, 9);
    QCOMPARE(table.rowCount(), MaxTableRows);
    QCOMPARE(table.cell(MaxCards, ColumnSurname), QStringLiteral("S251"));
}

void tst_CardListFile::utf8File()
{
    // No byte-order mark, bare LF line ends and no end on the last line, as other editors may save
    // it.
    QVERIFY(writeBytes(path("utf8.txt"), QString::fromUtf8("Водитель;0120;1234567\nЁж;1;2").toUtf8()));
    CardTableModel table;

    const CardListReadResult read = ReadCardListFile(path("utf8.txt"), table);

    QVERIFY(read.ok);
    QCOMPARE(read.encoding, TextEncoding::Utf8);
    // The outputs of the second line stay "1": reading keeps the text as it stands, and padding is
    // left to writing.
    QCOMPARE(rowsOf(table), (QList<CardRow>{{"  1", "Водитель", "0120", "1234567"}, {"  2", "Ёж", "1", "2"}, {}}));
}

void tst_CardListFile::writtenListReadsBackExactly_data()
{
    QTest::addColumn<QStringList>("surnames");
    // Whether the table had to be written as UTF-8 to read back the same.
    QTest::addColumn<bool>("writtenAsUtf8");
    // In Windows-1251 "ВЁ" is the bytes c2 a8, valid UTF-8 for "¨".
    QTest::newRow("ВЁ") << QStringList{QStringLiteral("ВЁ")} << true;
    // ASCII letters and blanks are the same in both encodings, so they do nothing to settle which
    // one was meant.
    QTest::newRow("ВЁ twice, with ASCII") << QStringList{QStringLiteral("ВЁ ВЁ"), QStringLiteral("Ivanov")} << true;
    // Here c4 a8 would pass as a UTF-8 pair, but the following cc c8 would not, so the bytes can
    // be taken for Windows-1251 alone.
    QTest::newRow("ДЁМИН and ЁЛКИН") << QStringList{QStringLiteral("ДЁМИН"), QStringLiteral("ЁЛКИН")} << false;
    QTest::newRow("punctuation") << QStringList{QStringLiteral("№ 5 «Охрана» — пост"), QStringLiteral("О'Нил")} << false;
    // These are the bytes 80 to 83 in Windows-1251, which cannot begin a character in UTF-8.
    QTest::newRow("Ђ Ѓ ‚ ѓ") << QStringList{QStringLiteral("ЂЃ‚ѓ"), QStringLiteral("Їжак")} << false;
    QTest::newRow("only ASCII") << QStringList{QStringLiteral("Smith"), QString()} << false;
    // Windows-1251 bytes that are also valid UTF-8 of Cyrillic letters.
    QTest::newRow("РЁ, В» (1251 bytes valid UTF-8)") << QStringList{QStringLiteral("РЁ"), QStringLiteral("В»")} << true;
    // "юя" and "яю" are fe ff and ff fe in Windows-1251, the marks of UTF-16.
    QTest::newRow("юя first (1251 bytes the UTF-16 mark)")
        << QStringList{QStringLiteral("юяA"), QStringLiteral("Б")} << true;
    QTest::newRow("яю first (1251 bytes the UTF-16 mark)") << QStringList{QStringLiteral("яю")} << true;
    // Characters a UTF-8 list may hold that Windows-1251 has too, or has not.
    QTest::newRow("no-break space, degree sign (in Windows-1251)")
        << QStringList{QString::fromUtf8("Иванов\u00A0П."), QString::fromUtf8("Камера -18°")} << false;
    // One character outside the code page moves the whole file to UTF-8, including surnames that
    // Windows-1251 could hold.
    QTest::newRow("Latin letters outside Windows-1251")
        << QStringList{QString::fromUtf8("Müller"), QString::fromUtf8("Dvořák"), QStringLiteral("Ёжов")} << true;
    QTest::newRow("multiplication sign") << QStringList{QString::fromUtf8("Петров ×2")} << true;
}

void tst_CardListFile::writtenListReadsBackExactly()
{
    QFETCH(QStringList, surnames);
    QFETCH(bool, writtenAsUtf8);
    QList<CardRow> entries;
    // Ordinals and outputs are already in the form that a load gives, so the entries can be
    // compared with the loaded rows unchanged.
    for (int i = 0; i < surnames.size(); ++i)
        entries.append(CardRow{OrdinalText(i), surnames[i], QStringLiteral("0001"), QString::number(100 + i)});
    CardTableModel table;
    fillTable(table, entries);
    const CardListWriteResult written = WriteCardListFile(path("awkward.txt"), table);
    QVERIFY2(written.ok, qPrintable(written.errorText));
    QVERIFY(written.replacements.isEmpty());

    CardTableModel loaded;
    const CardListReadResult read = ReadCardListFile(path("awkward.txt"), loaded);
    QVERIFY2(read.ok, qPrintable(read.errorText));
    // Guards both directions: UTF-8 where Windows-1251 would be misread or cannot hold the text,
    // and Windows-1251 wherever it is enough.
    QCOMPARE(read.encoding, writtenAsUtf8 ? TextEncoding::Utf8 : TextEncoding::Windows1251);
    QCOMPARE(rowsOf(loaded), entries + QList<CardRow>{CardRow()});
}

void tst_CardListFile::readFailureKeepsTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("missing");

    QTest::newRow("missing file") << "absent.txt" << int(MissingCardList::Fail);
    QTest::newRow("a folder") << "folder" << int(MissingCardList::Fail);
    // The path exists, so there is nothing to create and the message is still the one about
    // reading.
    QTest::newRow("a folder, create mode") << "folder" << int(MissingCardList::Create);
    QTest::newRow("inside a missing folder") << "nowhere/list.txt" << int(MissingCardList::Fail);
}

void tst_CardListFile::readFailureKeepsTable()
{
    QFETCH(QString, name);
    QFETCH(int, missing);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    CardTableModel table;
    fillTable(table, {{"  1", "kept", "0001", "77"}});
    // The snapshot holds the typed entry row too, so a failed read must not lose unfinished input
    // either.
    const QList<CardRow> before = rowsOf(table);

    const CardListReadResult read = ReadCardListFile(path(name), table, MissingCardList(missing));

    QVERIFY(!read.ok);
    // Just the beginning is compared; the reason after the colon is left open.
    QVERIFY2(read.errorText.startsWith(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path(name)) + ": "),
             qPrintable(read.errorText));
    QCOMPARE(rowsOf(table), before);
    QVERIFY(!QFileInfo(path(name)).isFile());
}

#ifdef Q_OS_UNIX
void tst_CardListFile::onlyRegularFilesOfSaneSize_data()
{
    QTest::addColumn<QString>("kind");
    // Opening a pipe that has no writer would normally block, and /dev/zero has no end, so a
    // reader that did not refuse them would hang the test instead of failing it.
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("over 1 MiB") << "huge";
}

void tst_CardListFile::onlyRegularFilesOfSaneSize()
{
    QFETCH(QString, kind);
    QString file = kind;
    if (kind == QLatin1String("fifo")) {
        file = path("pipe.txt");
        QVERIFY(mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    } else if (kind == QLatin1String("huge")) {
        file = path("huge.txt");
        QByteArray lines;
        // Stops just past the limit: a line is 32 bytes in UTF-8, so 32768 lines make exactly 1
        // MiB and the loop adds one more.
        while (lines.size() <= 1024 * 1024)
            lines += "Фамилия;0001;1234567890\r\n";
        QVERIFY(writeBytes(file, lines));
    }
    CardTableModel table;
    fillTable(table, {{"  1", "kept", "0001", "77"}});
    const QList<CardRow> before = rowsOf(table);

    const CardListReadResult read = ReadCardListFile(file, table);

    QVERIFY(!read.ok);
    QVERIFY2(read.errorText.startsWith(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(file)
                                       + ": "),
             qPrintable(read.errorText));
    QCOMPARE(rowsOf(table), before);
    // QDir::Files does not list pipes, so init() would leave this one behind.
    if (kind == QLatin1String("fifo"))
        QFile::remove(file);
}
#endif

void tst_CardListFile::openAlwaysCreatesMissingFile()
{
    CardTableModel table;
    fillTable(table, {{"  1", "A", "0001", "7"}});
    const QString file = path(CardListFileName());
    // The create mode matters just when the file is absent, so make sure that it is.
    QVERIFY(!QFileInfo::exists(file));

    const CardListReadResult read = ReadCardListFile(file, table, MissingCardList::Create);

    QVERIFY2(read.ok, qPrintable(read.errorText));
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(QFileInfo(file).size(), 0);
    // The new file is read like one that was there already: as an empty list, which replaces the
    // entry the table held.
    QCOMPARE(rowsOf(table), QList<CardRow>{CardRow()});
}

void tst_CardListFile::openAlwaysCannotCreate()
{
    CardTableModel table;
    fillTable(table, {{"  1", "A", "0001", "7"}});
    const QList<CardRow> before = rowsOf(table);
    // Create mode makes the file but not the folder above it. The message must then speak of
    // creating, not of reading.
    const QString file = path("nowhere/CardList.txt");

    const CardListReadResult read = ReadCardListFile(file, table, MissingCardList::Create);

    QVERIFY(!read.ok);
    QVERIFY2(read.errorText.startsWith(QStringLiteral("Не удалось создать файл ") + QDir::toNativeSeparators(file)),
             qPrintable(read.errorText));
    QCOMPARE(rowsOf(table), before);
}

void tst_CardListFile::writeFailure_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("parent is a regular file") << "plain.txt/list.txt";
    QTest::newRow("inside a missing folder") << "nowhere/list.txt";
    QTest::newRow("target is a folder") << "folder";
}

void tst_CardListFile::writeFailure()
{
    QFETCH(QString, name);
    QVERIFY(writeBytes(path("plain.txt"), "plain\r\n"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    CardTableModel table;
    // The separator would be reported as replaced in a successful save. A failed one must report
    // nothing, since no replacement took effect.
    fillTable(table, {{"  1", "A;B", "0001", "7"}});

    const CardListWriteResult written = WriteCardListFile(path(name), table);

    QVERIFY(!written.ok);
    QVERIFY2(written.errorText.startsWith(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path(name)) + ": "),
             qPrintable(written.errorText));
    QVERIFY(written.replacements.isEmpty());
    // The regular file used as a parent folder and the folder used as a target both have to come
    // through unharmed.
    QCOMPARE(contents(path("plain.txt")), QByteArray("plain\r\n"));
    QVERIFY(QFileInfo(path("folder")).isDir());
}

#ifdef Q_OS_UNIX
// A save that runs out of room half way (here: a file size limit, which
// stops root too) must leave the previous file as it was.
void tst_CardListFile::failedSaveKeepsOldFile()
{
    const QByteArray old("Old;0001;1\r\n");
    QVERIFY(writeBytes(path("kept.txt"), old));
    CardTableModel table;
    QList<CardRow> entries;
    // In Windows-1251 these lines take 18 or 20 bytes, 780 together, so the save is bound to run
    // into the limit of 64.
    for (int i = 0; i < 40; ++i)
        entries.append(CardRow{OrdinalText(i), QStringLiteral("Фамилия %1").arg(i), "0001", QString::number(i)});
    fillTable(table, entries);

    CardListWriteResult written;
    {
        // The block keeps the limit object alive for the save alone, so the checks after it run
        // without one.
        FileSizeLimit limit(64);
        // Without a working limit the save would succeed and the test would say nothing about a
        // failed one.
        QVERIFY(limit.active());
        written = WriteCardListFile(path("kept.txt"), table);
    }

    QVERIFY(!written.ok);
    QVERIFY2(written.errorText.startsWith(QStringLiteral("Не удалось записать файл ")), qPrintable(written.errorText));
    QCOMPARE(contents(path("kept.txt")), old);
    // No partly written or temporary file may stay in the folder beside the old list.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});
}
#endif

void tst_CardListFile::defaultPath()
{
    // The folder may come with or without its closing slash; the result has exactly one either
    // way.
    QCOMPARE(DefaultCardListPath(QStringLiteral("/opt/tool/")), QStringLiteral("/opt/tool/CardList.txt"));
    QCOMPARE(DefaultCardListPath(QStringLiteral("/opt/tool")), QStringLiteral("/opt/tool/CardList.txt"));
}

QTEST_GUILESS_MAIN(tst_CardListFile)
#include "tst_cardlistfile.moc"
