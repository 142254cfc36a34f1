/*
 * Turns cell text into card numbers and numbers back into text. Parsing tries plain unsigned
 * decimal first and hands whatever that rejects to the signed 64-bit reader.
 */
#include "cards/cardtext.h"

#include "cards/integerconversion.h"

#include <limits>

namespace cards {

namespace {

constexpr CardNumber DecimalBase = 10;

// An unsigned decimal text with nothing but leading blanks before the digits.
std::optional<CardNumber> parseUnsignedDecimal(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    // Without this test, empty or blank text would come out as 0.
    if (i == text.size())
        return std::nullopt;
    constexpr CardNumber largest = std::numeric_limits<CardNumber>::max();
    CardNumber value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const CardNumber digit = CardNumber(u - u'0');
        // Tested before multiplying, because unsigned arithmetic wraps silently. After
        // 1844674407370955161, digit 5 still fits, while digit 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (largest - digit) / DecimalBase)
            return std::nullopt;
        value = value * DecimalBase + digit;
    }
    return value;
}

} // namespace

std::optional<CardNumber> ParseCardNumber(QStringView text)
{
    // A blank typed or pasted after the digits is no part of the number.
    text = text.trimmed();
    if (const auto plain = parseUnsignedDecimal(text))
        return plain;
    // Decimal text too large for 64 bits also gets here, not only signed or hexadecimal forms.
    if (const auto bits = ParseInteger64(text))
        return CardNumber(*bits);
    return std::nullopt;
}

bool IsPlainCardNumberText(QStringView text)
{
    return parseUnsignedDecimal(text.trimmed()).has_value();
}

CardNumber TextToCardNumber(QStringView text)
{
    return ParseCardNumber(text).value_or(0);
}

QString CardNumberText(CardNumber number)
{
    return QString::number(number);
}

QString OrdinalText(int rowIndex)
{
    // The width is a minimum: rowIndex 999 gives "1000", uncut.
    return QString::asprintf("%3u", unsigned(rowIndex + 1));
}

} // namespace cards
