#include "window/eventlog.h"

#include "platform/logsink.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

QColor ColourOf(int code)
{
    switch (code) {
    case LogColour::Red:
        return QColor(255, 0, 0);
    case LogColour::Green:
        return QColor(0, 128, 0);
    default:
        return QColor(0, 0, 0);
    }
}

} // namespace

void ColorLog(QTextEdit *log, const QString &text, int colour)
{
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    // The log's text always ends with a line break once a line has been
    // appended; the design text "mLog" has none, so it gets one first.
    if (!cursor.block().text().isEmpty())
        cursor.insertBlock();
    cursor.insertText(text, QTextCharFormat());
    cursor.insertBlock();
    log->setTextCursor(cursor);

    const int pos = cursor.position();
    const int length = static_cast<int>(text.size());
    log->ensureCursorVisible();
    SetColourText(log, pos - length - 1, length, ColourOf(colour));
}

void SetColourText(QTextEdit *edit, int start, int length, const QColor &colour)
{
    if (length <= 0 || start < 0)
        return;
    const QTextCursor saved = edit->textCursor();
    QTextCursor range(edit->document());
    range.setPosition(start);
    range.setPosition(start + length, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(colour);
    range.mergeCharFormat(format);
    edit->setTextCursor(saved);
}
