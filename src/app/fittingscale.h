#pragma once

#include <QApplication>
#include <QByteArrayList>
#include <QSize>

#include <memory>
#include <vector>

// The window's controls keep their designed places and sizes, so the window
// is as large as the desktop's scale makes it. On a small screen at a large
// scale (a 1366x768 laptop at 125 %) that is more than the screen holds, and
// the serial and version panels would only be reached by scrolling. There the
// tool takes the largest of the usual scale steps (100 %, 125 %, 150 %, ...)
// below the desktop's at which the whole window fits; never less than 100 %.
// A screen too small even then keeps the desktop's scale, and the window's
// client area scrolls.

// The window's frame at 100 %: the designed client area, the menu bar, a
// title bar and borders.
inline constexpr QSize WindowNeedsAtFullSize(894 + 8, 617 + 24 + 32 + 4);

// The scale for a screen whose available area is availablePixels (device
// pixels) and whose scale is scale: scale itself where the window fits or
// nothing better does, else the largest step of 0.25 from 1 that fits.
double ScaleThatFits(double scale, QSize availablePixels, QSize windowNeeds = WindowNeedsAtFullSize);

// The application object, made once more at the scale that fits when the
// primary screen's scale does not (QT_SCALE_FACTOR is adjusted for that one
// start and put back for the programs the tool starts). argc and argv as
// main() has them; they are copied, so the second start sees the same
// arguments.
class FittingApplication
{
public:
    FittingApplication(int &argc, char **argv);
    ~FittingApplication();
    FittingApplication(const FittingApplication &) = delete;
    FittingApplication &operator=(const FittingApplication &) = delete;

    QApplication &app() { return *m_app; }
    // The scale the primary screen had before the window's own was taken.
    double desktopScale() const { return m_desktopScale; }
    // The arguments as the application object left them (Qt takes its own).
    int &argc() { return m_argc; }
    char **argv() { return m_argv.data(); }

private:
    void makeApplication();

    QByteArrayList m_args;
    std::vector<char *> m_argv;
    int m_argc = 0;
    double m_desktopScale = 1.0;
    std::unique_ptr<QApplication> m_app;
};
