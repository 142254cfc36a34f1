// Conversions from the texts of cells and reader replies to integers.
//
// A number text is: any leading blanks (spaces), an optional "+" or "-", then
// either decimal digits, or one of the prefixes "$", "x", "X", "0x", "0X"
// followed by hexadecimal digits, and nothing after the digits, not even a
// blank. A decimal value must lie in the signed range of the width; a
// hexadecimal text may have at most as many digits as the width holds
// (8 or 16) and gives those bits, so "$FFFFFFFF" is -1 at 32 bits. A sign
// before a hexadecimal number negates it within the width.
#ifndef CARDS_INTEGERCONVERSION_H
#define CARDS_INTEGERCONVERSION_H

#include <QString>
#include <QStringView>

#include <optional>

namespace cards {

// The number a text holds, or nothing when it is not a number text.
std::optional<qint32> ParseInteger32(QStringView text);
std::optional<qint64> ParseInteger64(QStringView text);

// The same conversions, lenient: a text that is not a number gives 0.
qint32 TextToInteger32(QStringView text);
qint64 TextToInteger64(QStringView text);

// A 32-bit signed decimal number: leading blanks and a sign, decimal digits
// only (no hexadecimal prefix), nothing after; 0 when it is not such a number.
qint32 DecimalTextToInteger32(QStringView text);

// The strict 32-bit conversion of the reader settings: throws ConversionError
// (conversionerror.h) for a text that is not a number, the empty text included.
qint32 StrictToInt(const QString &text);

} // namespace cards

#endif
