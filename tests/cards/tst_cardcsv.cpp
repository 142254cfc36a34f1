#include "files/cardcsv.h"
#include "platform/codepage1251.h"
#include "files/cardcsvfile.h"
#include "cards/cardtablecheck.h"
#include "filebytes.h"
#include "recordinglog.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace cards;

using Rows = QList<CardRow>;
using Notes = QList<CardCsvNote>;
// Lets addColumn and QFETCH carry these lists as column values. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(Notes)

namespace {

// The UTF-8 byte order mark: the export starts with it, while an import has to work with or
// without it.
const QByteArray Bom("\xEF\xBB\xBF");

// An entry as the table holds it after a load: its ordinal and three texts.
CardRow Entry(int index, const QString &surname, const QString &outputs, const QString &number)
{
    return CardRow{OrdinalText(index), surname, outputs, number};
}

// By the tool's own table (tst_cards_codepage1251 checks it byte for byte):
// a codec looked up by name needs ICU on Windows.
QByteArray InWindows1251(const QString &text)
{
    return EncodeWindows1251(text);
}

QByteArray InUtf16LittleEndian(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    // The encoder writes no byte order mark unless told to, so FF FE is put in front by hand.
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}

// Table entries whose surnames a plain "split at ;" format would break.
Rows AwkwardEntries()
{
    return {
        Entry(0, QStringLiteral("Иванов; Пётр"), QStringLiteral("2101"), QStringLiteral("1234567890123")),
        Entry(1, QStringLiteral("ООО \"Ромашка\""), QStringLiteral("0000"), QStringLiteral("42")),
        Entry(2, QStringLiteral("Сидорова\r\nАнна"), QStringLiteral("0120"), QStringLiteral("0042")),
        Entry(3, QStringLiteral("Петров\nвторая смена"), QStringLiteral("2222"), QStringLiteral("18446744073709551615")),
        Entry(4, QStringLiteral("=СУММ(A1:A2)"), QStringLiteral("0001"), QStringLiteral("77")),
        Entry(5, QStringLiteral("'=уже с апострофом"), QStringLiteral("0010"), QStringLiteral("-1")),
        Entry(6, QString(), QStringLiteral("1000"), QStringLiteral("5")),
        Entry(7, QStringLiteral("Ёлкина, \"Ель\"; \t табуляция"), QStringLiteral("0002"), QStringLiteral("$FF")),
        // A quote that opens the field, with no ";" beside it to force quoting.
        Entry(8, QStringLiteral("\"Рога\" и копыта"), QStringLiteral("0200"), QStringLiteral("9")),
        Entry(9, QStringLiteral("\"без пары"), QStringLiteral("0020"), QStringLiteral("10")),
    };
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data just
// before its partner. No test leaves state for another, so they can be reordered or run alone.
class tst_CardCsv : public QObject
{
    Q_OBJECT

private slots:
    void exportBytes();
    void roundTripThroughFile();
    void importDialects_data();
    void importDialects();
    void brokenUtf16ReadsAsItWritesBack_data();
    void brokenUtf16ReadsAsItWritesBack();
    void refusedAndChangedRecords();
    void refusedRecordsNeedConsent();
    void spreadsheetDamage_data();
    void spreadsheetDamage();
    void repeatedNumbersNamed();
    void surnamesThatReadAsNumbersGuarded();
    void limitOfTheTable();
    void fileRefused_data();
    void fileRefused();
    void failedImportKeepsTable();
    void exportFailureReported();
};

void tst_CardCsv::exportBytes()
{
    const Rows entries{
        Entry(0, QStringLiteral("Водитель"), QStringLiteral("120"), QStringLiteral("1234567")),
        Entry(1, QStringLiteral("a;b \"c\""), QStringLiteral("abc"), QStringLiteral("5")),
        Entry(2, QStringLiteral("@cmd"), QStringLiteral("0019"), QStringLiteral("-1")),
        Entry(3, QStringLiteral("\"Рога\" и копыта"), QStringLiteral("0001"), QStringLiteral("6")),
    };
    const QByteArray expected = Bom
        + QStringLiteral("Фамилия;Выходы;Номер карты\r\n"
                         "Водитель;0120;1234567\r\n"
                         "\"a;b \"\"c\"\"\";0000;5\r\n"
                         "'@cmd;0019;-1\r\n"
                         "\"\"\"Рога\"\" и копыта\";0001;6\r\n")
              .toUtf8();
    QCOMPARE(FormatCardCsv(entries), expected);
}

void tst_CardCsv::roundTripThroughFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cards.csv"));
    CardTableModel table;
    table.LoadRows(AwkwardEntries());
    RecordingLog log;

    LogCardCsvExport(ExportCardCsv(path, table), log);
    QCOMPARE(log.entries(), QList<RecordingLog::Line>{{QStringLiteral("Экспорт CSV: записано карт - 10")}});

    CardTableModel loaded;
    log.clear();
    LogCardCsvImport(ImportCardCsv(path, loaded), log);

    QCOMPARE(EntryRows(loaded), AwkwardEntries());
    QCOMPARE(loaded.cell(loaded.entryRow(), ColumnCardNumber), QString());
    // A CSV file may have passed through a spreadsheet: a 20-digit number is
    // worth a look, and repeated cards are named, even in the tool's own file.
    QCOMPARE(log.entries(),
             (QList<RecordingLog::Line>{
                 {QStringLiteral("Номер карты 42 повторяется в строках файла 3, 4"), LogColour::Red},
                 {QStringLiteral("Строка 6 файла: в номере карты 18446744073709551615 больше 15 цифр, а электронная "
                                 "таблица хранит в числе только 15 цифр; если файл открывали в электронной таблице, "
                                 "проверьте номер или используйте экспорт в Excel"),
                  LogColour::Red},
                 {QStringLiteral("Номер карты 18446744073709551615 повторяется в строках файла 6, 9"), LogColour::Red},
                 {QStringLiteral("Импорт CSV: загружено карт - 10, отклонено строк - 0 (разделитель «;», UTF-8)")}}));
}

void tst_CardCsv::importDialects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("encoding");

