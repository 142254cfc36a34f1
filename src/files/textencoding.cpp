#include "files/textencoding.h"

#include "platform/codepage1251.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>

namespace cards {

namespace {

// Byte-order marks.
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LittleEndianBom[] = "\xFF\xFE";
constexpr char Utf16BigEndianBom[] = "\xFE\xFF";

// Whether a character decoded from valid UTF-8 is one a text file holds.
// Windows-1251 text is valid UTF-8 only by chance: a capital letter from В to
// П (c2 to cf) before one of the marks 80 to bf makes a two-byte sequence. A
// mark from 80 to 9f (quotes, dashes, "…", Ђ to џ) then decodes to a C1
// control character, which no editor writes, so such bytes read as
// Windows-1251. Noncharacters are refused alike; any other character, Latin
// letters, signs and no-break spaces included, is text.
bool IsUtf8TextCharacter(char32_t codePoint)
{
    constexpr char32_t C1ControlFirst = 0x80;
    constexpr char32_t C1ControlLast = 0x9F;
    return !(codePoint >= C1ControlFirst && codePoint <= C1ControlLast) && !QChar::isNonCharacter(codePoint);
}

QByteArrayView bom(const char *mark)
{
    return QByteArrayView(mark, qsizetype(std::char_traits<char>::length(mark)));
}

// A UTF-16 file may hold half of a surrogate pair alone. That is no character
// and no file could hold it again, so it reads as U+FFFD, as the other
// decoders read bytes that are not text.
QString withLoneSurrogatesReplaced(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

bool ReadsAsUtf8(QByteArrayView data)
{
    if (data.startsWith(bom(Utf8Bom)))
        return true;
    const bool allAscii = std::all_of(data.begin(), data.end(), [](char byte) { return quint8(byte) < 0x80; });
    if (allAscii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (utf8.hasError())
        return false;
    const QList<uint> codePoints = text.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(),
                       [](uint codePoint) { return IsUtf8TextCharacter(char32_t(codePoint)); });
}

TextEncoding DetectTextEncoding(QByteArrayView data)
{
    if (data.startsWith(bom(Utf16LittleEndianBom)))
        return TextEncoding::Utf16LittleEndian;
    if (data.startsWith(bom(Utf16BigEndianBom)))
        return TextEncoding::Utf16BigEndian;
    return ReadsAsUtf8(data) ? TextEncoding::Utf8 : TextEncoding::Windows1251;
}

QString DecodeText(QByteArrayView data, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1251:
        return DecodeWindows1251(data);
    case TextEncoding::Utf8:
        if (data.startsWith(bom(Utf8Bom)))
            data = data.sliced(bom(Utf8Bom).size());
        return QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless).decode(data);
    case TextEncoding::Utf16LittleEndian:
        return withLoneSurrogatesReplaced(QStringDecoder(QStringDecoder::Utf16LE, QStringConverter::Flag::Stateless)
                                              .decode(data.sliced(bom(Utf16LittleEndianBom).size())));
    case TextEncoding::Utf16BigEndian:
        return withLoneSurrogatesReplaced(QStringDecoder(QStringDecoder::Utf16BE, QStringConverter::Flag::Stateless)
                                              .decode(data.sliced(bom(Utf16BigEndianBom).size())));
    }
    return QString();
}

QString TextEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1251:
        return QStringLiteral("Windows-1251");
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian:
        return QStringLiteral("UTF-16");
    }
    return QString();
}

} // namespace cards
