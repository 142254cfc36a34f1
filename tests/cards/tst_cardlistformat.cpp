/*
 * Checks the conversion between card rows and the bytes of a list file, in memory and without
 * touching a disk. FormatCardList turns rows into bytes and a list of replaced characters;
 * ParseCardList turns bytes into rows, the encoding found and counts of blank and dropped lines.
 * Each direction is first held against expected bytes or fields, then both are joined in a round
 * trip, and random data is checked against a separate line counter. The last test covers the
 * warning about output codes that the reader would get differently. No state is shared between
 * tests, so their order does not matter.
 */
#include "files/cardlistformat.h"
#include "platform/codepage1251.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

using namespace cards;

// The three fields of a file line: surname, outputs, card number.
using Fields = QStringList;
using FieldsList = QList<QStringList>;

namespace {

// By the tool's own table, which tst_cards_codepage1251 checks byte for
// byte: a codec looked up by name needs ICU on Windows.
QByteArray windows1251(const QString &text)
{
    bool unmappable = false;
    QByteArray bytes = EncodeWindows1251(text, &unmappable);
    // A text that the code page cannot hold would make the expected bytes themselves wrong, so a
    // debug build stops here.
    Q_ASSERT(!unmappable);
    return bytes;
}

// Leaves out the ordinal, which has no place in the file and is checked by tests of its own.
FieldsList fieldsOf(const ParsedCardList &parsed)
{
    FieldsList lines;
    for (const CardRow &row : parsed.rows)
        lines.append({row[ColumnSurname], row[ColumnOutputs], row[ColumnCardNumber]});
    return lines;
}

// The file of a table of one entry.
CardListBytes oneEntry(const QString &surname, const QString &outputs, const QString &number)
{
    return FormatCardList({CardRow{OrdinalText(0), surname, outputs, number}});
}

QByteArray numberedLines(int count)
{
    QByteArray data;
    for (int i = 1; i <= count; ++i)
        data += "S" + QByteArray::number(i) + ";0001;" + QByteArray::number(1000 + i) + "\r\n";
    return data;
}

// Lines of the data counted independently of the parser: every CR LF, LF or
// CR ends a line, a last line without its end counts too, and a line of
// nothing but blanks and tabs does not count.
qsizetype countLines(QByteArray data)
{
    // CR LF has to go first. Were lone CRs replaced before it, each CR LF would turn into two line
    // ends and count an extra line.
    data.replace("\r\n", "\n");
    data.replace('\r', '\n');
    qsizetype lines = 0;
    for (const QByteArray &line : data.split('\n')) {
        // True if at least one character is neither blank nor tab. The empty piece that split()
        // gives after a final line end fails this too (0 < 0), so it is not counted.
        if (line.count(' ') + line.count('\t') < line.size())
            ++lines;
    }
    return lines;
}

} // namespace

// The first group of slots covers writing and the second reading, with the joined and random
// checks at the end.
class tst_CardListFormat : public QObject
{
    Q_OBJECT

private slots:

    void outputsOnWriting_data();
    void outputsOnWriting();
    void cyrillicLineIsWindows1251();
    void longLineWrittenWhole();
    void replacedCharacters_data();
    void replacedCharacters();
    void replacementsPerEntry();
    void noEntriesNoBytes();

    void parse_data();
    void parse();
    void parseGivesOrdinals();
    void blankLinesAreSkipped_data();
    void blankLinesAreSkipped();
    void linesBeyondTheTable_data();
    void linesBeyondTheTable();
    void roundTrip();
    void randomBytes();
    void outputsTheReaderGetsOtherwise();
};