    const Rows two{Entry(0, QStringLiteral("Иванов"), QStringLiteral("0120"), QStringLiteral("1001")),
                   Entry(1, QStringLiteral("Петрова"), QStringLiteral("2000"), QStringLiteral("1002"))};

    QTest::newRow("our own: ; UTF-8 with the mark")
        << Bom + QStringLiteral("Фамилия;Выходы;Номер карты\r\nИванов;0120;1001\r\nПетрова;2000;1002\r\n").toUtf8()
        << two << ";" << "UTF-8";
    QTest::newRow("comma, UTF-8 without the mark, LF, leading zeros dropped by a spreadsheet")
        << QStringLiteral("Фамилия,Выходы,Номер карты\nИванов,120,1001\nПетрова,2000,1002\n").toUtf8() << two
        << "," << "UTF-8";
    // These bytes can also be read as Windows-1251, where the two bytes of ü would show as Гј, so
    // without a mark valid UTF-8 has to win. The no-break space must stay as it is.
    QTest::newRow("; UTF-8 without the mark, a no-break space and a Latin letter")
        << QString::fromUtf8("Фамилия;Выходы;Номер карты\r\nMüller\u00A0K.;0120;1001\r\n").toUtf8()
        << Rows{Entry(0, QString::fromUtf8("Müller\u00A0K."), QStringLiteral("0120"), QStringLiteral("1001"))}
        << ";" << "UTF-8";
    QTest::newRow("tab, UTF-16 with the mark (a spreadsheet's Unicode text)")
        << InUtf16LittleEndian(QStringLiteral("Фамилия\tВыходы\tНомер карты\r\nИванов\t0120\t1001\r\nПетрова\t2000\t1002\r\n"))
        << two << "табуляция" << "UTF-16";
    // Without a mark the encoding has to follow from the bytes: Ф is D4 and а is E0 here, and E0
    // cannot follow D4 in UTF-8. The last record has to be read although no line end closes it.
    QTest::newRow("; Windows-1251 without the mark, no line end at the end")
        << InWindows1251(QStringLiteral("Фамилия;Выходы;Номер карты\r\nИванов;0120;1001\r\nПетрова;2000;1002"))
        << two << ";" << "Windows-1251";
    QTest::newRow("tab Windows-1251, CR alone")
        << InWindows1251(QStringLiteral("Фамилия\tВыходы\tНомер карты\rИванов\t0120\t1001\rПетрова\t2000\t1002\r"))
        << two << "табуляция" << "Windows-1251";
    // Columns are found by name, with case and outer blanks ignored, and not by position; Отдел
    // and Табельный are passed over.
    QTest::newRow("columns in another order, unknown columns, names in other case and padded")
        << QStringLiteral("Отдел;  номер КАРТЫ ;Табельный;ВЫХОДЫ;фамилия\r\n"
                          "Склад;1001;17;0120;Иванов\r\n"
                          "Офис;1002;18;2000;Петрова\r\n")
               .toUtf8()
        << two << ";" << "UTF-8";
    // Filling in 0000 for a missing column is no change to report: importDialects() expects the
    // list of changed records to be empty.
    QTest::newRow("missing outputs column means 0000")
        << QStringLiteral("Номер карты;Фамилия\r\n1001;Иванов\r\n1002;Петрова\r\n").toUtf8()
        << Rows{Entry(0, QStringLiteral("Иванов"), QStringLiteral("0000"), QStringLiteral("1001")),
                Entry(1, QStringLiteral("Петрова"), QStringLiteral("0000"), QStringLiteral("1002"))}
        << ";" << "UTF-8";
    QTest::newRow("number column alone, the grid's captions as names")
        << QStringLiteral("Номера карт\r\n1001\r\n1002\r\n").toUtf8()
        << Rows{Entry(0, QString(), QStringLiteral("0000"), QStringLiteral("1001")),
                Entry(1, QString(), QStringLiteral("0000"), QStringLiteral("1002"))}
        << ";" << "UTF-8";
    // The blank line and the row of bare commas give neither a card nor a refusal. The blanks
    // round 1002 are cut off, while the line break inside the quoted surname stays.
    QTest::newRow("comma dialect: quoted fields, a comma and a line break inside, blank lines and ,, rows skipped")
        << QStringLiteral("\"Фамилия\",\"Выходы\",\"Номер карты\"\r\n"
                          "\"Иванов, Иван\",\"0120\",\"1001\"\r\n"
                          "\r\n"
                          ",,\r\n"
                          "\"Петрова\r\nмл.\",2000, 1002 \r\n")
               .toUtf8()
        << Rows{Entry(0, QStringLiteral("Иванов, Иван"), QStringLiteral("0120"), QStringLiteral("1001")),
                Entry(1, QStringLiteral("Петрова\r\nмл."), QStringLiteral("2000"), QStringLiteral("1002"))}
        << "," << "UTF-8";
    // The one semicolon is part of a surname; splitting at it would leave no column named Номер
    // карты in the first line.
    QTest::newRow("semicolons in a comma file's surnames do not make it a ; file")
        << QStringLiteral("Фамилия,Номер карты\r\nА;Б,1001\r\n").toUtf8()
        << Rows{Entry(0, QStringLiteral("А;Б"), QStringLiteral("0000"), QStringLiteral("1001"))} << ","
        << "UTF-8";
}

