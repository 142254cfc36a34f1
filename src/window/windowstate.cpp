#include "window/windowstate.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

// How much of the title bar a place must leave on the available area: its
// height, and a width a person can grab.
constexpr int TitleBarHeight = 32;
constexpr int TitleBarShownWidth = 120;

// Whether a frame at left, top of the given size touches the area. In 64
// bits: stored numbers near the ends of the int range must not overflow.
bool Touches(const QRect &area, qint64 left, qint64 top, qint64 width, qint64 height)
{
    const qint64 right = left + std::max<qint64>(width, 1);
    const qint64 bottom = top + std::max<qint64>(height, 1);
    return left < qint64(area.left()) + area.width() && area.left() < right
           && top < qint64(area.top()) + area.height() && area.top() < bottom;
}

bool ReachesAnyScreen(const QPoint &place, const QSize &size)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return true;
    for (const QScreen *screen : screens) {
        if (Touches(screen->geometry(), place.x(), place.y(), size.width(), size.height()))
            return true;
    }
    return false;
}

// The screen that holds the middle of the frame's top edge, else the one at
// its place, else the primary screen (null only with no screen at all).
const QScreen *ScreenOf(const QPoint &place, const QSize &size)
{
    const qint64 middle = qint64(place.x()) + std::max(size.width(), 0) / 2;
    const QScreen *screen = QGuiApplication::screenAt(
        QPoint(int(std::clamp<qint64>(middle, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())),
               place.y()));
    if (!screen)
        screen = QGuiApplication::screenAt(place);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen;
}

// The frame size, no larger than the room the screen at the place offers: a
// window many times the screen's size only costs memory, and a window larger
// than a small screen would hide its bottom and right (its content scrolls
// instead).
QSize FittedFrameSize(const QPoint &place, const QSize &stored)
{
    const QScreen *screen = ScreenOf(place, stored);
    if (!screen)
        return stored;
    const QSize room = screen->availableGeometry().size();
    return QSize(std::min(stored.width(), room.width()), std::min(stored.height(), room.height()));
}

// A place whose title bar (or, with no window manager, menu bar) would lie
// above the available area, below its bottom, or all but beyond its sides
// moves just far enough to bring it back.
QPoint ReachablePlace(const QPoint &place, const QSize &frameSize)
{
    const QScreen *screen = ScreenOf(place, frameSize);
    if (!screen)
        return place;
    const QRect area = screen->availableGeometry();
    const qint64 width = std::max(frameSize.width(), 1);
    const qint64 shown = std::min<qint64>(TitleBarShownWidth, width);
    const qint64 lowestLeft = qint64(area.left()) + shown - width;
    const qint64 highestLeft = qint64(area.left()) + area.width() - shown;
    const qint64 lowestTop = area.top();
    const qint64 highestTop = std::max<qint64>(lowestTop, qint64(area.top()) + area.height() - TitleBarHeight);
    return QPoint(int(std::clamp<qint64>(place.x(), lowestLeft, std::max(lowestLeft, highestLeft))),
                  int(std::clamp<qint64>(place.y(), lowestTop, highestTop)));
}

// Before the window is first shown the platform does not know its frame,
// and on X11 it learns it only once the window manager has framed the window.
// Until then the window was sized as if it had none; this corrects its size
// once the frame is known, so that the frame has the stored size and the
// next exit finds nothing changed.
class FrameSizeKeeper : public QObject
{
public:
    FrameSizeKeeper(QWidget *window, const QSize &frameSize)
        : QObject(window)
        , m_window(window)
        , m_frameSize(frameSize)
        , m_appliedSize(window->size())
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched != m_window || (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show))
            return false;
        // A window that starts maximized gets its frame on its return.
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
            return false;
        if (m_window->size() != m_appliedSize) {
            deleteLater(); // the user resized the window first
            return false;
        }
        const QSize frame = m_window->frameGeometry().size() - m_window->size();
        if (frame.isNull())
            return false; // not framed yet
        deleteLater();
        // A dimension of 0 was not cut and keeps the client's size.
        const QSize client = m_window->size();
        m_window->resize(m_frameSize.width() > 0 ? m_frameSize.width() - frame.width() : client.width(),
                         m_frameSize.height() > 0 ? m_frameSize.height() - frame.height() : client.height());
        return false;
    }

private:
    QWidget *m_window;
    QSize m_frameSize;
    QSize m_appliedSize;
};

} // namespace

WindowState::WindowState(QString platformName) : m_platformName(std::move(platformName)) {}

bool WindowState::PlacedByCompositor() const
{
    return m_platformName.startsWith(QLatin1String("wayland"));
}