void tst_CardListFormat::outputsOnWriting_data()
{
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("12") << "12" << QByteArray("0012");
    QTest::newRow("0120") << "0120" << QByteArray("0120");
    QTest::newRow("empty") << "" << QByteArray("0000");
    QTest::newRow("abc") << "abc" << QByteArray("0000");
    QTest::newRow("3000") << "3000" << QByteArray("0000");
    QTest::newRow("-1") << "-1" << QByteArray("0000");
    QTest::newRow("0019 not tested by digit") << "0019" << QByteArray("0019");
    // The highest value that is kept; the next row, one more, already becomes 0000.
    QTest::newRow("2222") << "2222" << QByteArray("2222");
    QTest::newRow("2223") << "2223" << QByteArray("0000");
    // The text is read as a number, so a leading blank and a plus sign do no harm.
    QTest::newRow("blanks and sign") << " +12" << QByteArray("0012");
    // Taken as hexadecimal this would be 18 and give 0018.
    QTest::newRow("hex is no decimal") << "$12" << QByteArray("0000");
}

void tst_CardListFormat::outputsOnWriting()
{
    QFETCH(QString, outputs);
    QFETCH(QByteArray, written);

    const CardListBytes file = oneEntry(QStringLiteral("Ф"), outputs, QStringLiteral("42"));
    // The lone Ф is the byte d4, which cannot stand before a semicolon in UTF-8, so the line stays
    // in Windows-1251.
    QCOMPARE(file.bytes, windows1251(QStringLiteral("Ф")) + ';' + written + ";42\r\n");
    QVERIFY(file.replacements.isEmpty());
}

void tst_CardListFormat::cyrillicLineIsWindows1251()
{
    const CardListBytes file = oneEntry(QStringLiteral("Водитель"), QStringLiteral("0120"), QStringLiteral("1234567"));
    // The surname's bytes are written out here, so this check does not lean on the table that
    // windows1251() shares with the code under test.
    QCOMPARE(file.bytes, QByteArray::fromHex("c2eee4e8f2e5ebfc") + ";0120;1234567\r\n");
}

void tst_CardListFormat::longLineWrittenWhole()
{
    const QString surname(500, QChar(u'Ж'));
    // Thirty digits are more than 64 bits can hold. The number must pass through as text, neither
    // cut nor converted.
    const QString number = QStringLiteral("123456789012345678901234567890");
    const QByteArray bytes = oneEntry(surname, QStringLiteral("1"), number).bytes;
    // This adds up to 538 bytes with one byte for each letter. In UTF-8 the surname alone would
    // take 1000, so the sum settles the encoding as well.
    QCOMPARE(bytes.size(), 500 + 1 + 4 + 1 + number.size() + 2);
    QVERIFY(bytes.endsWith(";0001;" + number.toLatin1() + "\r\n"));
}

void tst_CardListFormat::replacedCharacters_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("replaced");

    QTest::newRow("separator in surname")
        << "Иванов;Петров" << "1" << windows1251("Иванов,Петров") + ";0000;1\r\n" << "«;»";
    // The number field gets the same treatment as the surname.
    QTest::newRow("separator in number") << "A" << "12;3" << QByteArray("A;0000;12,3\r\n") << "«;»";
    // Each line break character is replaced by its own blank, so CR LF leaves two and the lone LF
    // one.
    QTest::newRow("line breaks")
        << "a\r\nb\nc" << "1" << QByteArray("a  b c;0000;1\r\n") << "возврат каретки, перевод строки";
    // Characters that Windows-1251 cannot hold make the file UTF-8, behind its mark.
    QTest::newRow("characters outside the code page")
        << QString::fromUtf8("Müller😀") << "7"
        << QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Müller😀;0000;7\r\n").toUtf8() << "";
    // The minus sign stands in the number, which shows that this field counts too when the
    // encoding is chosen. It is kept, so the semicolon alone is reported.
    QTest::newRow("minus sign, and a separator in UTF-8")
        << "A;B" << QString::fromUtf8("\u22121")
        << QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("A,B;0000;\u22121\r\n").toUtf8() << "«;»";
    // The first three bytes are the file's mark and the next three are the surname's own U+FEFF.
    QTest::newRow("U+FEFF leading a text, kept in UTF-8")
        << QString(QChar(0xFEFF)) + "A" << "1" << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "A;0000;1\r\n") << "";
    // No file can hold half a surrogate pair: it alone keeps Windows-1251.
    QTest::newRow("unpaired surrogate")
        << QString(QChar(0xD800)) + "x" << "1" << QByteArray("?x;0000;1\r\n") << "U+D800";
    // The ü calls for UTF-8, but that cannot save the half pair: it still becomes a question mark
    // and is reported.
    QTest::newRow("unpaired surrogate beside a character outside the code page")
        << QString(QChar(0xDC00)) + QString::fromUtf8("ü") << "1"
        << QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("?ü;0000;1\r\n").toUtf8() << "U+DC00";
    // Three semicolons in two fields make one mention for the entry.
    QTest::newRow("each character named once")
        << ";;" << ";" << QByteArray(",,;0000;,\r\n") << "«;»";
    QTest::newRow("code page characters kept")
        << QString::fromUtf8("Ёлка №5 €") << "1" << windows1251(QString::fromUtf8("Ёлка №5 €")) + ";0000;1\r\n" << "";
}

