/*
 * Turns texts into integers through one parser, parseInteger, whose result is empty when the text
 * breaks the number rules. The 32-bit and 64-bit functions differ in the width and in whether a
 * hexadecimal prefix is accepted. On top of that result sit three ways to treat a bad text: an
 * empty optional, 0, or a thrown ConversionError.
 */
#include "cards/integerconversion.h"

#include "cards/conversionerror.h"

#include <limits>

namespace cards {

namespace {

constexpr int BitsPerHexDigit = 4;
constexpr quint64 DecimalBase = 10;

enum class Radix { DecimalOnly, DecimalOrHex };

int decimalDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') ? int(u - u'0') : -1;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return int(u - u'0');
    if (u >= u'a' && u <= u'f')
        return int(u - u'a') + 10;
    if (u >= u'A' && u <= u'F')
        return int(u - u'A') + 10;
    return -1;
}

// Reads a number text at the given width. The result holds the value
// sign-extended to 64 bits, so it always fits the width's signed type.
template <int Bits>
std::optional<qint64> parseInteger(QStringView text, Radix radix)
{
    static_assert(Bits == 32 || Bits == 64);
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text[i] == u' ')
        ++i;

    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    if (radix == Radix::DecimalOrHex && i < size) {
        if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X') {
            hex = true;
            i += 1;
        } else if (text[i] == u'0' && i + 1 < size && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
            hex = true;
            i += 2;
        }
    }
    // Nothing is left after the blanks, sign and prefix, so "", "-" and "$" are refused here;
    // otherwise the digit loops would run zero times and give 0.
    if (i == size)
        return std::nullopt;

    quint64 magnitude = 0;
    if (hex) {
        // Leading zeros count too: "$000000001" has nine digits and is refused at 32 bits. The cap
        // also keeps the shifts below from pushing bits out of magnitude.
        if (size - i > Bits / BitsPerHexDigit)
            return std::nullopt;
        for (; i < size; ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                return std::nullopt;
            magnitude = (magnitude << BitsPerHexDigit) | quint64(digit);
        }
        // Unsigned subtraction wraps, and the 32-bit branch keeps the low half: "-$1" gives all
        // ones, read as -1, and "-$FFFFFFFF" gives 1.
        const quint64 bits = negative ? quint64(0) - magnitude : magnitude;
        if constexpr (Bits == 32)
            return qint64(qint32(quint32(bits)));
        else
            return qint64(bits);
    }

    using Signed = std::conditional_t<Bits == 32, qint32, qint64>;
    const quint64 largestPositive = quint64(std::numeric_limits<Signed>::max());
    // The negative side reaches one further: 2147483648 is accepted at 32 bits only after a minus.
    const quint64 limit = negative ? largestPositive + 1 : largestPositive;
    for (; i < size; ++i) {
        const int digit = decimalDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        // Tests before multiplying, so magnitude cannot overflow. With limit 2147483647 and
        // magnitude 214748364, digit 7 passes (2147483640 / 10 = 214748364), while digit 8 gives
        // 214748363 and is refused.
        if (magnitude > (limit - quint64(digit)) / DecimalBase)
            return std::nullopt;
        magnitude = magnitude * DecimalBase + quint64(digit);
    }
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart to
    // negate.
    return qint64(negative ? quint64(0) - magnitude : magnitude);
}

} // namespace

std::optional<qint32> ParseInteger32(QStringView text)
{
    const auto value = parseInteger<32>(text, Radix::DecimalOrHex);
    if (!value)
        return std::nullopt;
    return qint32(*value);
}

std::optional<qint64> ParseInteger64(QStringView text)
{
    return parseInteger<64>(text, Radix::DecimalOrHex);
}

qint32 TextToInteger32(QStringView text)
{
    return ParseInteger32(text).value_or(0);
}

qint64 TextToInteger64(QStringView text)
{
    return ParseInteger64(text).value_or(0);
}

qint32 DecimalTextToInteger32(QStringView text)
{
    return qint32(parseInteger<32>(text, Radix::DecimalOnly).value_or(0));
}

qint32 StrictToInt(const QString &text)
{
    const auto value = ParseInteger32(text);
    if (!value)
        throw ConversionError(text);
    return *value;
}

} // namespace cards
