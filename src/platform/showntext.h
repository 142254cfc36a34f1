#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text that came from outside the tool (a device, another process, a file,
// the command line), made safe to show on a screen or a terminal: control
// characters (C0, DEL and C1), the characters that reorder text (bidi
// embeddings, overrides, isolates and marks) and bytes that are not UTF-8
// are written as escapes, "\x1b" for a C0 control, DEL or a stray byte,
// "\u202e" for any other. Everything else stays as it is.
enum class LineBreaks {
    Escaped, // a line break is escaped too: the text stays one line
    Kept,    // line feeds stand as they are (a text of several lines)
};

QString ShownText(QStringView text, LineBreaks lineBreaks = LineBreaks::Escaped);
// The bytes read as UTF-8, escaped as ShownText does.
QString ShownBytes(QByteArrayView utf8, LineBreaks lineBreaks = LineBreaks::Escaped);
// Whether ShownText would change the text.
bool NeedsEscaping(QStringView text, LineBreaks lineBreaks = LineBreaks::Escaped);

// A value that came from outside (a cell, a line of a file, an argument), as
// a message names it: whole when short, else its first MaxShownValueChars
// characters and "…", so that a mistaken 100,000-digit number costs a line,
// not the terminal. Card numbers (20 digits) and codes always stand whole.
inline constexpr qsizetype MaxShownValueChars = 40;
QString ShownValue(QStringView text);