void tst_CardListFormat::replacedCharacters()
{
    QFETCH(QString, surname);
    QFETCH(QString, number);
    QFETCH(QByteArray, written);
    QFETCH(QString, replaced);

    // The outputs are left empty, which is why each expected line has 0000 in the middle.
    const CardListBytes file = oneEntry(surname, QString(), number);
    QCOMPARE(file.bytes, written);
    // value(0) gives an empty replacement when the list is empty, so rows that expect none need no
    // branch and no index runs past the end.
    QCOMPARE(file.replacements.value(0).characters, replaced);
    // One entry gives at most one replacement, however many characters or fields it concerns.
    QCOMPARE(file.replacements.size(), replaced.isEmpty() ? 0 : 1);
}

void tst_CardListFormat::replacementsPerEntry()
{
    const QList<CardRow> entries{
        {"  1", "Good", "1", "10"},
        {"  2", "Bad;name", "2", "20"},
        {"  3", "Fine", "0", "30"},
        {"  4", "Two\nlines", "0", "4;0"},
    };
    const CardListBytes file = FormatCardList(entries);

    QCOMPARE(file.bytes, QByteArray("Good;0001;10\r\nBad,name;0002;20\r\nFine;0000;30\r\nTwo lines;0000;4,0\r\n"));
    QCOMPARE(file.replacements.size(), 2);
    // The ordinal is the entry's place counted from 1, not an index into the replacements. Entries
    // 1 and 3 are clean and leave no record.
    QCOMPARE(file.replacements[0].ordinal, 2);
    QCOMPARE(file.replacements[1].ordinal, 4);
    QCOMPARE(CardListReplacementText(file.replacements[0]),
             QStringLiteral("Строка 2: заменены символы, которые нельзя сохранить в файле: «;»"));
    // The line break comes from the surname and the semicolon from the number; one message names
    // them together.
    QCOMPARE(CardListReplacementText(file.replacements[1]),
             QStringLiteral("Строка 4: заменены символы, которые нельзя сохранить в файле: перевод строки, «;»"));
}

void tst_CardListFormat::noEntriesNoBytes()
{
    const CardListBytes file = FormatCardList({});
    // Neither a byte-order mark nor a line end may appear, so an empty table gives a file of size
    // 0.
    QCOMPARE(file.bytes, QByteArray());
    QVERIFY(file.replacements.isEmpty());
}