void tst_CardCsv::importDialects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, rows);
    QFETCH(QString, separator);
    QFETCH(QString, encoding);

    const ParsedCardCsv parsed = ParseCardCsv(bytes);

    QVERIFY2(parsed.ok, qPrintable(parsed.errorText));
    QCOMPARE(parsed.rows, rows);
    QCOMPARE(parsed.refused, Notes());
    QCOMPARE(parsed.changed, Notes());
    QCOMPARE(CsvSeparatorName(parsed.separator).remove(u'«').remove(u'»'), separator);
    QCOMPARE(TextEncodingName(parsed.encoding), encoding);
}

void tst_CardCsv::brokenUtf16ReadsAsItWritesBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("surname");

    // UTF-16 code units written by hand, so that a surrogate can stand alone.
    const auto utf16 = [](const QByteArray &bom, const QList<char16_t> &units, bool bigEndian) {
        QByteArray bytes = bom;
        for (char16_t unit : units) {
            // Each unit is cut into two bytes and written in the order asked for: И, 0x0418,
            // becomes 18 04 in little-endian and 04 18 in big-endian.
            const char high = char(unit >> 8), low = char(unit & 0xFF);
            bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
        }
        return bytes;
    };
    QList<char16_t> header;
    for (QChar c : QStringLiteral("Фамилия;Номер карты\r\n"))
        header << c.unicode();
    // 0xD9FF needs a low surrogate after it but is followed by в, so it alone becomes U+FFFD and в
    // is kept.
    QTest::newRow("high surrogate alone, little-endian")
        << utf16("\xFF\xFE", header + QList<char16_t>{u'И', 0xD9FF, u'в', u';', u'7', u'\r', u'\n'}, false)
        << QStringLiteral("И\uFFFDв");
    QTest::newRow("low surrogate alone, big-endian")
        << utf16("\xFE\xFF", header + QList<char16_t>{0xDC00, u'x', u';', u'7', u'\r', u'\n'}, true)
        << QStringLiteral("\uFFFDx");
}

