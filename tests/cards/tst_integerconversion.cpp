/*
 * Pins down which texts count as integers and what happens to the others. The parse functions
 * return an empty optional for a bad text, the TextTo functions return 0, and StrictToInt throws a
 * ConversionError. Most tests take their cases from a data table of text and expected value. The
 * card number tests cover the unsigned 64-bit range and the way back from number to text.
 */
#include "cards/cardtext.h"
#include "cards/conversionerror.h"
#include "cards/integerconversion.h"

#include <QTest>

#include <limits>

using namespace cards;

// Marks a text that is not a number in the data tables.
static constexpr bool NotANumber = false;
// The value beside either mark is compared too: for a text that is not a number it is the 0 the
// lenient function must return.
static constexpr bool Number = true;

class tst_IntegerConversion : public QObject
{
    Q_OBJECT

private slots:
    void parse32_data();
    void parse32();
    void parse64_data();
    void parse64();
    void decimalOnly_data();
    void decimalOnly();
    void cardNumber_data();
    void cardNumber();
    void cardNumberTextRoundTrip_data();
    void cardNumberTextRoundTrip();
    void ordinalText_data();
    void ordinalText();
    void strictToInt();
    void strictToIntRefuses_data();
    void strictToIntRefuses();
};

// The cases add up to this form: blanks, at most one sign, then decimal digits or a hex prefix ($,
// x, X, 0x, 0X) with hex digits, and nothing after them.
void tst_IntegerConversion::parse32_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<qint32>("value");

    QTest::newRow("decimal") << "1234" << Number << 1234;
    QTest::newRow("leading blanks") << "   42" << Number << 42;
    QTest::newRow("plus") << "+42" << Number << 42;
    QTest::newRow("minus") << "-42" << Number << -42;
    QTest::newRow("blanks then sign") << "  -7" << Number << -7;
    // Leading zeros do not mean octal, which would give 10 here.
    QTest::newRow("leading zeros") << "0012" << Number << 12;
    QTest::newRow("largest") << "2147483647" << Number << std::numeric_limits<qint32>::max();
    QTest::newRow("smallest") << "-2147483648" << Number << std::numeric_limits<qint32>::min();
    QTest::newRow("dollar hex") << "$FF" << Number << 255;
    QTest::newRow("x hex") << "x1f" << Number << 31;
    QTest::newRow("X hex") << "X10" << Number << 16;
    QTest::newRow("0x hex") << "0x7fffffff" << Number << std::numeric_limits<qint32>::max();
    QTest::newRow("0X hex") << "0XAbC" << Number << 0xABC;
    // Hex digits set the bits directly: FFFFFFFF is 4294967295 unsigned and -1 as a qint32. The
    // same value written in decimal would be out of range.
    QTest::newRow("hex all bits") << "$FFFFFFFF" << Number << -1;
    QTest::newRow("hex high bit") << "$80000000" << Number << std::numeric_limits<qint32>::min();
    // The sign applies after the hex digits are read: 0x10 is 16, so the result is -16.
    QTest::newRow("negated hex") << "-$10" << Number << -16;
    QTest::newRow("blanks before hex") << " 0x10" << Number << 16;

    QTest::newRow("empty") << "" << NotANumber << 0;
    QTest::newRow("blanks only") << "   " << NotANumber << 0;
    QTest::newRow("sign only") << "-" << NotANumber << 0;
    QTest::newRow("two signs") << "+-1" << NotANumber << 0;
    // Blanks are accepted before the number only. TextToCardNumber is more lenient, see
    // cardNumber_data().
    QTest::newRow("trailing blank") << "1 " << NotANumber << 0;
    QTest::newRow("inner blank") << "4 2" << NotANumber << 0;
    QTest::newRow("blank after sign") << "- 1" << NotANumber << 0;
    QTest::newRow("letters") << "abc" << NotANumber << 0;
    QTest::newRow("digits then letter") << "12a" << NotANumber << 0;
    QTest::newRow("exponent") << "1e3" << NotANumber << 0;
    // Only the space counts as a leading blank here, a tab does not.
    QTest::newRow("tab before") << "\t12" << NotANumber << 0;
    QTest::newRow("above range") << "2147483648" << NotANumber << 0;
    QTest::newRow("below range") << "-2147483649" << NotANumber << 0;
    // Too large for 64 bits as well, so reading into a wider integer and checking the range
    // afterwards would not be enough.
    QTest::newRow("far above range") << "99999999999999999999999" << NotANumber << 0;
    QTest::newRow("prefix without digits") << "$" << NotANumber << 0;
    QTest::newRow("0x without digits") << "0x" << NotANumber << 0;
    QTest::newRow("bad hex digit") << "$1G" << NotANumber << 0;
    QTest::newRow("nine hex digits") << "$100000000" << NotANumber << 0;
    // The value would fit in 32 bits, but the limit is eight hex digits with leading zeros
    // counted.
    QTest::newRow("nine hex digits, leading zero") << "$0FFFFFFFF" << NotANumber << 0;
    QTest::newRow("double prefix") << "$0x1" << NotANumber << 0;
    // Only the ASCII digits are accepted, although QChar::isDigit() is true for these characters
    // too.
    QTest::newRow("arabic digits") << QString::fromUtf8("١٢") << NotANumber << 0;
    QTest::newRow("fullwidth digit") << QString::fromUtf8("１") << NotANumber << 0;
}