void tst_CardListFormat::parse_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<FieldsList>("lines");
    QTest::addColumn<QString>("encoding");

    // With no bytes, or with ASCII alone, nothing points to UTF-8, and Windows-1251 is reported.
    QTest::newRow("empty file") << QByteArray() << FieldsList{} << "Windows-1251";
    QTest::newRow("one line") << QByteArray("a;0012;42\r\n") << FieldsList{{"a", "0012", "42"}} << "Windows-1251";
    // Parsing does not trim, pad or check the fields; 12 becomes 0012 when the list is written.
    QTest::newRow("texts kept exactly")
        << QByteArray(" a ;12; 0042 \r\n") << FieldsList{{" a ", "12", " 0042 "}} << "Windows-1251";
    QTest::newRow("LF line ends")
        << QByteArray("a;1;2\nb;3;4\n") << FieldsList{{"a", "1", "2"}, {"b", "3", "4"}} << "Windows-1251";
    QTest::newRow("last line without its end")
        << QByteArray("a;1;2\r\nb;3;4") << FieldsList{{"a", "1", "2"}, {"b", "3", "4"}} << "Windows-1251";
    QTest::newRow("CR line ends")
        << QByteArray("a;1;2\rb;3;4\r") << FieldsList{{"a", "1", "2"}, {"b", "3", "4"}} << "Windows-1251";
    // A short line is still an entry, not an error.
    QTest::newRow("missing fields empty")
        << QByteArray("only\r\nx;y\r\n") << FieldsList{{"only", "", ""}, {"x", "y", ""}} << "Windows-1251";
    // The line is split at its first two separators and what is left goes to the number. A
    // semicolon in a surname thus shifts the fields, which is why writing replaces it with a
    // comma.
    QTest::newRow("separator in surname")
        << windows1251("Ив;ан;0012;42\r\n") << FieldsList{{"Ив", "ан", "0012;42"}} << "Windows-1251";
    QTest::newRow("windows-1251")
        << QByteArray::fromHex("c2eee4e8f2e5ebfc") + ";0120;1234567\r\n"
        << FieldsList{{"Водитель", "0120", "1234567"}} << "Windows-1251";
    QTest::newRow("utf-8")
        << QString::fromUtf8("Водитель;0120;1234567\r\nЁж;1;2\r\n").toUtf8()
        << FieldsList{{"Водитель", "0120", "1234567"}, {"Ёж", "1", "2"}} << "UTF-8";
    QTest::newRow("utf-8 with byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Ёж;1;2\r\n").toUtf8()
        << FieldsList{{"Ёж", "1", "2"}} << "UTF-8";
    // The mark settles the encoding even where the rest would read the same in both, and it must
    // not end up in the first surname.
    QTest::newRow("byte-order mark on ASCII")
        << QByteArray("\xEF\xBB\xBF" "a;1;2") << FieldsList{{"a", "1", "2"}} << "UTF-8";
    // In UTF-8 the byte d0 opens a pair, but ee cannot be its second byte. The data is then read
    // as Windows-1251, where the two are Р and о.
    QTest::newRow("invalid utf-8 read as windows-1251")
        << QByteArray("\xD0\xEE;1;2\r\n") << FieldsList{{"Ро", "1", "2"}} << "Windows-1251";
    // UTF-8 without the mark, one character besides Cyrillic among the text.
    QTest::newRow("utf-8, a no-break space")
        << QString::fromUtf8("Иванов\u00A0И.;0001;1\r\n").toUtf8()
        << FieldsList{{QString::fromUtf8("Иванов\u00A0И."), "0001", "1"}} << "UTF-8";
    QTest::newRow("utf-8, a degree sign")
        << QString::fromUtf8("Камера -18°;0002;2\r\n").toUtf8()
        << FieldsList{{QString::fromUtf8("Камера -18°"), "0002", "2"}} << "UTF-8";
    QTest::newRow("utf-8, a multiplication sign")
        << QString::fromUtf8("Петров ×2;0003;3\r\n").toUtf8()
        << FieldsList{{QString::fromUtf8("Петров ×2"), "0003", "3"}} << "UTF-8";
    QTest::newRow("utf-8, a Latin-1 letter")
        << QString::fromUtf8("Müller;0001;4\r\nЁжов;0001;5\r\n").toUtf8()
        << FieldsList{{QString::fromUtf8("Müller"), "0001", "4"}, {"Ёжов", "0001", "5"}} << "UTF-8";
    QTest::newRow("utf-8, a Latin Extended-A letter")
        << QString::fromUtf8("Dvořák;0001;6\r\n").toUtf8()
        << FieldsList{{QString::fromUtf8("Dvořák"), "0001", "6"}} << "UTF-8";
    QTest::newRow("utf-8, general punctuation")
        << QString::fromUtf8("Смена ‰ • ′;0001;7\r\n").toUtf8()
        << FieldsList{{QString::fromUtf8("Смена ‰ • ′"), "0001", "7"}} << "UTF-8";
    QTest::newRow("windows-1251 with punctuation and a no-break space")
        << windows1251(QString::fromUtf8("Иванов\u00A0Пётр;0120;1001\r\nООО «Ёлка» №2 – 5°;2000;1002\r\n"))
        << FieldsList{{QString::fromUtf8("Иванов\u00A0Пётр"), "0120", "1001"},
                      {QString::fromUtf8("ООО «Ёлка» №2 – 5°"), "2000", "1002"}}
        << "Windows-1251";
    // Notepad's "Unicode" and "Unicode big endian".
    const QString unicode = QString::fromUtf8("Водитель;0120;1234567\r\nMüller\u00A0K.;2000;0042\r\n");
    // The same lines serve both byte orders. The ü shows that the text does not pass through
    // Windows-1251 on its way.
    const FieldsList unicodeLines{{"Водитель", "0120", "1234567"},
                                  {QString::fromUtf8("Müller\u00A0K."), "2000", "0042"}};
    // The mark is put in front by hand because QStringEncoder writes none by default.
    QTest::newRow("utf-16 little-endian with its mark")
        << QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(unicode) << unicodeLines << "UTF-16";
    QTest::newRow("utf-16 big-endian with its mark")
        << QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE).encode(unicode) << unicodeLines << "UTF-16";
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. It is split into pieces so that A and the digits are not taken into the escapes before
    // them. The half pair D800 is read as U+FFFD.
    QTest::newRow("utf-16, an unpaired surrogate")
        << QByteArray("\xFF\xFE" "A\0\x00\xD8;\0" "1\0;\0" "2\0", 14)
        << FieldsList{{QStringLiteral("A\uFFFD"), "1", "2"}} << "UTF-16";
    // "В…" in Windows-1251 is c2 85, valid UTF-8 for a C1 control character.
    QTest::newRow("windows-1251 that is valid utf-8 of a control character")
        << windows1251(QString::fromUtf8("В…;0001;8\r\n")) << FieldsList{{QString::fromUtf8("В…"), "0001", "8"}}
        << "Windows-1251";
}