void tst_CardCsv::brokenUtf16ReadsAsItWritesBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, surname);

    // A text the table can hold is one the export can write: what cannot be
    // Unicode is replaced when the file is read, not when the table is written.
    const ParsedCardCsv read = ParseCardCsv(bytes);
    QVERIFY(read.ok);
    QCOMPARE(read.rows, Rows{Entry(0, surname, QStringLiteral("0000"), QStringLiteral("7"))});
    const ParsedCardCsv back = ParseCardCsv(FormatCardCsv(read.rows));
    QVERIFY(back.ok);
    QCOMPARE(back.rows, read.rows);
}

void tst_CardCsv::refusedAndChangedRecords()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hr.csv"));
    WriteAll(path, QStringLiteral("Фамилия;Выходы;Номер карты\r\n"     // 1
                                  "Первый;0001;101\r\n"                   // 2
                                  "Без номера;0001;\r\n"                  // 3
                                  "\"Две\r\nстроки\";0002;abc\r\n"        // 4-5
                                  "Ноль;0001;0\r\n"                       // 6
                                  "Экспонента;0001;1,23E+12\r\n"          // 7
                                  "Выходы 3;3000;107\r\n"                 // 8
                                  "Выходы текстом;да;108\r\n"             // 9
                                  "Последний;12;109\r\n"                  // 10
                                  "\"Без кавычки;0001;110\r\n")            // 11
                       .toUtf8());
    CardTableModel table;
    RecordingLog log;

    int asked = 0;
    LogCardCsvImport(ImportCardCsv(path, table,
                                   [&asked](const ParsedCardCsv &parsed) {
                                       ++asked;
                                       return RefusedRecordCount(parsed) == 5;
                                   }),
                     log);

    QCOMPARE(asked, 1);
    QCOMPARE(EntryRows(table),
             (Rows{Entry(0, QStringLiteral("Первый"), QStringLiteral("0001"), QStringLiteral("101")),
                   Entry(1, QStringLiteral("Выходы 3"), QStringLiteral("0000"), QStringLiteral("107")),
                   Entry(2, QStringLiteral("Выходы текстом"), QStringLiteral("0000"), QStringLiteral("108")),
                   Entry(3, QStringLiteral("Последний"), QStringLiteral("0012"), QStringLiteral("109"))}));
    const QStringList expected{
        "Строка 3 файла не загружена: нет номера карты",
        "Строка 4 файла не загружена: номер карты «abc» не читается как число",
        "Строка 6 файла не загружена: номер карты 0",
        "Строка 7 файла не загружена: номер карты «1,23E+12» записан как число в экспоненциальной форме: "
        "электронная таблица хранит в числе только 15 цифр, цифры номера потеряны; используйте экспорт в Excel",
        "Строка 8 файла: код выходов «3000» заменён на 0000",
        "Строка 9 файла: код выходов «да» заменён на 0000",
        "Строка 11 файла не загружена: кавычки не закрыты",
        "Импорт CSV: загружено карт - 4, отклонено строк - 5 (разделитель «;», UTF-8)",
    };
    QCOMPARE(log.lines, expected);
    QCOMPARE(log.redLines(), expected.mid(0, expected.size() - 1));
}

void tst_CardCsv::refusedRecordsNeedConsent()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("part.csv"));
    WriteAll(path, QStringLiteral("Номер карты\r\n5\r\nabc\r\n").toUtf8());
    CardTableModel table;
    table.LoadRows({Entry(0, QStringLiteral("Был"), QStringLiteral("0001"), QStringLiteral("7"))});
    const Rows before = EntryRows(table);
    RecordingLog log;

    // No one to ask, or a "Нет": the table stays.
    LogCardCsvImport(ImportCardCsv(path, table), log);
    LogCardCsvImport(ImportCardCsv(path, table, [](const ParsedCardCsv &) { return false; }), log);

    QCOMPARE(EntryRows(table), before);
    QCOMPARE(log.lines.last(), QStringLiteral("Импорт CSV отменён: таблица не изменена"));
    // One red line from each of the two calls: the reason is logged even when the import is
    // cancelled, and the cancel line itself is not red.
    QCOMPARE(log.redLines(), QStringList(2, QStringLiteral("Строка 3 файла не загружена: номер карты «abc» не читается как число")));

    const ParsedCardCsv parsed = ParseCardCsv(ReadAll(path));
    QCOMPARE(PartialImportQuestionText(parsed),
             QStringLiteral("Строк файла не загружено: 1 (причины - в журнале).\nЗаменить таблицу остальными картами (1)?"));
}