QString WindowState::LoadWindowState(QWidget *window, QCheckBox *readCards, const QString &dataFolder)
{
    QString problem;
    WindowStateText = ReadWindowStateText(dataFolder, &problem);
    const WindowStateNumbers numbers = ParseWindowState(WindowStateText);
    SavedTop = numbers.values[0];
    SavedLeft = numbers.values[1];
    SavedWidth = numbers.values[2];
    SavedHeight = numbers.values[3];
    SavedReadCards = numbers.values[4];
    SavedMaximized = numbers.count == WindowStateFieldCount && numbers.maximized;
    if (numbers.count < WindowStateFieldCount) {
        ApplyDesignedSize(window);
        return problem;
    }

    readCards->setChecked(SavedReadCards > 0);
    const QRect applied = ApplySavedFrame(window);
    if (SavedMaximized) {
        // The window returns to the place and size stored, as long as it
        // has not been back there and changed them.
        m_normalAtLoad = window->geometry();
        m_normalFrameAtLoad = applied;
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
    return problem;
}

void WindowState::ApplyDesignedSize(QWidget *window) const
{
    // The designed size where the screen has room for it. The designed
    // place is asked for explicitly: a window that was never moved is
    // placed by the window manager wherever it likes.
    if (!PlacedByCompositor())
        window->move(0, 0);
    const QSize margins = window->frameGeometry().size() - window->size();
    const QSize designed = window->frameGeometry().size();
    const QSize fitted = FittedFrameSize(QPoint(0, 0), designed);
    if (fitted == designed)
        return;
    // The content scrolls in the direction that was cut; the other
    // direction gets room for the scroll bar where the screen has it.
    const bool widthCut = fitted.width() < designed.width();
    const bool heightCut = fitted.height() < designed.height();
    const QSize room = FittedFrameSize(QPoint(0, 0), QSize(std::numeric_limits<int>::max(),
                                                           std::numeric_limits<int>::max()));
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    QSize client = fitted - margins;
    if (heightCut && !widthCut)
        client.setWidth(std::min(client.width() + bar, room.width() - margins.width()));
    if (widthCut && !heightCut)
        client.setHeight(std::min(client.height() + bar, room.height() - margins.height()));
    window->resize(client);
    if (margins.isNull() && !PlacedByCompositor())
        new FrameSizeKeeper(window, QSize(widthCut ? fitted.width() : 0, heightCut ? fitted.height() : 0));
}

QRect WindowState::ApplySavedFrame(QWidget *window) const
{
    if (PlacedByCompositor()) {
        // The compositor places windows and does not tell where; the size
        // kept is the window's own, without decorations.
        window->resize(FittedFrameSize(QPoint(0, 0), QSize(SavedWidth, SavedHeight)));
        return QRect(QPoint(SavedLeft, SavedTop), window->size());
    }
    QPoint place(SavedLeft, SavedTop);
    if (!ReachesAnyScreen(place, QSize(SavedWidth, SavedHeight)))
        place = QPoint(0, 0);
    const QSize frameSize = FittedFrameSize(place, QSize(SavedWidth, SavedHeight));
    place = ReachablePlace(place, frameSize);
    window->move(place);
    const QSize margins = window->frameGeometry().size() - window->size();
    window->resize(frameSize - margins);
    if (margins.isNull())
        new FrameSizeKeeper(window, frameSize);
    return QRect(place, frameSize);
}

void WindowState::FormDestroy(const QWidget *window, const QCheckBox *readCards, const QString &dataFolder)
{
    const bool maximized = window->isMaximized();
    QRect frame = window->frameGeometry();
    QSize ownSize = window->size();
    // A maximized window keeps the place and size it returns to.
    const QRect normal = window->normalGeometry();
    if (maximized && normal == m_normalAtLoad && m_normalFrameAtLoad.isValid()) {
        frame = m_normalFrameAtLoad;
        ownSize = frame.size();
    } else if (maximized && normal.isValid()) {
        const QRect client = window->geometry();
        frame = normal.marginsAdded(QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                             frame.right() - client.right(), frame.bottom() - client.bottom()));
        ownSize = normal.size();
    }
    if (PlacedByCompositor()) {
        // Neither the place (which the compositor does not tell, and which
        // would be read as a frame's elsewhere) nor the decorations.
        frame = QRect(QPoint(SavedLeft, SavedTop), ownSize);
    }
    const std::array<int, WindowStateFieldCount> now = {frame.top(), frame.left(), frame.width(), frame.height(),
                                                        readCards->isChecked() ? 1 : 0};
    const std::array<int, WindowStateFieldCount> saved = {SavedTop, SavedLeft, SavedWidth, SavedHeight,
                                                          SavedReadCards};
    if (now == saved && maximized == SavedMaximized)
        return;
    WindowStateText = FormatWindowState(now);
    if (maximized)
        WindowStateText += ",1";
    WriteWindowStateText(dataFolder, WindowStateText);
}