void tst_CardListFormat::parse()
{
    QFETCH(QByteArray, data);
    QFETCH(FieldsList, lines);
    QFETCH(QString, encoding);

    const ParsedCardList parsed = ParseCardList(data);
    QCOMPARE(fieldsOf(parsed), lines);
    QCOMPARE(TextEncodingName(parsed.encoding), encoding);
    // The samples are far below the table's size, so a dropped line here would mean lines are
    // counted wrongly.
    QCOMPARE(parsed.droppedLines, 0);
}

void tst_CardListFormat::parseGivesOrdinals()
{
    const ParsedCardList parsed = ParseCardList(numberedLines(120));
    QCOMPARE(parsed.rows.size(), 120);
    // Ordinals are padded with blanks to three characters.
    QCOMPARE(parsed.rows[0][ColumnOrdinal], QStringLiteral("  1"));
    QCOMPARE(parsed.rows[99][ColumnOrdinal], QStringLiteral("100"));
    QCOMPARE(parsed.rows[119], (CardRow{"120", "S120", "0001", "1120"}));
}

void tst_CardListFormat::blankLinesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<FieldsList>("lines");
    QTest::addColumn<int>("skipped");

    // The first CR LF ends the entry and the second ends an empty line. Nothing after the last
    // line end counts as a further line.
    QTest::newRow("trailing empty line")
        << QByteArray("a;1;2\r\n\r\n") << FieldsList{{"a", "1", "2"}} << 1;
    QTest::newRow("blanks and tabs between entries")
        << QByteArray("a;1;2\r\n \t \r\n\nb;3;4") << FieldsList{{"a", "1", "2"}, {"b", "3", "4"}} << 2;
    // Three line ends of two kinds close an empty line, a line of two blanks and another empty
    // one.
    QTest::newRow("only blank lines") << QByteArray("\r\n  \r\n\r") << FieldsList{} << 3;
    // A separator is enough to make an entry, even if the three fields are empty.
    QTest::newRow("empty fields are an entry") << QByteArray(";;\r\n") << FieldsList{{"", "", ""}} << 0;
    QTest::newRow("a blank surname is an entry") << QByteArray(" ;0001;5\r\n") << FieldsList{{" ", "0001", "5"}} << 0;
}

