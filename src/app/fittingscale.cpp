/*
 * Creates the QApplication, and creates it again with an adjusted scale factor when the window
 * would not fit the primary screen. The constructor measures the screen through the first
 * instance, ScaleThatFits picks the scale, and makeApplication builds each instance from the saved
 * arguments.
 */
#include "app/fittingscale.h"

#include <QScreen>

#include <cmath>

namespace {

constexpr double ScaleStep = 0.25;
constexpr const char ScaleFactorVariable[] = "QT_SCALE_FACTOR";

bool Fits(double scale, QSize availablePixels, QSize windowNeeds)
{
    return std::floor(windowNeeds.width() * scale) <= availablePixels.width()
        && std::floor(windowNeeds.height() * scale) <= availablePixels.height();
}

} // namespace

// Starts one step below scale: 1.5 starts at 1.25, and so does 1.3, which ceil first lifts to 1.5.
// The 1e-9 keeps a rounding error from lifting an exact step to the next one.
double ScaleThatFits(double scale, QSize availablePixels, QSize windowNeeds)
{
    if (scale <= 1.0 || Fits(scale, availablePixels, windowNeeds))
        return scale;
    // The steps below the desktop's scale, largest first.
    for (double step = std::ceil(scale / ScaleStep - 1e-9) * ScaleStep - ScaleStep; step >= 1.0; step -= ScaleStep) {
        if (Fits(step, availablePixels, windowNeeds))
            return step;
    }
    return scale;
}

FittingApplication::FittingApplication(int &argc, char **argv)
{
    for (int i = 0; i < argc; ++i)
        m_args << QByteArray(argv[i]);
    makeApplication();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_desktopScale = screen->devicePixelRatio();
    const QSize available = (QSizeF(screen->availableGeometry().size()) * m_desktopScale).toSize();
    const double fitting = ScaleThatFits(m_desktopScale, available);
    if (fitting == m_desktopScale)
        return;
    // Qt multiplies every screen's own scale by this factor.
    const bool wasSet = qEnvironmentVariableIsSet(ScaleFactorVariable);
    const QByteArray given = qgetenv(ScaleFactorVariable);
    bool numeric = false;
    const double factor = given.toDouble(&numeric);
    const double base = wasSet && numeric && factor > 0 ? factor : 1.0;
    // Qt allows one application object at a time and reads the variable while constructing it, so
    // the first must go before the second is made.
    m_app.reset();
    // The measured scale already includes a factor given by the user, so that factor is multiplied
    // by the ratio alone: from 1.25 down to 1.0 gives 0.8.
    qputenv(ScaleFactorVariable, QByteArray::number(base * fitting / m_desktopScale, 'g', 6));
    makeApplication();
    if (wasSet)
        qputenv(ScaleFactorVariable, given);
    else
        qunsetenv(ScaleFactorVariable);
}

FittingApplication::~FittingApplication() = default;

void FittingApplication::makeApplication()
{
    m_argv.clear();
    for (QByteArray &arg : m_args)
        m_argv.push_back(arg.data());
    m_argv.push_back(nullptr);
    m_argc = int(m_args.size());
    m_app = std::make_unique<QApplication>(m_argc, m_argv.data());
}
