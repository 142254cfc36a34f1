#pragma once

#include "platform/logsink.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <utility>

// Keeps every event log line a module writes, with its colour, for the test to
// compare. A test that needs the lines among other recorded events passes a
// hook that is told each line as it arrives.
class RecordingLog final : public LogSink
{
public:
    using LineHook = std::function<void(const QString &text, int colour)>;

    // One log line as a value, for comparing whole logs with their colours.
    struct Line
    {
        QString text;
        int colour = LogColour::Black;

        friend bool operator==(const Line &, const Line &) = default;
        friend char *toString(const Line &line)
        {
            return QTest::toString(QStringLiteral("%1 (colour %2)").arg(line.text).arg(line.colour));
        }
    };

    RecordingLog() = default;
    explicit RecordingLog(LineHook onLine) : m_onLine(std::move(onLine)) {}

    void ColorLog(const QString &text, int colour) override
    {
        lines << text;
        colours << colour;
        if (m_onLine)
            m_onLine(text, colour);
    }

    QList<Line> entries() const
    {
        QList<Line> result;
        for (qsizetype i = 0; i < lines.size(); ++i)
            result.append({lines[i], colours[i]});
        return result;
    }

    QStringList redLines() const
    {
        QStringList red;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (colours[i] == LogColour::Red)
                red << lines[i];
        }
        return red;
    }

    void clear()
    {
        lines.clear();
        colours.clear();
    }

    QStringList lines;
    QList<int> colours;

private:
    LineHook m_onLine;
};
