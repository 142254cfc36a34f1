/*
 * Checks that cards survive the trip into xlsx bytes and back, and that damaged, oversized or
 * foreign files are turned down with a telling message. Workbooks come from FormatCardXlsx, from
 * saved data files, or from Package, which zips hand-written XML parts. ParseCardXlsx turns the
 * bytes into rows, their sheet line numbers and notes on refused, changed or warned lines, which
 * the tests compare with expected lists. PartOf goes the other way and unpacks one part, so that
 * exported XML can be looked at directly. The last test works through files, a table model and the
 * log, and its steps depend on the table left by the steps before.
 */
#include "files/cardcsvfile.h"
#include "files/cardxlsx.h"
#include "recordinglog.h"

#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unzip.h>
#include <zip.h>

using namespace cards;

using Rows = QList<CardRow>;
using Lines = QList<int>;

namespace {

// The ordinal is part of the row and so part of every comparison: a parser that returned the right
// cards under the wrong ordinals would fail.
CardRow Entry(int index, const QString &surname, const QString &outputs, const QString &number)
{
    return CardRow{OrdinalText(index), surname, outputs, number};
}

// A zip package of the given parts, as a spreadsheet program writes one.
QByteArray Package(const QList<std::pair<QString, QByteArray>> &parts)
{
    // Minizip works on a named file, so the package is built in a temporary folder that goes away
    // on return, after the bytes have been read back.
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("package.zip")));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    for (const auto &[name, content] : parts) {
        // No file times, extra fields or comment are given, and the 0 at the end says that the
        // part needs no zip64 sizes. The part is written in one piece. A failure at any of the
        // three steps closes the archive and yields empty bytes, which callers must check for.
        if (zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0)
                != ZIP_OK
            || zipWriteInFileInZip(zip, content.constData(), unsigned(content.size())) != ZIP_OK
            || zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            return {};
        }
    }
    // Closing writes the zip's central directory, so the file can be read only after this.
    zipClose(zip, nullptr);
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One part of a package, unpacked.
QByteArray PartOf(const QByteArray &package, const char *name)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("package.zip")));
    if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size())
        return {};
    // Closed before minizip opens the same file by name, so that buffered bytes have reached it.
    file.close();
    unzFile zip = unzOpen64(QFile::encodeName(file.fileName()).constData());
    if (!zip)
        return {};
    QByteArray bytes;
    // The 1 asks for a case-sensitive match of the part's name. A part that is not found leaves
    // the result empty.
    if (unzLocateFile(zip, name, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[4096];
        int got = 0;
        // Zero marks the end of the part and a negative value an error; either ends the loop.
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, got);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return bytes;
}

// The sheet listed first has rId7 and the second rId1, so the first sheet can be found only by
// following its relationship id, not by taking the lowest id.
const QByteArray WorkbookXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Лист1" sheetId="1" r:id="rId7"/><sheet name="Лист2" sheetId="2" r:id="rId1"/></sheets></workbook>)";
// The relationships stand in another order than the sheets, and their targets take both forms:
// "/xl/worksheets/first.xml" is counted from the package root, "worksheets/sheet2.xml" and
// "strings.xml" from the workbook's folder xl/.
const QByteArray RelationsXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/first.xml"/><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/></Relationships>)";

// A workbook laid out as Excel saves one: the first sheet is not
// sheet1.xml, number cells have no type, strings are rich text with a
// phonetic run, one cell is an inline string, one a formula's text.
QByteArray ExcelStyleWorkbook(const QByteArray &sheetData, const QByteArray &strings)
{
    const QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        + sheetData + "</sheetData></worksheet>";
    const QByteArray sst = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        + strings + "</sst>";
    // The second sheet has no rows at all, so a parser that picked it in place of first.xml would
    // find neither header nor cards.
    return Package({{QStringLiteral("xl/workbook.xml"), WorkbookXml},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), RelationsXml},
                    {QStringLiteral("xl/worksheets/first.xml"), sheet},
                    {QStringLiteral("xl/worksheets/sheet2.xml"), "<worksheet><sheetData/></worksheet>"},
                    {QStringLiteral("xl/strings.xml"), sst}});
}

