#include "windowstate.h"

#include "inifile.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

const QByteArray IniSection = QByteArrayLiteral("COMMON");
const QByteArray IniKey = QByteArrayLiteral("MainForm");

QString IniPath(const QString &dataFolder)
{
    const QString name = QStringLiteral("CR.ini");
    if (dataFolder.isEmpty() || dataFolder.endsWith(QLatin1Char('/')) || dataFolder.endsWith(QLatin1Char('\\')))
        return dataFolder + name;
    return dataFolder + QLatin1Char('/') + name;
}

// The C library's white space, which "%d" skips.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One "%d" from pos: white space, a sign, then at least one digit, all digits
// taken. Moves pos past it and returns true, or returns false when no number
// stands there.
bool ReadNumber(QByteArrayView text, qsizetype &pos, int &number)
{
    qsizetype at = pos;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at >= text.size() || !IsDigit(text[at]))
        return false;

    // Accumulated as a negative value, whose range holds the magnitude of every int.
    constexpr long long Lowest = std::numeric_limits<int>::min();
    long long value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        value = std::max(Lowest, value * 10 - (text[at] - '0'));
    if (!negative)
        value = std::min<long long>(-value, std::numeric_limits<int>::max());
    number = int(value);
    pos = at;
    return true;
}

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

// The stored frame size, no larger than the room the screen at the place
// offers (the primary screen when the place is on none): a window many
// times the screen's size only costs memory.
QSize FittedFrameSize(const QPoint &place, const QSize &stored)
{
    const QScreen *screen = QGuiApplication::screenAt(place);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return stored;
    const QSize room = screen->availableGeometry().size();
    return QSize(std::min(stored.width(), room.width()), std::min(stored.height(), room.height()));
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
        if (m_window->size() != m_appliedSize) {
            deleteLater(); // the user resized the window first
            return false;
        }
        const QSize frame = m_window->frameGeometry().size() - m_window->size();
        if (frame.isNull())
            return false; // not framed yet
        deleteLater();
        m_window->resize(m_frameSize - frame);
        return false;
    }

private:
    QWidget *m_window;
    QSize m_frameSize;
    QSize m_appliedSize;
};

} // namespace

WindowStateNumbers ParseWindowState(QByteArrayView text)
{
    WindowStateNumbers numbers;
    qsizetype pos = 0;
    while (numbers.count < WindowStateFieldCount && ReadNumber(text, pos, numbers.values[numbers.count])) {
        ++numbers.count;
        if (numbers.count == WindowStateFieldCount)
            break;
        if (pos >= text.size() || text[pos] != ',')
            break;
        ++pos;
    }
    return numbers;
}

QByteArray FormatWindowState(const std::array<int, WindowStateFieldCount> &values)
{
    QByteArray text;
    for (int i = 0; i < WindowStateFieldCount; ++i) {
        if (i > 0)
            text += ',';
        text += QByteArray::number(values[i]);
    }
    return text;
}

void WindowState::LoadWindowState(QWidget *window, QCheckBox *readCards, const QString &dataFolder)
{
    WindowStateText = IniFile(IniPath(dataFolder)).ReadString(IniSection, IniKey, QByteArray());
    const WindowStateNumbers numbers = ParseWindowState(WindowStateText);
    SavedTop = numbers.values[0];
    SavedLeft = numbers.values[1];
    SavedWidth = numbers.values[2];
    SavedHeight = numbers.values[3];
    SavedReadCards = numbers.values[4];
    if (numbers.count < WindowStateFieldCount) {
        // The designed place, asked for explicitly: a window that was never
        // moved is placed by the window manager wherever it likes.
        window->move(0, 0);
        return;
    }

    QPoint place(SavedLeft, SavedTop);
    if (!ReachesAnyScreen(place, QSize(SavedWidth, SavedHeight)))
        place = QPoint(0, 0);
    const QSize frameSize = FittedFrameSize(place, QSize(SavedWidth, SavedHeight));
    window->move(place);
    const QSize margins = window->frameGeometry().size() - window->size();
    window->resize(frameSize - margins);
    if (margins.isNull())
        new FrameSizeKeeper(window, frameSize);
    readCards->setChecked(SavedReadCards > 0);
}

void WindowState::FormDestroy(const QWidget *window, const QCheckBox *readCards, const QString &dataFolder)
{
    const QRect frame = window->frameGeometry();
    const std::array<int, WindowStateFieldCount> now = {frame.top(), frame.left(), frame.width(), frame.height(),
                                                        readCards->isChecked() ? 1 : 0};
    const std::array<int, WindowStateFieldCount> saved = {SavedTop, SavedLeft, SavedWidth, SavedHeight,
                                                          SavedReadCards};
    if (now == saved)
        return;
    WindowStateText = FormatWindowState(now);
    IniFile(IniPath(dataFolder)).WriteString(IniSection, IniKey, WindowStateText);
}