void tst_CardListFormat::blankLinesAreSkipped()
{
    QFETCH(QByteArray, data);
    QFETCH(FieldsList, lines);
    QFETCH(int, skipped);

    const ParsedCardList parsed = ParseCardList(data);
    QCOMPARE(fieldsOf(parsed), lines);
    QCOMPARE(parsed.skippedBlankLines, skipped);
    // Ordinals count entries, not lines of the file, so a skipped line leaves no gap.
    for (qsizetype i = 0; i < parsed.rows.size(); ++i)
        QCOMPARE(parsed.rows[i][ColumnOrdinal], OrdinalText(int(i)));

    // Blank lines take no row of the table: 251 entries among them all fit.
    QByteArray spaced;
    // Gives 502 lines, half of them blank. Were the limit applied to lines instead of entries, the
    // second half of the entries would be lost.
    for (int i = 1; i <= MaxTableRows; ++i)
        spaced += "S" + QByteArray::number(i) + ";0001;" + QByteArray::number(i) + "\r\n  \r\n";
    const ParsedCardList full = ParseCardList(spaced);
    QCOMPARE(full.rows.size(), MaxTableRows);
    QCOMPARE(full.droppedLines, 0);
    QCOMPARE(full.skippedBlankLines, MaxTableRows);
}

void tst_CardListFormat::linesBeyondTheTable_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("dropped");

    QTest::newRow("250 lines") << 250 << 0;
    QTest::newRow("251 lines") << 251 << 0;
    QTest::newRow("260 lines") << 260 << 9;
}

void tst_CardListFormat::linesBeyondTheTable()
{
    QFETCH(int, lineCount);
    QFETCH(int, dropped);

    const ParsedCardList parsed = ParseCardList(numberedLines(lineCount));
    QCOMPARE(parsed.rows.size(), qMin(lineCount, MaxTableRows));
    QCOMPARE(parsed.droppedLines, dropped);
    // The lines kept are the first ones: of 260 the last row is S251, and the 9 behind it are
    // dropped.
    QCOMPARE(parsed.rows.last()[ColumnSurname], QStringLiteral("S%1").arg(parsed.rows.size()));
    if (dropped > 0)
        QCOMPARE(CardListDroppedLinesText(dropped), QStringLiteral("Строки файла после 251-й не прочитаны, их число: 9"));
}

void tst_CardListFormat::roundTrip()
{
    // Mixes ordinals that do not count, outputs that need padding or replacing, an empty surname
    // and an empty number.
    const QList<CardRow> entries{
        {"x", "Водитель", "0120", "1234567"},
        {"", "", "12", "18446744073709551615"},
        {"  7", " blanks ", "abc", "0042"},
        {"", "Ёжиков-Щукин", "2222", ""},
    };
    const ParsedCardList parsed = ParseCardList(FormatCardList(entries).bytes);

    // Differs from the input in ordinals and outputs alone: 12 has become 0012 and abc 0000, while
    // blanks, leading zeros and empty fields are unchanged.
    const QList<CardRow> expected{
        {"  1", "Водитель", "0120", "1234567"},
        {"  2", "", "0012", "18446744073709551615"},
        {"  3", " blanks ", "0000", "0042"},
        {"  4", "Ёжиков-Щукин", "2222", ""},
    };
    QCOMPARE(parsed.rows, expected);
    QCOMPARE(parsed.encoding, TextEncoding::Windows1251);
}