void tst_CardCsv::spreadsheetDamage_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("taken");     // empty when refused
    QTest::addColumn<QString>("noteHas");   // empty when no note

    QTest::newRow("15 digits are safe") << "123456789012345" << "123456789012345" << QString();
    // A long number is loaded as written, with a warning. In the exponent form digits of the
    // number are missing, so that record is refused.
    QTest::newRow("16 digits may be rounded") << "9007199254740990" << "9007199254740990"
                                               << "больше 15 цифр";
    QTest::newRow("20 digits between blanks")
        << " 12345678901234567890 " << "12345678901234567890" << "используйте экспорт в Excel";
    QTest::newRow("exponent form, point") << "1.23456789012346E+19" << QString() << "экспоненциальной форме";
    QTest::newRow("exponent form, comma, lower case") << "1,23457e+019" << QString() << "экспоненциальной форме";
    // The E is a hexadecimal digit here, so a search for E alone would refuse a number that can be
    // read.
    QTest::newRow("hex digits are no exponent") << "0x1E5" << "0x1E5" << QString();
}

void tst_CardCsv::spreadsheetDamage()
{
    QFETCH(QString, number);
    QFETCH(QString, taken);
    QFETCH(QString, noteHas);

    const ParsedCardCsv parsed = ParseCardCsv((QStringLiteral("Фамилия;Номер карты\r\nИванов;") + number).toUtf8());

    // A damaged number gives one note whichever way it goes, so both lists are searched together;
    // the branches on taken then tell a refusal from a warning.
    const QList<CardCsvNote> notes = parsed.refused + parsed.warned;
    if (noteHas.isEmpty()) {
        QVERIFY(notes.isEmpty());
    } else {
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes[0].line, 2);
        QVERIFY2(notes[0].text.contains(noteHas), qPrintable(notes[0].text));
        QVERIFY2(notes[0].text.contains(QStringLiteral("15 цифр")), qPrintable(notes[0].text));
    }
    if (taken.isEmpty()) {
        QVERIFY(!parsed.ok);
        QCOMPARE(parsed.refused.size(), 1);
    } else {
        QVERIFY(parsed.ok);
        QCOMPARE(parsed.rows.value(0).at(ColumnCardNumber), taken);
    }
}

void tst_CardCsv::repeatedNumbersNamed()
{
    // "05" and "5" are one card to the reader.
    const ParsedCardCsv parsed = ParseCardCsv(QByteArray("Номер карты\r\n5\r\n6\r\n05\r\n6\r\n5\r\n"));

    QVERIFY(parsed.ok);
    // Repeats are only warned about: all five records stay, and each note carries the line where
    // the number first occurs, 2 for card 5 and 3 for card 6.
    QCOMPARE(parsed.rows.size(), 5);
    QCOMPARE(parsed.warned,
             (Notes{{2, QStringLiteral("Номер карты 5 повторяется в строках файла 2, 4, 6")},
                    {3, QStringLiteral("Номер карты 6 повторяется в строках файла 3, 5")}}));
}

void tst_CardCsv::surnamesThatReadAsNumbersGuarded()
{
    const Rows entries{Entry(0, QStringLiteral("+79161234567"), QStringLiteral("0001"), QStringLiteral("-1")),
                       Entry(1, QStringLiteral("-5"), QStringLiteral("0001"), QStringLiteral("5"))};

    const QByteArray bytes = FormatCardCsv(entries);

    // The apostrophe goes in front of surnames, not numbers: the surname -5 gets one while the
    // card number -1 does not. It has to come off again on import, or the rows compared below
    // would differ.
    QVERIFY2(bytes.contains("\r\n'+79161234567;0001;-1\r\n'-5;0001;5\r\n"), bytes.constData());
    const ParsedCardCsv back = ParseCardCsv(bytes);
    QVERIFY(back.ok);
    QCOMPARE(back.rows, entries);
}

