#include "files/cardlistfile.h"
#include "cards/cardtablemodel.h"
#include "files/textencoding.h"
#include "filebytes.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cards;

// The guess between Windows-1251 and UTF-8 on bytes fixed here, byte by byte,
// as other programs write them: a test that only reads back what the tool
// wrote would pass whatever the rule, since writer and reader share it.
class tst_TextEncoding : public QObject
{
    Q_OBJECT
private slots:
    void capitalVeBeforeEveryMark_data();
    void capitalVeBeforeEveryMark();
    void fixedFiles_data();
    void fixedFiles();
};

namespace {

// A card list file of one entry whose surname is these bytes, read as the
// window and reader-cli read it; the surname and the encoding it was read as.
struct ReadBack
{
    QString surname;
    QString encoding;
};

ReadBack ReadCardListOf(const QByteArray &surnameBytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("CardList.txt"));
    WriteAll(path, surnameBytes + ";0000;1\r\n");
    CardTableModel table;
    const CardListReadResult result = ReadCardListFile(path, table);
    if (!result.ok || table.rowCount() < 1)
        return {};
    return {table.cell(0, ColumnSurname), TextEncodingName(result.encoding)};
}

} // namespace

// В is the byte c2 in Windows-1251, and c2 followed by 80 to bf is a valid
// two-byte UTF-8 sequence. Followed by a mark from 80 to 9f (Ђ, ‚, „, …, –,
// —, ™, љ, џ, ...) it decodes to a C1 control character, which no text holds:
// Windows-1251. From a0 on (U+00A0 to U+00BF: no-break space, «, °, ±, »)
// it is text: UTF-8. Every byte of the range, both edges included.
void tst_TextEncoding::capitalVeBeforeEveryMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    for (int second = 0x80; second <= 0xBF; ++second) {
        const QByteArray bytes = QByteArray("\xC2") + char(second);
        QTest::addRow("c2 %02x", second) << bytes << (second >= 0xA0);
    }
}

void tst_TextEncoding::capitalVeBeforeEveryMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QCOMPARE(ReadsAsUtf8(bytes), utf8);
    QCOMPARE(DetectTextEncoding(bytes), utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1251);
    // The same inside a file among other text, as a file holds it.
    const QByteArray inText = QByteArray("Ivanov ") + bytes + " 12";
    QCOMPARE(ReadsAsUtf8(inText), utf8);
    QCOMPARE(ReadCardListOf(bytes).encoding, utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1251"));
}

void tst_TextEncoding::fixedFiles_data()
{
    QTest::addColumn<QByteArray>("surnameBytes");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("encoding");
    // Windows-1251 that is valid UTF-8 only by chance.
    QTest::newRow("1251 ВЂ, the first C1 code (U+0080)") << QByteArray("\xC2\x80") << QStringLiteral("ВЂ") << "Windows-1251";
    QTest::newRow("1251 В…, U+0085") << QByteArray("\xC2\x85") << QStringLiteral("В…") << "Windows-1251";
    QTest::newRow("1251 В—, U+0097") << QByteArray("\xC2\x97") << QStringLiteral("В—") << "Windows-1251";
    QTest::newRow("1251 В“В”, U+0093 and U+0094") << QByteArray("\xC2\x93\xC2\x94") << QStringLiteral("В“В”")
                                                 << "Windows-1251";
    QTest::newRow("1251 Вџ, the last C1 code (U+009F)") << QByteArray("\xC2\x9F") << QStringLiteral("Вџ") << "Windows-1251";
    // Valid UTF-8 of text.
    QTest::newRow("UTF-8 no-break space, the first code after C1")
        << QByteArray("a\xC2\xA0" "b") << QString::fromUtf8("a\u00A0b") << "UTF-8";
    QTest::newRow("UTF-8 «Иванов»") << QByteArray("\xC2\xAB\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xC2\xBB")
                                    << QStringLiteral("«Иванов»") << "UTF-8";
    QTest::newRow("UTF-8 ¿, the last two-byte code after c2") << QByteArray("\xC2\xBF") << QStringLiteral("¿") << "UTF-8";
    // A noncharacter is no text either.
    QTest::newRow("1251 for U+FDD0 in UTF-8 bytes") << QByteArray("\xEF\xB7\x90") << QStringLiteral("п·ђ") << "Windows-1251";
    // Plain Windows-1251 Russian, invalid as UTF-8.
    QTest::newRow("1251 Иванов") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2") << QStringLiteral("Иванов") << "Windows-1251";
}

void tst_TextEncoding::fixedFiles()
{
    QFETCH(QByteArray, surnameBytes);
    QFETCH(QString, surname);
    QFETCH(QString, encoding);
    const ReadBack read = ReadCardListOf(surnameBytes);
    QCOMPARE(read.encoding, encoding);
    QCOMPARE(read.surname, surname);
}

QTEST_GUILESS_MAIN(tst_TextEncoding)

#include "tst_textencoding.moc"
