// The outputs code: the action of each of the reader's four outputs.
//
// As text, an OutputsCode is four characters "0" (nothing), "1" (pulse) or
// "2" (hold); from left to right they are outputs 4, 3, 2 and 1, so the
// rightmost character is output 1. In a card record the code is packed into
// 3 bits per output: bits 0-2 output 1, 3-5 output 2, 6-8 output 3, 9-11 output 4.
#ifndef CARDS_OUTPUTSCODE_H
#define CARDS_OUTPUTSCODE_H

#include <QString>
#include <QStringView>

namespace cards {

// Number of outputs of the reader, and so characters of an outputs code.
constexpr int OutputCount = 4;

// Actions of one output, as digit and as item index of its combo box.
constexpr int OutputNothing = 0;
constexpr int OutputPulse = 1;
constexpr int OutputHold = 2;

// Ceilings of NormaliseOutputsCode: any four-digit value is cleaned digit by
// digit (write to the reader, the output boxes); the Enter key in the outputs
// column takes only values up to the largest valid code, others become "0000".
constexpr quint32 AnyFourDigitCeiling = 9999;
constexpr quint32 LargestValidOutputsCode = 2222;

// The code of a new entry: all four outputs do nothing.
inline QString NoActionsCode() { return QStringLiteral("0000"); }

// Turns whatever a cell holds into an OutputsCode: the text read as a 32-bit
// number (0 when it is none), taken as unsigned, 0 when above the ceiling,
// written as four digits with leading zeros, each digit above 2 made "0".
// The ceiling is at most AnyFourDigitCeiling.
QString NormaliseOutputsCode(QStringView text, quint32 ceiling);

// Packs an OutputsCode into the record's word: for each character from the
// left, shift left by 3 and add its digit; a digit above 2, another
// character or a missing character counts as 0. "2101" gives 1089.
quint32 PackOutputsCode(QStringView code);

// The OutputsCode of a record's word: a word above 9999 gives "0000"; else
// each output's 3 bits give its digit, a digit above 2 becomes 0, bits 12
// and up are ignored. 1089 gives "2101", 5266 gives "2222".
QString UnpackOutputsCode(quint32 word);

// Position of output n (1 to 4) in an OutputsCode, counted from 0 at the left.
constexpr int OutputCharacterIndex(int output) { return OutputCount - output; }

} // namespace cards

#endif
