#pragma once

#include <QString>

// Colour codes of event log lines.
namespace LogColour {
inline constexpr int Black = 0; // progress
inline constexpr int Red = 1;   // refusals and errors
inline constexpr int Green = 2;
} // namespace LogColour

// Where every module reports what it did: one line of the event log each.
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void ColorLog(const QString &text, int colour) = 0;
};