void tst_CardCsv::limitOfTheTable()
{
    QByteArray bytes("Номер карты;Выходы\r\n");
    bytes.append("0;0001\r\n");  // line 2: refused, does not count
    for (int i = 1; i <= MaxCards + 10; ++i)
        bytes.append(QByteArray::number(1000 + i) + ";0001\r\n");

    const ParsedCardCsv parsed = ParseCardCsv(bytes);

    // Too many cards are not a failure: ok stays true, and the surplus is told by its first line
    // and its count.
    QVERIFY(parsed.ok);
    QCOMPARE(parsed.rows.size(), MaxCards);
    QCOMPARE(parsed.rows.last(), Entry(MaxCards - 1, QString(), QStringLiteral("0001"), QStringLiteral("1250")));
    QCOMPARE(parsed.refused.size(), 1);
    QCOMPARE(parsed.firstLineOverLimit, 2 + MaxCards + 1);
    QCOMPARE(parsed.recordsOverLimit, 10);
    QCOMPARE(CsvOverLimitText(parsed), QStringLiteral("Строки файла с 253-й не загружены: карт больше 250 (строк - 10)"));
}

void tst_CardCsv::fileRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << QByteArray() << "файл пустой";
    QTest::newRow("only the mark and blank lines") << Bom + "\r\n\r\n" << "файл пустой";
    QTest::newRow("no card number column")
        << QStringLiteral("Фамилия;Выходы;Номер\r\nИванов;0001;5\r\n").toUtf8()
        << "в первой строке нет столбца «Номер карты»";
    // The file has no header, so its first record is read as one and the wanted name is not found.
    QTest::newRow("a card list file, not a CSV")
        << InWindows1251(QStringLiteral("Водитель;0120;1234567\r\n")) << "в первой строке нет столбца «Номер карты»";
    QTest::newRow("header alone") << QStringLiteral("Фамилия;Выходы;Номер карты\r\n").toUtf8()
                                  << "в файле нет ни одной карты";
    QTest::newRow("every record refused") << QStringLiteral("Номер карты\r\n0\r\nabc\r\n").toUtf8()
                                          << "в файле нет ни одной карты";
}

void tst_CardCsv::fileRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    const ParsedCardCsv parsed = ParseCardCsv(bytes);

    QVERIFY(!parsed.ok);
    QCOMPARE(parsed.errorText, reason);
    QVERIFY(parsed.rows.isEmpty());
}

void tst_CardCsv::failedImportKeepsTable()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bad.csv"));
    WriteAll(path, QStringLiteral("Номер карты\r\n0\r\n").toUtf8());
    CardTableModel table;
    table.LoadRows({Entry(0, QStringLiteral("Был"), QStringLiteral("0001"), QStringLiteral("5"))});
    RecordingLog log;

    LogCardCsvImport(ImportCardCsv(path, table), log);
    LogCardCsvImport(ImportCardCsv(folder.filePath(QStringLiteral("missing.csv")), table), log);

    QCOMPARE(EntryRows(table), (Rows{Entry(0, QStringLiteral("Был"), QStringLiteral("0001"), QStringLiteral("5"))}));
    QCOMPARE(log.redLines().size(), 3);
    QCOMPARE(log.lines[0], QStringLiteral("Строка 2 файла не загружена: номер карты 0"));
    QVERIFY2(log.lines[1].startsWith(QStringLiteral("Не удалось импортировать файл ")), qPrintable(log.lines[1]));
    QVERIFY2(log.lines[1].endsWith(QStringLiteral(": в файле нет ни одной карты")), qPrintable(log.lines[1]));
    QVERIFY2(log.lines[2].contains(QStringLiteral("missing.csv")), qPrintable(log.lines[2]));
}

void tst_CardCsv::exportFailureReported()
{
    QTemporaryDir folder;
    CardTableModel table;
    table.LoadRows(AwkwardEntries());
    RecordingLog log;
    // A path inside a file cannot be written.
    const QString blocker = folder.filePath(QStringLiteral("file"));
    WriteAll(blocker, "old");

    // The failure has to come out as one red line, and the file in the way keeps its contents.
    LogCardCsvExport(ExportCardCsv(blocker + QStringLiteral("/cards.csv"), table), log);

    QCOMPARE(log.colours, QList<int>{LogColour::Red});
    QVERIFY2(log.lines[0].startsWith(QStringLiteral("Не удалось записать файл ")), qPrintable(log.lines[0]));
    QCOMPARE(ReadAll(blocker), QByteArray("old"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in this
// .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_CardCsv)
#include "tst_cardcsv.moc"