// Runs both functions on the same text. The optional can tell "0" from "abc", while
// TextToInteger32 gives 0 for both.
void tst_IntegerConversion::parse32()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(qint32, value);

    const std::optional<qint32> parsed = ParseInteger32(text);
    QCOMPARE(parsed.has_value(), isNumber);
    // The optional may only be dereferenced when it holds a value, so the comparison is left out
    // for refused texts.
    if (isNumber)
        QCOMPARE(*parsed, value);
    QCOMPARE(TextToInteger32(text), value);
}

void tst_IntegerConversion::parse64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<qint64>("value");

    // One above the largest qint32, and refused by the 32-bit table for that reason.
    QTest::newRow("above 32 bits") << "2147483648" << Number << Q_INT64_C(2147483648);
    QTest::newRow("largest") << "9223372036854775807" << Number << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-9223372036854775808" << Number << std::numeric_limits<qint64>::min();
    QTest::newRow("minus one") << "-1" << Number << Q_INT64_C(-1);
    QTest::newRow("blank then 42") << " 42" << Number << Q_INT64_C(42);
    QTest::newRow("16 hex digits") << "$FFFFFFFFFFFFFFFF" << Number << Q_INT64_C(-1);
    // Ten hex digits are 40 bits, so the result is 2^40 - 1 = 1099511627775. The top bit of the
    // qint64 stays clear and the value positive.
    QTest::newRow("10 hex digits") << "0xFFFFFFFFFF" << Number << Q_INT64_C(1099511627775);

    QTest::newRow("above range") << "9223372036854775808" << NotANumber << Q_INT64_C(0);
    QTest::newRow("below range") << "-9223372036854775809" << NotANumber << Q_INT64_C(0);
    // Sixteen hex digits fill the 64 bits, so the 17th is one too many.
    QTest::newRow("17 hex digits") << "$10000000000000000" << NotANumber << Q_INT64_C(0);
    QTest::newRow("42 then blank") << "42 " << NotANumber << Q_INT64_C(0);
    QTest::newRow("4 blank 2") << "4 2" << NotANumber << Q_INT64_C(0);
}

void tst_IntegerConversion::parse64()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(qint64, value);

    const std::optional<qint64> parsed = ParseInteger64(text);
    QCOMPARE(parsed.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*parsed, value);
    QCOMPARE(TextToInteger64(text), value);
}

// Same blanks and signs as above but no hex prefix. A refused text gives 0, so the caller cannot
// tell it from a real zero.
void tst_IntegerConversion::decimalOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");

    QTest::newRow("decimal") << "0120" << 120;
    QTest::newRow("blanks and sign") << "  -1" << -1;
    QTest::newRow("plus") << "+12" << 12;
    // Read as hex this would be 18, so the 0 shows that the prefix was refused.
    QTest::newRow("hex is no decimal") << "$12" << 0;
    QTest::newRow("0x is no decimal") << "0x12" << 0;
    QTest::newRow("trailing blank") << "12 " << 0;
    QTest::newRow("out of range") << "2147483648" << 0;
    QTest::newRow("empty") << "" << 0;
}

void tst_IntegerConversion::decimalOnly()
{
    QFETCH(QString, text);
    QFETCH(qint32, value);
    QCOMPARE(DecimalTextToInteger32(text), value);
}

// Digits without a sign may use the whole unsigned range. A text with a sign has to fit in a
// qint64, whose bits are then taken as unsigned.
void tst_IntegerConversion::cardNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("number");

    QTest::newRow("plain") << "1234567" << Q_UINT64_C(1234567);
    QTest::newRow("leading zeros") << "0042" << Q_UINT64_C(42);
    QTest::newRow("blank then 42") << " 42" << Q_UINT64_C(42);
    // A blank typed or pasted after the digits is no part of the card number.
    QTest::newRow("42 then blank") << "42 " << Q_UINT64_C(42);
    // Tabs are dropped at both ends as well, unlike in the 32-bit parser. A blank between digits
    // still makes the text invalid.
    QTest::newRow("blanks and tabs around") << " \t777 \t" << Q_UINT64_C(777);
    QTest::newRow("blanks around -1") << " -1 " << std::numeric_limits<quint64>::max();
    QTest::newRow("4 blank 2") << "4 2" << Q_UINT64_C(0);
    QTest::newRow("empty") << "" << Q_UINT64_C(0);
    QTest::newRow("letters") << "abc" << Q_UINT64_C(0);
    QTest::newRow("minus one is all bits") << "-1" << std::numeric_limits<quint64>::max();
    QTest::newRow("plus sign") << "+5" << Q_UINT64_C(5);
    QTest::newRow("hex") << "$FFFFFFFFFF" << Q_UINT64_C(1099511627775);
    QTest::newRow("hex all bits") << "0xFFFFFFFFFFFFFFFF" << std::numeric_limits<quint64>::max();
    QTest::newRow("signed largest") << "9223372036854775807" << Q_UINT64_C(9223372036854775807);
    // 2^63 is accepted here because it has no sign. With a "+" in front, a few cases further down,
    // the same digits give 0.
    QTest::newRow("just above signed range") << "9223372036854775808" << Q_UINT64_C(9223372036854775808);
    QTest::newRow("unsigned largest") << "18446744073709551615" << std::numeric_limits<quint64>::max();
    // The limit is on the value and not on the number of digits, so zeros in front do no harm.
    QTest::newRow("unsigned largest, blanks and zeros")
        << "  0018446744073709551615" << std::numeric_limits<quint64>::max();
    QTest::newRow("above unsigned range") << "18446744073709551616" << Q_UINT64_C(0);
    QTest::newRow("signed text above range") << "+9223372036854775808" << Q_UINT64_C(0);
    QTest::newRow("negative below range") << "-9223372036854775809" << Q_UINT64_C(0);
    // -2^63 has only the top bit set, and as an unsigned number that is 2^63 =
    // 9223372036854775808.
    QTest::newRow("most negative") << "-9223372036854775808" << Q_UINT64_C(9223372036854775808);
}