// Cells point into this list by position: 0 is the card number heading, 1 the surname, 2 the
// outputs. The surname heading is split into two runs, "Фами" and "лия", which must be joined,
// while the phonetic text in rPh must stay out, or the column would not be recognised.
const QByteArray HeaderStrings =
    "<si><t>Номер карты</t></si><si><r><t>Фами</t></r><r><rPr><b/></rPr><t>лия</t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>ふりがな</t></rPh></si><si><t>Выходы</t></si>";

// CARD_TEST_DATA has to be a string literal set by the build, since it is joined to "/" at compile
// time.
QString DataFile(const char *name)
{
    return QStringLiteral(CARD_TEST_DATA "/") + QLatin1String(name);
}

// A file that cannot be opened gives empty bytes, which savedBySpreadsheets checks for before
// parsing.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reduces notes to their line numbers, in the order the parser gave them, so a test can compare
// them as a plain list.
QList<int> NoteLines(const QList<CardCsvNote> &notes)
{
    QList<int> lines;
    for (const CardCsvNote &note : notes)
        lines << note.line;
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test; one with a _data partner runs once for each row which
// that partner adds.
class tst_CardXlsx : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryText();
    void exportedSheetIsTextFrozenAndWide();
    void savedBySpreadsheets_data();
    void savedBySpreadsheets();
    void hostileWorkbooks_data();
    void hostileWorkbooks();
    void importThroughFileAndLog();
};

void tst_CardXlsx::roundTripKeepsEveryText()
{
    // Texts that a CSV file or a number cell would change.
    const QStringList surnames{QStringLiteral("Иванов; Пётр"),   QStringLiteral("ООО \"Ромашка\""),
                               QStringLiteral("=СУММ(A1:A2)"),   QStringLiteral("+79161234567"),
                               QStringLiteral("12/03"),          QStringLiteral("1E5"),
                               QStringLiteral("00123"),          QStringLiteral("-5"),
                               QStringLiteral("@home"),          QStringLiteral("Сидорова\nАнна"),
                               QStringLiteral("  с пробелами  "), QString()};
    Rows entries;
    // A full table is written, so the limit itself must be accepted. The second card's number is
    // 1234567890 followed by 1234567890 + 7919, that is 12345678901234575809. That sum is int
    // arithmetic and fits up to i = 115281, which bounds how far MaxCards can grow here.
    for (int i = 0; i < MaxCards; ++i) {
        // 20 digits, no two alike, the largest card number among them.
        const QString number = i == 0 ? QStringLiteral("18446744073709551615")
                                      : QStringLiteral("1234567890%1").arg(1234567890 + i * 7919);
        // The twelve surnames repeat through the table, the last of them a null string, which
        // compares equal to the empty text read back. "0012" would lose its zeros if it were
        // stored as a number.
        entries << Entry(i, surnames[i % surnames.size()], i % 2 ? QStringLiteral("2101") : QStringLiteral("0012"),
                         number);
    }
    QString why;
    const std::optional<QByteArray> bytes = FormatCardXlsx(entries, &why);
    QVERIFY2(bytes, qPrintable(why));

    const ParsedCardCsv parsed = ParseCardXlsx(*bytes);
    QVERIFY2(parsed.ok, qPrintable(parsed.errorText));
    QCOMPARE(parsed.rows, entries);
    QVERIFY(parsed.refused.isEmpty());
    QVERIFY(parsed.changed.isEmpty());
    QVERIFY(parsed.warned.isEmpty());  // text cells are exact: no digit was lost
    QCOMPARE(parsed.lines.first(), 2);
    QCOMPARE(parsed.lines.last(), MaxCards + 1);
}

