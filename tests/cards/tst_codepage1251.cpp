/*
 * Compares DecodeWindows1251 and EncodeWindows1251 with Qt's "windows-1251" converter, and with
 * fixed examples that need no converter. Bytes are taken through both directions, then characters
 * without a byte, then every Unicode character except the surrogates. HaveIcu decides at run time
 * whether the comparison is made; without it a test ends after its own checks and still passes.
 * Encoding reports lost characters through a flag that it sets but does not clear, so each test
 * starts the flag at a known value. The last test runs reader texts through the same mapping.
 */
#include "platform/codepage1251.h"
#include "reader/readertext.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

// Our Windows-1251 table, byte by byte both ways, against ICU's converter
// where this Qt has one (Debian's has; a Qt built without ICU runs the
// table's own checks and the known points only).
class tst_Codepage1251 : public QObject
{
    Q_OBJECT
private slots:
    void everyByte_data();
    void everyByte();
    void knownPoints_data();
    void knownPoints();
    void charactersWithoutByte_data();
    void charactersWithoutByte();
    void everyCharacterAsIcuEncodesIt();
    void unmappableFlagOnlyEverSet();
    void readerText();
};

namespace {

constexpr char IcuName[] = "windows-1251";

// Both directions must be there, since everyByte uses a decoder and an encoder.
bool HaveIcu()
{
    return QStringDecoder(IcuName).isValid() && QStringEncoder(IcuName).isValid();
}

// Spells bytes as, for example, "a8 1a 61", so that a failed comparison shows readable values for
// bytes outside ASCII.
QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

// Rows are named by their byte in hex, such as "A8", so that a single byte can be run by name.
void tst_Codepage1251::everyByte_data()
{
    QTest::addColumn<int>("byte");
    for (int byte = 0; byte < 256; ++byte)
        QTest::addRow("%02X", byte) << byte;
}

void tst_Codepage1251::everyByte()
{
    QFETCH(int, byte);
    const QByteArray bytes(1, char(byte));
    const QString text = DecodeWindows1251(bytes);
    QCOMPARE(text.size(), 1);
    if (byte < 0x80)
        QCOMPARE(text.at(0).unicode(), char16_t(byte));
    bool unmappable = false;
    // Getting the same byte back for all 256 rows also proves that no two bytes decode to the same
    // character.
    QCOMPARE(Hex(EncodeWindows1251(text, &unmappable)), Hex(bytes));
    QVERIFY(!unmappable);

    if (!HaveIcu())
        return;
    // Stateless keeps nothing from one call to the next, so a single byte is judged by itself.
    QStringDecoder decoder(IcuName, QStringConverter::Flag::Stateless);
    const QString icuText = decoder.decode(bytes);
    QVERIFY(!decoder.hasError());
    // Compared as hex numbers, so that a failure shows code points even for control characters.
    QCOMPARE(QString::number(text.at(0).unicode(), 16), QString::number(icuText.at(0).unicode(), 16));
    QStringEncoder encoder(IcuName, QStringConverter::Flag::Stateless);
    QCOMPARE(Hex(encoder.encode(text)), Hex(bytes));
    QVERIFY(!encoder.hasError());
}

void tst_Codepage1251::knownPoints_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("A8 Ё") << QByteArray("\xA8") << QStringLiteral("Ё");
    QTest::newRow("B8 ё") << QByteArray("\xB8") << QStringLiteral("ё");
    QTest::newRow("B9 №") << QByteArray("\xB9") << QStringLiteral("№");
    QTest::newRow("88 €") << QByteArray("\x88") << QStringLiteral("€");
    // Byte 98 decodes to the control character of the same value, which lets every byte be decoded
    // and written back.
    QTest::newRow("98 U+0098") << QByteArray("\x98") << QString(QChar(char16_t(0x98)));
    QTest::newRow("C0 А, FF я") << QByteArray("\xC0\xFF") << QStringLiteral("Ая");
    QTest::newRow("A0 no-break space, AD soft hyphen") << QByteArray("\xA0\xAD") << QStringLiteral("\u00A0\u00AD");
    QTest::newRow("Иванов; Пётр") << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2; \xCF\xB8\xF2\xF0")
                                  << QStringLiteral("Иванов; Пётр");
    // The length is given because the NUL would otherwise end the literal after "a".
    QTest::newRow("NUL and DEL") << QByteArray("a\0\x7F", 3) << QStringLiteral("a\u0000\u007F");
}

void tst_Codepage1251::knownPoints()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeWindows1251(bytes), text);
    bool unmappable = false;
    QCOMPARE(Hex(EncodeWindows1251(text, &unmappable)), Hex(bytes));
    QVERIFY(!unmappable);
}

