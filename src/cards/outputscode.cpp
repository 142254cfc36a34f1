/*
 * Converts the outputs code between its cell text and the packed word of a card record. Each
 * direction replaces an action above OutputHold with "nothing", so neither passes on an unknown
 * action.
 */
#include "cards/outputscode.h"

#include "cards/integerconversion.h"

namespace cards {

namespace {

// Each output takes a group of 3 bits in the packed word.
constexpr int BitsPerOutput = 3;
constexpr quint32 OutputMask = (1u << BitsPerOutput) - 1;

// Three bits can hold 0 to 7; 3 to 7 name no action and become "0".
QChar actionCharacter(quint32 digit)
{
    return QChar(u'0' + char16_t(digit > OutputHold ? OutputNothing : digit));
}

} // namespace

QString NormaliseOutputsCode(QStringView text, quint32 ceiling)
{
    // A negative number turns into a large unsigned one: "-1" becomes 4294967295, exceeds the
    // ceiling and ends as "0000".
    quint32 value = quint32(TextToInteger32(text));
    if (value > ceiling)
        value = 0;
    QString code = QString::asprintf("%04u", value);
    // With ceiling 9999, "1935" becomes "1000".
    for (QChar &c : code) {
        if (c > QLatin1Char('0' + OutputHold))
            c = QLatin1Char('0');
    }
    return code;
}

quint32 PackOutputsCode(QStringView code)
{
    quint32 word = 0;
    for (int i = 0; i < OutputCount; ++i) {
        quint32 digit = OutputNothing;
        if (i < code.size()) {
            const char16_t u = code[i].unicode();
            if (u >= u'0' && u <= u'0' + OutputHold)
                digit = quint32(u - u'0');
        }
        // For "2101" the word grows 2, 17, 136, 1089.
        word = (word << BitsPerOutput) + digit;
    }
    return word;
}

QString UnpackOutputsCode(quint32 word)
{
    if (word > AnyFourDigitCeiling)
        word = 0;
    QString code(OutputCount, QLatin1Char('0'));
    for (int output = 1; output <= OutputCount; ++output) {
        // For 1089, output 1 is 1089 & 7 = 1 and output 4 is 1089 >> 9 = 2.
        const quint32 digit = (word >> (BitsPerOutput * (output - 1))) & OutputMask;
        code[OutputCharacterIndex(output)] = actionCharacter(digit);
    }
    return code;
}

} // namespace cards
