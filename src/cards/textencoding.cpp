#include "cards/textencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace cards {

namespace {

// Byte-order marks.
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LittleEndianBom[] = "\xFF\xFE";
constexpr char Utf16BigEndianBom[] = "\xFE\xFF";

// Characters besides ASCII that a Russian text in UTF-8 is made of. Windows-1251
// text is valid UTF-8 only by chance, and then it decodes to other characters:
// "ВЁ" (c2 a8) gives "¨".
bool IsUtf8TextCharacter(QChar c)
{
    constexpr char16_t CyrillicFirst = 0x0400;
    constexpr char16_t CyrillicLast = 0x04FF;
    constexpr char16_t Punctuation[] = {
        0x2116, // №
        0x00AB, 0x00BB, // « »
        0x2013, 0x2014, // – —
        0x2018, 0x2019, 0x201C, 0x201D, 0x201E, // ‘ ’ “ ” „
        0x2026, // …
    };
    const char16_t code = c.unicode();
    return (code >= CyrillicFirst && code <= CyrillicLast)
           || std::find(std::begin(Punctuation), std::end(Punctuation), code) != std::end(Punctuation);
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

bool Windows1251Available()
{
    return QStringEncoder(Windows1251Name).isValid() && QStringDecoder(Windows1251Name).isValid();
}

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
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 || IsUtf8TextCharacter(c); });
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
    case TextEncoding::Windows1251: {
        QStringDecoder decoder(Windows1251Name, QStringConverter::Flag::Stateless);
        return decoder.isValid() ? decoder.decode(data) : QString();
    }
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