// Looks at the sheet's XML itself, because a round trip through our own parser could not show how
// a spreadsheet will treat the cells. Every field here consists of digits, the texts most easily
// stored as numbers.
void tst_CardXlsx::exportedSheetIsTextFrozenAndWide()
{
    QString why;
    const std::optional<QByteArray> bytes =
        FormatCardXlsx({Entry(0, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("12345678901234567890"))},
                       &why);
    QVERIFY2(bytes, qPrintable(why));
    const QString sheet = QString::fromUtf8(PartOf(*bytes, "xl/worksheets/sheet1.xml"));
    QVERIFY(!sheet.isEmpty());

    // Every cell a shared string, none a number.
    static const QRegularExpression cell(QStringLiteral("<c [^>]*>"));
    // The space after "c" in the pattern keeps <col> and <cols> from being counted as cells.
    int cells = 0;
    for (const QRegularExpressionMatch &match : cell.globalMatch(sheet)) {
        ++cells;
        QVERIFY2(match.captured().contains(QLatin1String("t=\"s\"")), qPrintable(match.captured()));
    }
    // Two rows of three cells, the headings and the one card. The count also keeps the loop above
    // from passing on a sheet in which it matched nothing.
    QCOMPARE(cells, 6);
    QVERIFY(sheet.contains(QLatin1String("state=\"frozen\"")));
    // The card number column is wide enough for 20 digits.
    static const QRegularExpression numberColumn(QStringLiteral("<col min=\"3\" max=\"3\" width=\"([0-9.]+)\""));
    // The pattern expects min, max and width in just this order, so a writer that ordered the
    // attributes otherwise would fail here though the sheet were the same.
    const QRegularExpressionMatch width = numberColumn.match(sheet);
    QVERIFY2(width.hasMatch(), qPrintable(sheet));
    QVERIFY(width.captured(1).toDouble() >= 20);
}

void tst_CardXlsx::savedBySpreadsheets_data()
{
    QTest::addColumn<QByteArray>("workbook");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Lines>("refusedLines");
    QTest::addColumn<Lines>("warnedLines");

    // Both made by LibreOffice Calc from libreoffice-source.csv (see data/README.md).
    QTest::newRow("LibreOffice, columns formatted as text")
        << FileBytes(DataFile("libreoffice-text.xlsx"))
        << Rows{Entry(0, QStringLiteral("Иванов"), QStringLiteral("2101"), QStringLiteral("1234567")),
                Entry(1, QStringLiteral("Петров"), QStringLiteral("0120"), QStringLiteral("9007199254740993")),
                Entry(2, QStringLiteral("Сидорова"), QStringLiteral("0001"), QStringLiteral("12345678901234567890")),
                Entry(3, QStringLiteral("+79161234567"), QStringLiteral("0002"), QStringLiteral("00123")),
                Entry(4, QStringLiteral("Ёлкина; \"Ель\""), QStringLiteral("1000"),
                      QStringLiteral("18446744073709551615"))}
        << Lines{2, 3, 4, 5, 6} << Lines{} << Lines{};
    // Calc made numbers of the digits: 16 digits came back rounded, 20 in
    // exponent form, the leading zeros and the "+" are gone.
    QTest::newRow("LibreOffice, numbers stored as numbers")
        << FileBytes(DataFile("libreoffice-numbers.xlsx"))
        << Rows{Entry(0, QStringLiteral("Иванов"), QStringLiteral("2101"), QStringLiteral("1234567")),
                Entry(1, QStringLiteral("Петров"), QStringLiteral("0120"), QStringLiteral("9007199254740990")),
                Entry(2, QStringLiteral("79161234567"), QStringLiteral("0002"), QStringLiteral("123"))}
        << Lines{2, 3, 5} << Lines{4, 6} << Lines{3};
    QTest::newRow("Excel's layout: rich text, inline string, formula text, numbers without type")
        << ExcelStyleWorkbook(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c><c r="D1" t="s"><v>2</v></c></row>
<row r="3"><c r="A3"><v>4294967296</v></c><c r="C3" t="inlineStr"><is><t>Петров_x000D_</t></is></c><c r="D3"><v>120</v></c></row>
<row r="4"><c r="A4" t="str"><f>"7"&amp;"7"</f><v>77</v></c><c r="C4"><v>3.5</v></c></row>
<row r="5"><c r="A5"><v>1.2345678901234567E+19</v></c></row>
<row r="6"><c r="A6" s="3"><v>9007199254740992</v></c></row>)",
                              HeaderStrings)
        << Rows{Entry(0, QStringLiteral("Петров\r"), QStringLiteral("0120"), QStringLiteral("4294967296")),
                Entry(1, QStringLiteral("3.5"), QStringLiteral("0000"), QStringLiteral("77"))}
        << Lines{3, 4} << Lines{5, 6} << Lines{};
}

