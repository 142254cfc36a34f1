// Reading the event log's colours back from the window's QTextEdit: the
// colour of a line is the foreground of its first character.
#ifndef TESTS_SUPPORT_LOGCOLOURS_H
#define TESTS_SUPPORT_LOGCOLOURS_H

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

inline QColor LogLineColour(const QTextBlock &block)
{
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return cursor.charFormat().foreground().color();
}

// The non-empty lines of the log shown in red.
inline QStringList RedLogLines(const QTextEdit &log)
{
    QStringList red;
    for (QTextBlock block = log.document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty() && LogLineColour(block) == QColor(255, 0, 0))
            red << block.text();
    }
    return red;
}

#endif
