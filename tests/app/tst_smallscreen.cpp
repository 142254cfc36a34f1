#include "app/fittingscale.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "offscreenscreen.h"
#include "recordingprompts.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// The window on a small screen at a large scale (the screen and the scale are
// the test's arguments through READER_TEST_SCREEN, "1366x768@1.25"): it fits
// the screen's available area, every control keeping its designed place and
// size. Where a smaller of the usual scales lets the whole window fit
// (READER_TEST_FITTING_SCALE names the largest), the window takes it and
// nothing scrolls; where none does, its content scrolls.
class tst_SmallScreen : public QObject
{
    Q_OBJECT
public:
    // fittingScale: 0 where no usual scale fits.
    explicit tst_SmallScreen(double fittingScale) : m_fittingScale(fittingScale), m_expectWhole(fittingScale > 0) {}

private slots:
    void wholeWindowWhereAScaleFits();
    void init();
    void cleanup();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void everyControlCanBeScrolledTo_data();
    void everyControlCanBeScrolledTo();
    void tabScrollsTheFocusIntoView();

private:
    QScrollArea *scrollArea() const { return m_window->findChild<QScrollArea *>("ClientScrollArea"); }
    // The part of the control that the scroll area shows, in its own coordinates.
    QRect shownPart(QWidget *control) const;
    void showWindow(const QByteArray &ini);

    QTemporaryDir *m_dataFolder = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
    const double m_fittingScale;
    const bool m_expectWhole;
};

void tst_SmallScreen::init()
{
    m_dataFolder = new QTemporaryDir;
    m_prompts = new RecordingPrompts;
}

void tst_SmallScreen::cleanup()
{
    delete m_window;
    m_window = nullptr;
    delete m_prompts;
    delete m_dataFolder;
}