void tst_CardListFormat::randomBytes()
{
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 200; ++round) {
        // From 1 to 4095 bytes, as the upper bound is exclusive. They need no initial value
        // because the loop below sets each one.
        QByteArray data(int(random.bounded(1, 4096)), Qt::Uninitialized);
        for (char &byte : data) {
            // Plenty of separators and line ends, so lines of every shape occur.
            const quint32 pick = random.bounded(16);
            // Three picks of sixteen force a separator or a line end; the rest may be any byte,
            // those three included.
            byte = pick == 0 ? ';' : pick == 1 ? '\r' : pick == 2 ? '\n' : char(random.bounded(256));
        }
        const ParsedCardList parsed = ParseCardList(data);
        const qsizetype lines = countLines(data);
        QCOMPARE(parsed.rows.size(), qMin(lines, qsizetype(MaxTableRows)));
        // A line that is not blank is either kept or counted as dropped, so none may vanish
        // silently.
        QCOMPARE(parsed.droppedLines, lines - parsed.rows.size());
        for (qsizetype i = 0; i < parsed.rows.size(); ++i)
            QCOMPARE(parsed.rows[i][ColumnOrdinal], OrdinalText(int(i)));
    }
}

void tst_CardListFormat::outputsTheReaderGetsOtherwise()
{
    // Texts that give the reader the same code are mixed in and must not be reported: the empty
    // text stands for 0000, 12 for 0012, and the blank before 0001 does not matter.
    const QStringList texts{"0120", "9999", "abc", "-1", "21010", "2108", "", "12", " 0001", "2222"};
    QList<CardRow> rows;
    for (int i = 0; i < texts.size(); ++i)
        rows.append(CardRow{OrdinalText(i), QString(), texts[i], QString::number(100 + i)});

    const QList<CardListOutputsChange> changes = CardListOutputsChanges(rows);

    // The number is the entry's place from 1. 9999 and 21010 are too large and become 0000 whole,
    // while 2108 is within range and loses just its last digit, as 8 is no output state.
    QCOMPARE(changes, (QList<CardListOutputsChange>{{2, "9999", "0000"},
                                                     {3, "abc", "0000"},
                                                     {4, "-1", "0000"},
                                                     {5, "21010", "0000"},
                                                     {6, "2108", "2100"}}));
    QCOMPARE(CardListOutputsChangesText(changes),
             QStringLiteral("Коды выходов, которых нет у считывателя, будут записаны иначе (строка 2: «9999» как 0000; "
                            "строка 3: «abc» как 0000; строка 4: «-1» как 0000; строка 5: «21010» как 0000; "
                            "строка 6: «2108» как 2100)"));
    // No changes give an empty text, so a caller can tell from it that there is nothing to warn
    // about.
    QVERIFY(CardListOutputsChangesText({}).isEmpty());
    // The 251st line of a full file stands in the entry row: not an entry.
    QList<CardRow> full(MaxTableRows, CardRow{QString(), QString(), "0001", "5"});
    // The one bad code stands in row 251 while the 250 entries before it are fine, so a list that
    // is not empty would mean the entry row had been looked at.
    full.last()[ColumnOutputs] = QStringLiteral("9999");
    QVERIFY(CardListOutputsChanges(full).isEmpty());
}

// No application object is created; these tests need neither an event loop nor a window.
QTEST_APPLESS_MAIN(tst_CardListFormat)
#include "tst_cardlistformat.moc"
