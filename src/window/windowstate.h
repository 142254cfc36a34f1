#pragma once

#include "state/windowstatetext.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRect>
#include <QString>

class QCheckBox;
class QWidget;

// The main window's place, size, maximized state and read-on-connect check
// box, kept between runs as the value of key "MainForm" in section "COMMON"
// of CR.ini. A window closed maximized keeps the place and size it returns to
// as the four numbers, followed by the five's check box number and ",1".
//
// Under a Wayland compositor a window neither learns nor chooses its place:
// the place is neither applied nor stored (the stored one is kept), and the
// size stored is the window's own, without decorations.
class WindowState
{
public:
    // platformName is the windowing system's (QGuiApplication::platformName()).
    explicit WindowState(QString platformName = QGuiApplication::platformName());

    // Reads CR.ini in dataFolder and, when its value holds five numbers,
    // applies them: top and left as the frame's position, width and height
    // as the frame's size, and the check box ticked exactly when the fifth is
    // above 0. A place that would put the window wholly outside every screen
    // becomes 0,0, keeping the stored size, so that the user can reach it. A
    // size larger than the available area of the screen at that place is cut
    // to it; the numbers read stay as they were.
    // Fewer than five numbers apply nothing but the designed place, 0,0,
    // which is asked for explicitly so that a window manager keeps it.
    // A CR.ini that exists but is not read counts as one without the key;
    // the text for a red line saying so is returned, empty otherwise.
    QString LoadWindowState(QWidget *window, QCheckBox *readCards, const QString &dataFolder);

    // At exit: compares the frame's top, left, width and height (of its
    // normal state when maximized), the check box (1 or 0) and the maximized
    // state with what was read, and writes CR.ini only when something
    // differs. Throws IniFile::WriteError ("Unable to write to <path>") when
    // it cannot be written.
    void FormDestroy(const QWidget *window, const QCheckBox *readCards, const QString &dataFolder);

    int SavedTop = 0, SavedLeft = 0, SavedWidth = 0, SavedHeight = 0, SavedReadCards = 0;
    bool SavedMaximized = false;
    // The value as read at start, or as written at exit.
    QByteArray WindowStateText;

private:
    bool PlacedByCompositor() const;
    // Fewer than five numbers: the designed place and size, cut to the
    // screen with room for a scroll bar.
    void ApplyDesignedSize(QWidget *window) const;
    // The place and size read, within reach; the frame given to the window,
    // as CR.ini would give it back.
    QRect ApplySavedFrame(QWidget *window) const;

    QString m_platformName;
    // For a window maximized at start: its normal geometry then, and the
    // frame CR.ini gave it.
    QRect m_normalAtLoad;
    QRect m_normalFrameAtLoad;
};