void tst_CardXlsx::savedBySpreadsheets()
{
    QFETCH(QByteArray, workbook);
    QFETCH(Rows, rows);
    QFETCH(Lines, lines);
    QFETCH(Lines, refusedLines);
    QFETCH(Lines, warnedLines);
    // Empty bytes mean that a data file did not open or that Package failed, which is told apart
    // here from a fault in parsing.
    QVERIFY(!workbook.isEmpty());

    const ParsedCardCsv parsed = ParseCardXlsx(workbook);
    QVERIFY2(parsed.ok, qPrintable(parsed.errorText));
    QCOMPARE(parsed.rows, rows);
    QCOMPARE(parsed.lines, lines);
    QCOMPARE(NoteLines(parsed.refused), refusedLines);
    QCOMPARE(NoteLines(parsed.warned), warnedLines);
    // A number the spreadsheet may have changed names the column's format as the cause.
    for (const CardCsvNote &note : parsed.refused + parsed.warned)
        QVERIFY2(note.text.contains(QStringLiteral("текстовый формат")), qPrintable(note.text));
}

void tst_CardXlsx::hostileWorkbooks_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");

    // RelationsXml still names sheet2.xml and strings.xml, which this package leaves out, so the
    // errors expected below must come from the first sheet and not from those absent parts.
    const auto withSheet = [](const QByteArray &sheet) {
        return Package({{QStringLiteral("xl/workbook.xml"), WorkbookXml},
                        {QStringLiteral("xl/_rels/workbook.xml.rels"), RelationsXml},
                        {QStringLiteral("xl/worksheets/first.xml"), sheet}});
    };
    // An inline string needs no shared strings part, and the cell has no r attribute. The card
    // number column alone makes a sufficient heading.
    const QByteArray header = R"(<row r="1"><c t="inlineStr"><is><t>Номер карты</t></is></c></row>)";

    QTest::newRow("a CSV file") << QByteArray("Номер карты\r\n42\r\n") << "не является книгой Excel";
    // A sound zip, but without a workbook part inside.
    QTest::newRow("a zip of something else")
        << Package({{QStringLiteral("readme.txt"), "hello"}}) << "не является книгой Excel";
    // A zip keeps its directory at the end, so the first 60 bytes have lost it.
    QTest::newRow("cut off in the middle") << withSheet("<worksheet/>").left(60) << "не является книгой Excel";
    // Blanks deflate to a tiny fraction of their size, so only a limit on the unpacked bytes can
    // stop this sheet.
    QTest::newRow("zip bomb: a sheet of 17 MB of blanks")
        << withSheet("<worksheet><sheetData>" + QByteArray(17 * 1024 * 1024, ' ') + "</sheetData></worksheet>")
        << "после распаковки";
    // The heading and 999999 rows without cells or numbers: rows must count towards the limit even
    // when they are empty.
    QByteArray millionRows = "<worksheet><sheetData>" + header;
    for (int r = 2; r <= 1000000; ++r)
        millionRows += "<row/>";
    QTest::newRow("a million rows") << withSheet(millionRows + "</sheetData></worksheet>") << "больше 100000 строк";
    // &b; grows to ten times ten letters, only 100, so no size limit is reached and it is the DTD
    // itself that must be refused.
    QTest::newRow("entities that grow")
        << withSheet(R"(<!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>
<worksheet><sheetData><row><c t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)")
        << "DTD";
    // The text ends inside open elements, which has its own message, apart from the mismatched
    // tags of the next case.
    QTest::newRow("a sheet cut short") << withSheet("<worksheet><sheetData>" + header + "<row><c>") << "оборвана";
    QTest::newRow("broken XML") << withSheet("<worksheet><sheetData></row></worksheet>") << "повреждена";
    QTest::newRow("no sheet listed")
        << Package({{QStringLiteral("xl/workbook.xml"), "<workbook><sheets/></workbook>"}}) << "нет ни одного листа";
    QTest::newRow("no card number column")
        << withSheet(R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>Фамилия</t></is></c></row></sheetData></worksheet>)")
        << "нет столбца «Номер карты»";
    // Counting from 0 up to and including MaxWorkbookParts makes one part too many. There is no
    // workbook part among them, so the count must be reported before that is missed. The expected
    // text spells out 1000 and has to change together with the constant.
    QList<std::pair<QString, QByteArray>> manyParts;
    for (int part = 0; part <= MaxWorkbookParts; ++part)
        manyParts.append({QStringLiteral("xl/part%1.xml").arg(part), QByteArray("<a/>")});
    QTest::newRow("more parts than a workbook has") << Package(manyParts) << "больше 1000 частей";
    // The index is past the end of any list here and too big for 32 bits. The cell must yield no
    // card number, which leaves the sheet without cards.
    QTest::newRow("a shared string that is not there")
        << withSheet("<worksheet><sheetData>" + header + R"(<row><c t="s"><v>99999999999</v></c></row></sheetData></worksheet>)")
        << "нет ни одной карты";
}

