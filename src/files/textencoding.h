// The encodings in which the card table's files come: Windows-1251 (what a
// Russian-language Windows writes as "ANSI"), UTF-8 with or without its
// byte-order mark, and UTF-16 with its mark (a spreadsheet's "Unicode text").
#ifndef CARDS_TEXTENCODING_H
#define CARDS_TEXTENCODING_H

#include <QByteArrayView>
#include <QString>

namespace cards {

enum class TextEncoding {
    Windows1251,
    Utf8,
    Utf16LittleEndian,
    Utf16BigEndian,
};

// Whether bytes are UTF-8: they start with the UTF-8 byte-order mark, or are
// valid UTF-8 holding some non-ASCII text and no C1 control character
// (U+0080 to U+009F) or noncharacter; anything else is taken for
// Windows-1251. The tool writes its files in Windows-1251 only when they do
// not read as UTF-8 by this test, so that they always read back as written.
// Plain ASCII is not taken for UTF-8 (it reads the same either way).
bool ReadsAsUtf8(QByteArrayView data);

// The encoding told by a byte-order mark, else UTF-8 when ReadsAsUtf8, else
// Windows-1251.
TextEncoding DetectTextEncoding(QByteArrayView data);

// The text the bytes hold in that encoding, without a byte-order mark.
QString DecodeText(QByteArrayView data, TextEncoding encoding);

// How the encoding is named to the user.
QString TextEncodingName(TextEncoding encoding);

} // namespace cards

#endif
