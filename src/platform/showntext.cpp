/*
 * Makes text from outside showable by writing control and text-reordering characters as visible
 * escapes. ShownBytes walks raw bytes, cuts out one valid UTF-8 sequence at a time and passes it
 * to ShownText; a byte that starts none is escaped alone. ShownText and NeedsEscaping share one
 * test, so they agree on what changes. ShownValue only shortens and escapes nothing.
 */
#include "platform/showntext.h"

namespace {

constexpr char32_t LastC0Control = 0x1f;
constexpr char32_t Delete = 0x7f;
constexpr char32_t LastC1Control = 0x9f;
constexpr char32_t LineFeed = 0x0a;

bool IsBidiControl(char32_t c)
{
    return c == 0x061c                     // Arabic letter mark
           || c == 0x200e || c == 0x200f   // left-to-right and right-to-left marks
           || (c >= 0x202a && c <= 0x202e) // embeddings, pop, overrides
           || (c >= 0x2066 && c <= 0x2069); // isolates
}

bool IsEscaped(char32_t c, LineBreaks lineBreaks)
{
    // Decided before the ranges below: a line feed also lies in C0 and would be escaped there even
    // when line breaks are kept.
    if (c == LineFeed)
        return lineBreaks == LineBreaks::Escaped;
    return c <= LastC0Control || (c >= Delete && c <= LastC1Control) || IsBidiControl(c);
}

void AppendEscape(QString &out, char32_t c)
{
    if (c <= Delete)
        out += QString::asprintf("\\x%02x", unsigned(c));
    else
        out += QString::asprintf("\\u%04x", unsigned(c));
}

void AppendByteEscape(QString &out, unsigned char byte)
{
    out += QString::asprintf("\\x%02x", unsigned(byte));
}

// The length of the valid UTF-8 sequence at pos, or 0 when the byte there
// does not start one (overlong forms and surrogates are not valid).
qsizetype ValidSequenceLength(QByteArrayView bytes, qsizetype pos)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // These bounds hold for the second byte only, and some leads narrow them: ED A0 80 would be a
    // surrogate and fails, as A0 is above 9F.
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end when a sequence is
    // cut short.
    if (pos + length > bytes.size())
        return 0;
    if (at(pos + 1) < low || at(pos + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (at(pos + i) < 0x80 || at(pos + i) > 0xbf)
            return 0;
    }
    return length;
}

} // namespace

QString ShownText(QStringView text, LineBreaks lineBreaks)
{
    if (!NeedsEscaping(text, lineBreaks))
        return text.toString();
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsEscaped(c.unicode(), lineBreaks))
            AppendEscape(out, c.unicode());
        else
            out += c;
    }
    return out;
}

QString ShownBytes(QByteArrayView utf8, LineBreaks lineBreaks)
{
    QString out;
    out.reserve(utf8.size());
    qsizetype pos = 0;
    while (pos < utf8.size()) {
        const qsizetype length = ValidSequenceLength(utf8, pos);
        if (length == 0) {
            AppendByteEscape(out, static_cast<unsigned char>(utf8[pos]));
            // One byte only, so that what follows is tried afresh: E2 82 41 is shown as
            // "\xe2\x82A".
            ++pos;
            continue;
        }
        out += ShownText(QString::fromUtf8(utf8.sliced(pos, length)), lineBreaks);
        pos += length;
    }
    return out;
}

bool NeedsEscaping(QStringView text, LineBreaks lineBreaks)
{
    for (const QChar c : text) {
        if (IsEscaped(c.unicode(), lineBreaks))
            return true;
    }
    return false;
}

QString ShownValue(QStringView text)
{
    if (text.size() <= MaxShownValueChars)
        return text.toString();
    qsizetype kept = MaxShownValueChars;
    // Never half of a surrogate pair.
    if (text[kept - 1].isHighSurrogate())
        --kept;
    return text.left(kept).toString() + QChar(0x2026);
}