void tst_IntegerConversion::cardNumber()
{
    QFETCH(QString, text);
    QFETCH(quint64, number);
    QCOMPARE(TextToCardNumber(text), number);
}

void tst_IntegerConversion::cardNumberTextRoundTrip_data()
{
    QTest::addColumn<quint64>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << Q_UINT64_C(0) << "0";
    QTest::newRow("small") << Q_UINT64_C(1234567890123) << "1234567890123";
    // From here on the top bit is set, so formatting the number as signed would print a minus
    // sign.
    QTest::newRow("2^63") << Q_UINT64_C(9223372036854775808) << "9223372036854775808";
    QTest::newRow("2^64 - 2") << Q_UINT64_C(18446744073709551614) << "18446744073709551614";
    QTest::newRow("all bits") << std::numeric_limits<quint64>::max() << "18446744073709551615";
}

void tst_IntegerConversion::cardNumberTextRoundTrip()
{
    QFETCH(quint64, number);
    QFETCH(QString, text);
    QCOMPARE(CardNumberText(number), text);
    // The exact text is checked first and then the way back, so two errors that cancel each other
    // out would still be noticed.
    QCOMPARE(TextToCardNumber(CardNumberText(number)), number);
}

// Row indexes count from 0 and ordinals from 1, padded with blanks on the left to three
// characters: 9 becomes " 10".
void tst_IntegerConversion::ordinalText_data()
{
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<QString>("text");

    QTest::newRow("row 0") << 0 << "  1";
    QTest::newRow("row 9") << 9 << " 10";
    QTest::newRow("row 99") << 99 << "100";
    QTest::newRow("row 250") << 250 << "251";
}

void tst_IntegerConversion::ordinalText()
{
    QFETCH(int, rowIndex);
    QFETCH(QString, text);
    QCOMPARE(OrdinalText(rowIndex), text);
}

// Valid texts follow the same form as in parse32_data(), with leading blanks, a sign and hex: $1F
// is 16 + 15 = 31.
void tst_IntegerConversion::strictToInt()
{
    QCOMPARE(StrictToInt(QStringLiteral("19200")), 19200);
    QCOMPARE(StrictToInt(QStringLiteral(" -3")), -3);
    QCOMPARE(StrictToInt(QStringLiteral("$1F")), 31);
}

// The message shows the refused text unchanged between doubled single quotes, which is why an
// empty text leaves four quotes in a row.
void tst_IntegerConversion::strictToIntRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << "" << "'''' is not a valid integer value";
    QTest::newRow("dashes") << "-----" << "''-----'' is not a valid integer value";
    // The blank stays visible inside the quotes; trimming the text for the message would hide the
    // reason for the refusal.
    QTest::newRow("trailing blank") << "1 " << "''1 '' is not a valid integer value";
    QTest::newRow("above 32 bits") << "2147483648" << "''2147483648'' is not a valid integer value";
    QTest::newRow("cyrillic") << QString::fromUtf8("нет") << QString::fromUtf8("''нет'' is not a valid integer value");
}

void tst_IntegerConversion::strictToIntRefuses()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    try {
        // Has to throw. If it returns, the next line fails the test.
        StrictToInt(text);
        QFAIL("no ConversionError");
    } catch (const ConversionError &error) {
        QCOMPARE(error.message(), message);
        // what() must carry the same message as UTF-8, which the Cyrillic case would show if
        // another encoding were used.
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    // Converts once more to show that a caller who catches only std::runtime_error gets the
    // exception as well.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, StrictToInt(text));
}

// No application object is created, as the conversions need neither an event loop nor a GUI.
QTEST_APPLESS_MAIN(tst_IntegerConversion)
#include "tst_integerconversion.moc"
