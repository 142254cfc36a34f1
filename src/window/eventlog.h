#pragma once

#include <QColor>
#include <QString>

class QTextEdit;

// Appends text as a new last line of the log in the colour of the code
// (LogColour), then leaves the caret after it with nothing selected and the
// newest line in view.
void ColorLog(QTextEdit *log, const QString &text, int colour);

// Gives length characters from start the colour, keeping the box's selection.
void SetColourText(QTextEdit *edit, int start, int length, const QColor &colour);