void tst_SmallScreen::showWindow(const QByteArray &ini)
{
    if (!ini.isEmpty()) {
        QFile file(m_dataFolder->filePath(QStringLiteral("CR.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    m_window = new MainWindow([]() -> const ReaderBridge * { return nullptr; }, m_dataFolder->path());
    m_window->session().supervisor().Timer1.stop();
    m_window->show();
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Framed and cut to the screen, the scroll ranges following the cut.
    QTRY_VERIFY(m_window->screen()->availableGeometry().contains(m_window->frameGeometry()));
    QWidget *viewport = scrollArea()->viewport();
    QTRY_COMPARE(scrollArea()->verticalScrollBar()->maximum(), qMax(0, 617 - viewport->height()));
    QTRY_COMPARE(scrollArea()->horizontalScrollBar()->maximum(), qMax(0, 894 - viewport->width()));
}

QRect tst_SmallScreen::shownPart(QWidget *control) const
{
    QWidget *viewport = scrollArea()->viewport();
    const QRect inViewport(control->mapTo(viewport, QPoint(0, 0)), control->size());
    return inViewport.intersected(viewport->rect());
}

// The serial and version panels and the bottom of the log in view at once,
// with no scroll bar, at the largest usual scale below the desktop's that
// holds the whole window.
void tst_SmallScreen::wholeWindowWhereAScaleFits()
{
    if (!m_expectWhole)
        QSKIP("no usual scale fits the whole window on this screen");
    showWindow(QByteArray());
    QCOMPARE(m_window->screen()->devicePixelRatio(), m_fittingScale);
    QScrollArea *scroll = scrollArea();
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QCOMPARE(scroll->viewport()->size(), QSize(894, 617));
    for (const char *name : {"Panel1", "Panel2", "mLog", "DelButton2"}) {
        auto *control = m_window->findChild<QWidget *>(name);
        QCOMPARE(shownPart(control), QRect(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size()));
    }
    QVERIFY(m_window->screen()->availableGeometry().contains(m_window->frameGeometry()));
}

void tst_SmallScreen::windowFitsTheScreen_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("first start") << QByteArray();
    QTest::newRow("size stored on a large screen") << QByteArray("[COMMON]\nMainForm=0,0,1118,794,0\n");
}

void tst_SmallScreen::windowFitsTheScreen()
{
    QFETCH(QByteArray, ini);
    showWindow(ini);
    const QRect available = m_window->screen()->availableGeometry();
    if (!m_expectWhole)
        QVERIFY2(available.width() < 894 || available.height() < 617, "the screen is not small");

    QVERIFY2(available.contains(m_window->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                .arg(m_window->frameGeometry().x())
                                .arg(m_window->frameGeometry().y())
                                .arg(m_window->frameGeometry().width())
                                .arg(m_window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
    // What does not fit scrolls.
    QScrollArea *scroll = scrollArea();
    QVERIFY(scroll);
    if (scroll->viewport()->height() < 617)
        QVERIFY(scroll->verticalScrollBar()->isVisible() && scroll->verticalScrollBar()->maximum() > 0);
    if (scroll->viewport()->width() < 894)
        QVERIFY(scroll->horizontalScrollBar()->isVisible() && scroll->horizontalScrollBar()->maximum() > 0);
    // Only the direction the screen is short of scrolls: a screen wide enough
    // leaves room for the vertical scroll bar beside the content.
    constexpr int RoomForFrameAndBar = 60;
    if (available.width() >= 894 + RoomForFrameAndBar)
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QCOMPARE(m_window->findChild<QWidget *>("Family")->geometry(), QRect(234, 43, 390, 358));
}

void tst_SmallScreen::everyControlCanBeScrolledTo_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"mLog", "Panel1", "Panel2", "Family", "btSort", "DelButton2", "btDel", "lbReadingCard"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The bottom of the log and the right column are no longer cut off: each
// control can be brought into view whole.
void tst_SmallScreen::everyControlCanBeScrolledTo()
{
    QFETCH(QString, name);
    showWindow(QByteArray());
    auto *control = m_window->findChild<QWidget *>(name);
    QVERIFY(control);
    // The whole control (a text box's own wish is only its caret).
    const QRect area(control->mapTo(scrollArea()->widget(), QPoint(0, 0)), control->size());
    scrollArea()->ensureVisible(area.center().x(), area.center().y(), area.width() / 2 + 1, area.height() / 2 + 1);
    QCOMPARE(shownPart(control), QRect(control->mapTo(scrollArea()->viewport(), QPoint(0, 0)), control->size()));
}

// Keyboard users reach what is scrolled away: the focus brings it into view.
void tst_SmallScreen::tabScrollsTheFocusIntoView()
{
    showWindow(QByteArray());
    auto *log = m_window->findChild<QWidget *>("mLog");
    auto *grid = m_window->findChild<QWidget *>("Family");
    scrollArea()->ensureWidgetVisible(grid, 0, 0);
    scrollArea()->verticalScrollBar()->setValue(0);
    scrollArea()->horizontalScrollBar()->setValue(0);
    m_window->findChild<QWidget *>("DelButton2")->setFocus(); // the last of the Cards tab
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), log);
    QVERIFY(!shownPart(log).isEmpty());
}

int main(int argc, char *argv[])
{
    // "WIDTHxHEIGHT@SCALE" in device pixels.
    const QString screen = qEnvironmentVariable("READER_TEST_SCREEN", QStringLiteral("1366x768@1.25"));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@([0-9.]+)$")).match(screen);
    if (!match.hasMatch()) {
        qWarning("READER_TEST_SCREEN is not WIDTHxHEIGHT@SCALE: %s", qPrintable(screen));
        return 2;
    }
    QTemporaryDir screenConfig;
    if (!UseOffscreenScreen(screenConfig, QSize(match.captured(1).toInt(), match.captured(2).toInt()),
                            match.captured(3).toDouble()))
        return 1;
    // As the tool's own entry makes it.
    FittingApplication fitting(argc, argv);
    tst_SmallScreen test(qEnvironmentVariable("READER_TEST_FITTING_SCALE").toDouble());
    return QTest::qExec(&test, fitting.argc(), fitting.argv());
}

#include "tst_smallscreen.moc"