// Each character without a byte is one SUB, as ICU's converter writes it.
void tst_Codepage1251::charactersWithoutByte_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sameInIcu");
    QTest::newRow("ü") << QStringLiteral("ü") << QByteArray("\x1A") << true;
    // The literal is split before "a", which is a hex digit and would otherwise be read as part of
    // \x1A. The same is done in the rows with lone surrogates.
    QTest::newRow("× between letters") << QStringLiteral("Ё×a") << QByteArray("\xA8\x1A" "a") << true;
    QTest::newRow("U+FFFD") << QStringLiteral("\uFFFD") << QByteArray("\x1A") << true;
    // Two UTF-16 units but one character, so there is one SUB between the letters and not two.
    QTest::newRow("U+1F600, one character") << QStringLiteral("я\U0001F600я") << QByteArray("\xFF\x1A\xFF") << true;
    // From here on come characters that leave no byte at all. They still count as lost, since the
    // test expects the flag to be set in every row.
    QTest::newRow("zero-width space left out") << QStringLiteral("а\u200Bб") << QByteArray("\xE0\xE1") << true;
    QTest::newRow("U+FEFF first left out") << QStringLiteral("\uFEFFЁ") << QByteArray("\xA8") << true;
    QTest::newRow("variation selector left out") << QStringLiteral("№\uFE0F") << QByteArray("\xB9") << true;
    QTest::newRow("tag U+E0041 left out") << QStringLiteral("a\U000E0041") << QByteArray("a") << true;
    QTest::newRow("lone low surrogate") << (QString(QChar(char16_t(0xDC00))) + u'a') << QByteArray("\x1A" "a") << true;
    QTest::newRow("lone high surrogate inside") << (QString(QChar(char16_t(0xD800))) + u'a') << QByteArray("\x1A" "a")
                                               << true;
    // ICU's converter, streaming, keeps a high surrogate at the end for the
    // low half in the next piece, which never comes: our whole-text
    // conversion writes it as any other lone half.
    QTest::newRow("lone high surrogate at the end") << (u'a' + QString(QChar(char16_t(0xD800))))
                                                   << QByteArray("a\x1A") << false;
}

void tst_Codepage1251::charactersWithoutByte()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sameInIcu);
    bool unmappable = false;
    QCOMPARE(Hex(EncodeWindows1251(text, &unmappable)), Hex(bytes));
    QVERIFY(unmappable);
    // The fixed bytes have been checked by now; only the comparison with the converter is left
    // out.
    if (!sameInIcu || !HaveIcu())
        return;
    QStringEncoder encoder(IcuName, QStringConverter::Flag::Stateless);
    QCOMPARE(Hex(encoder.encode(text)), Hex(bytes));
    QVERIFY(encoder.hasError());
}

// Every character of Unicode but the surrogates, one by one, gives the bytes
// that ICU's converter gives: 256 characters have a byte, the invisible ones
// none, every other one SUB.
void tst_Codepage1251::everyCharacterAsIcuEncodesIt()
{
    const bool icu = HaveIcu();
    int mapped = 0;
    int leftOut = 0;
    // There are 1112064 characters without the surrogates. The first one that differs ends the
    // test and is named in the message.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        // Not QString::fromUcs4, which takes U+FEFF for a byte-order mark.
        QString text;
        // Characters above U+FFFF take two UTF-16 units, the high half first.
        if (QChar::requiresSurrogates(c))
            text = QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c));
        else
            text = QChar(char16_t(c));
        bool unmappable = false;
        const QByteArray ours = EncodeWindows1251(text, &unmappable);
        // Sorts each character into one of three groups: with a byte of its own, left out with the
        // flag set, or replaced by exactly one SUB. Anything else fails at once.
        if (!unmappable)
            ++mapped;
        else if (ours.isEmpty())
            ++leftOut;
        else if (ours != QByteArray(1, Windows1251Substitute))
            QFAIL(qPrintable(QStringLiteral("U+%1: %2 for a character without a byte")
                                 .arg(QString::number(c, 16).toUpper(), Hex(ours))));
        if (!icu)
            continue;
        // A new encoder for each character, so that no error or kept state is carried over from
        // the one before.
        QStringEncoder encoder(IcuName, QStringConverter::Flag::Stateless);
        const QByteArray theirs = encoder.encode(text);
        if (theirs != ours || encoder.hasError() != unmappable)
            QFAIL(qPrintable(QStringLiteral("U+%1: ours %2%3, ICU's %4%5")
                                 .arg(QString::number(c, 16).toUpper(), Hex(ours),
                                      unmappable ? QStringLiteral(" (unmappable)") : QString(), Hex(theirs),
                                      encoder.hasError() ? QStringLiteral(" (error)") : QString())));
    }
    // Together with the round trip in everyByte this ties each byte to one character. The sum
    // below is 4173 characters left out, so the remaining 1107635 all gave one SUB.
    QCOMPARE(mapped, 256);
    // Default-ignorable characters but the soft hyphen, which has a byte.
    QCOMPARE(leftOut, 65 + 4 + 8 + 4096);
}

// Encoding never resets the flag, so a caller can pass one flag through several calls and ask once
// at the end, but has to clear it before the first. Leaving the pointer out is allowed as well,
// and the character is replaced all the same.
void tst_Codepage1251::unmappableFlagOnlyEverSet()
{
    bool unmappable = true;
    QCOMPARE(EncodeWindows1251(u"Ёж", &unmappable), QByteArray("\xA8\xE6"));
    QVERIFY(unmappable);
    unmappable = false;
    QCOMPARE(EncodeWindows1251(u"Ёж", &unmappable), QByteArray("\xA8\xE6"));
    QVERIFY(!unmappable);
    QCOMPARE(EncodeWindows1251(u"ü"), QByteArray("\x1A"));
    QCOMPARE(EncodeWindows1251(u""), QByteArray());
    QCOMPARE(DecodeWindows1251(QByteArrayView()), QString());
}

// The reader's replies and commands go through the same table.
void tst_Codepage1251::readerText()
{
    // The literal is split before "1", which would otherwise be taken as a further digit of \xB9.
    QCOMPARE(DecodeReaderText("VERSION=\xA8\xB9" "1;"), QStringLiteral("VERSION=Ё№1;"));
    QCOMPARE(Hex(EncodeReaderText(u"MODBUS_ADDRESS=Ж;")), Hex("MODBUS_ADDRESS=\xC6;"));
    QCOMPARE(Hex(EncodeReaderText(u"ü")), Hex("\x1A"));
}

// No window is needed, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(tst_Codepage1251)
#include "tst_codepage1251.moc"
