#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// The five numbers of the window state, in the order they stand in CR.ini:
// top, left, width and height of the window's frame, then the read-on-connect
// check box (ticked when above 0).
inline constexpr int WindowStateFieldCount = 5;

struct WindowStateNumbers
{
    std::array<int, WindowStateFieldCount> values{}; // the numbers read; 0 for those not read
    int count = 0;                                    // how many were read
    bool maximized = false; // a sixth number above 0 after the five: the window was maximized
};

// Reads text as the C format "%d,%d,%d,%d,%d" does: before each number white
// space and a sign may stand, each comma must follow its number at once, the
// reading stops at the first text that does not fit, and whatever follows
// the fifth number is ignored but for the maximized mark: a comma and a
// sixth number, above 0 when the window was closed maximized. A number beyond
// the 32-bit range reads as the range's nearest end.
WindowStateNumbers ParseWindowState(QByteArrayView text);

// "%d,%d,%d,%d,%d" of the five numbers.
QByteArray FormatWindowState(const std::array<int, WindowStateFieldCount> &values);

// The window state's text as CR.ini in dataFolder holds it (key "MainForm"
// of section "COMMON"), empty where there is none. A CR.ini that exists but
// is not read (not a regular file, too large, unreadable) counts as one
// without the key; *problem is then the text for a red line saying so, and
// empty otherwise.
QByteArray ReadWindowStateText(const QString &dataFolder, QString *problem);

// Writes the window state's text into CR.ini in dataFolder. Throws
// IniFile::WriteError ("Unable to write to <path>") when it cannot be written.
void WriteWindowStateText(const QString &dataFolder, const QByteArray &text);

