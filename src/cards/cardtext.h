// Texts of the card grid: card numbers and row ordinals.
#ifndef CARDS_CARDTEXT_H
#define CARDS_CARDTEXT_H

#include <QString>
#include <QStringView>

#include <optional>

namespace cards {

// A card number, unsigned 64-bit; 0 means no card.
using CardNumber = quint64;

// The card number a cell or reply text names; 0 when it names none.
// Blanks (white space) before and after the number are skipped.
// A plain unsigned decimal text (digits only, no sign) up to
// 18446744073709551615 reads as that number, so every number the grid shows
// survives a read and a write back. Every other text is read as a signed
// 64-bit number (integerconversion.h) whose bits are the card number: "-1"
// and "$FFFFFFFFFFFFFFFF" name the card with all 64 bits set.
CardNumber TextToCardNumber(QStringView text);

// The same reading, strict: nothing for a text that names no number, so that
// "0" and "abc" can be told apart.
std::optional<CardNumber> ParseCardNumber(QStringView text);

// Whether a text that reads as a card number says it plainly: decimal digits
// only, between blanks. "-1", "0xFF", "$100" and "x1F" read as numbers a
// person hardly meant (all 64 bits set, hexadecimal), so they are pointed out.
bool IsPlainCardNumberText(QStringView text);

// The card number in plain unsigned decimal, without leading zeros or blanks.
QString CardNumberText(CardNumber number);

// The ordinal shown for the row at rowIndex (from 0): rowIndex + 1
// right-aligned in three characters, so row 0 shows "  1".
QString OrdinalText(int rowIndex);

} // namespace cards

#endif