void tst_CardXlsx::hostileWorkbooks()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QVERIFY(!data.isEmpty());

    const ParsedCardCsv parsed = ParseCardXlsx(data);
    QVERIFY(!parsed.ok);
    // A failed parse must not hand out the rows it had gathered before the error.
    QVERIFY(parsed.rows.isEmpty());
    QVERIFY2(parsed.errorText.contains(error), qPrintable(parsed.errorText));
}

void tst_CardXlsx::importThroughFileAndLog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CardTableModel table;
    table.LoadRows({Entry(0, QStringLiteral("Старый"), QStringLiteral("0000"), QStringLiteral("5"))});
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    RecordingLog log;
    // The file written here holds the one old card and is imported again at the end, after the
    // table has been replaced.
    LogCardCsvExport(ExportCardXlsx(path, table), log);
    QCOMPARE(log.lines.last(), QStringLiteral("Экспорт в Excel: записано карт - 1"));

    // A workbook with refused rows replaces the table only when the user agrees.
    const QString numbers = DataFile("libreoffice-numbers.xlsx");
    int asked = 0;
    // The question is put once for the whole workbook, not for each refused row. Answering false
    // must leave the table with its single card.
    CardCsvImportResult declined = ImportCardXlsx(numbers, table, [&](const ParsedCardCsv &) {
        ++asked;
        return false;
    });
    QCOMPARE(asked, 1);
    QVERIFY(declined.declined);
    QCOMPARE(table.entryCount(), 1);
    LogCardCsvImport(declined, log);
    QCOMPARE(log.lines.last(), QStringLiteral("Импорт из Excel отменён: таблица не изменена"));

    // With consent the three readable cards replace the old one, rather than being added to it,
    // and the two refused rows are only counted in the log.
    const CardCsvImportResult accepted = ImportCardXlsx(numbers, table, [](const ParsedCardCsv &) { return true; });
    QVERIFY(accepted.ok);
    QCOMPARE(table.entryCount(), 3);
    LogCardCsvImport(accepted, log);
    QCOMPARE(log.lines.last(), QStringLiteral("Импорт из Excel: загружено карт - 3, отклонено строк - 2"));

    // Our own export reads back without a question.
    const CardCsvImportResult own = ImportCardXlsx(path, table);
    // No question callback is given, so the import has to succeed without one. The old card in row
    // 0 shows that the three imported cards were replaced in turn.
    QVERIFY(own.ok);
    QCOMPARE(table.row(0), Entry(0, QStringLiteral("Старый"), QStringLiteral("0000"), QStringLiteral("5")));
}

// Starts the tests with a QCoreApplication, so no display is needed. The class is declared in this
// source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(tst_CardXlsx)
#include "tst_cardxlsx.moc"
