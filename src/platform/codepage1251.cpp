#include "platform/codepage1251.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr unsigned FirstUpperByte = 0x80;
constexpr qsizetype UpperByteCount = 128;

// The characters of the bytes 80 to FF, in order.
constexpr std::array<char16_t, UpperByteCount> UpperCharacters = {
    // 80: Ђ Ѓ ‚ ѓ „ … † ‡ € ‰ Љ ‹ Њ Ќ Ћ Џ
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    // 90: ђ ‘ ’ “ ” • – — (98: U+0098) ™ љ › њ ќ ћ џ
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    // A0: no-break space Ў ў Ј ¤ Ґ ¦ § Ё © Є « ¬ soft hyphen ® Ї
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    // B0: ° ± І і ґ µ ¶ · ё № є » ј Ѕ ѕ ї
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // C0 to FF: А to я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The same table the other way: (character, byte) sorted by character.
using CharacterByte = std::pair<char16_t, unsigned char>;
constexpr std::array<CharacterByte, UpperByteCount> sortedByCharacter()
{
    std::array<CharacterByte, UpperByteCount> pairs{};
    for (qsizetype i = 0; i < UpperByteCount; ++i)
        pairs[i] = {UpperCharacters[i], static_cast<unsigned char>(FirstUpperByte + i)};
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}
constexpr std::array<CharacterByte, UpperByteCount> UpperBytes = sortedByCharacter();

// A table of 128 different characters, or the way back would be ambiguous.
static_assert(std::adjacent_find(UpperBytes.begin(), UpperBytes.end(),
                                 [](const CharacterByte &a, const CharacterByte &b) { return a.first == b.first; })
              == UpperBytes.end());

// Unicode's default-ignorable characters (format controls, variation
// selectors, fillers, tags), which the code page lacks but for the soft
// hyphen: invisible, so they are left out, as ICU's converter for this code
// page leaves them out, rather than written as a SUB.
bool IsDefaultIgnorable(char32_t c)
{
    constexpr std::pair<char32_t, char32_t> Ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(Ranges), std::end(Ranges),
                       [c](const auto &range) { return c >= range.first && c <= range.second; });
}

} // namespace

QString DecodeWindows1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = value < FirstUpperByte ? QChar(char16_t(value)) : QChar(UpperCharacters[value - FirstUpperByte]);
    }
    return text;
}

QByteArray EncodeWindows1251(QStringView text, bool *unmappable)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool metUnmappable = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < FirstUpperByte) {
            bytes.append(char(unit));
            continue;
        }
        const auto found = std::lower_bound(UpperBytes.begin(), UpperBytes.end(), unit,
                                            [](const CharacterByte &pair, char16_t c) { return pair.first < c; });
        if (found != UpperBytes.end() && found->first == unit) {
            bytes.append(char(found->second));
            continue;
        }
        metUnmappable = true;
        // A character beyond the BMP is one character; half of a pair alone
        // is none, and stands as a SUB.
        char32_t character = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            character = QChar::surrogateToUcs4(unit, text[++i].unicode());
        if (!QChar::isSurrogate(character) && IsDefaultIgnorable(character))
            continue;
        bytes.append(Windows1251Substitute);
    }
    if (metUnmappable && unmappable)
        *unmappable = true;
    return bytes;
}
