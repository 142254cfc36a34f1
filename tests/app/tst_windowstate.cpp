/*
 * Checks how a window's place, size, check box and maximized state pass between CR.ini and the
 * screen through WindowState. A typical test writes CR.ini into a temporary folder, calls
 * LoadWindowState, changes the window or the box as a user would, calls FormDestroy, then compares
 * the file byte by byte or by its MainForm value. FormDestroy writes only when the state at exit
 * differs from the numbers LoadWindowState kept, so the tests look at those kept numbers as well
 * as at the window. The numbers are stored as top, left, width, height and box, whereas QRect
 * takes left before top. Two widgets are shared between tests and carry their state over, so a
 * test has to set what it depends on.
 */
#include "filebytes.h"
#include "filekinds.h"
#include "filesizelimit.h"
#include "app/handlerguard.h"
#include "state/inifile.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "offscreenscreen.h"
#include "recordingprompts.h"
#include "window/windowstate.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <limits>

#ifdef Q_OS_UNIX
#endif

namespace {

// The frame of a window that CR.ini did not move: the designed place and size.
const QRect DesignedFrame(0, 0, 894, 617);
// In UTC, so the comparison with a file's time does not depend on the machine's time zone:
// QDateTime compares moments, not clock readings.
const QDateTime LongAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

#ifdef Q_OS_WIN
// Expected only where the old file has no line end to copy, as in the empty file row of
// writeKeepsOtherLines.
const QByteArray NewLineEnd = "\r\n";
#else
const QByteArray NewLineEnd = "\n";
#endif

// Dates the file back, so that a rewrite shows even within the same second.
void Age(const QString &path)
{
    // The time can be set only on an open file, and ReadWrite opens it without truncating what
    // WriteAll has just put there. A failing QVERIFY here leaves just this helper: the test is
    // marked as failed, but its caller goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(LongAgo, QFileDevice::FileModificationTime));
}

// CR.ini as a row gives it, dated back; none for an empty row.
void WriteAgedIni(const QString &path, const QByteArray &ini)
{
    // An empty row stands for a missing file, not for an empty one; the empty file has its own row
    // in writeKeepsOtherLines.
    if (ini.isEmpty())
        return;
    WriteAll(path, ini);
    Age(path);
}

QDateTime Modified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

// Offscreen windows have no frame, so the frame is the widget's geometry.
void PlaceFrame(QWidget &window, const QRect &frame)
{
    // move() places the frame while resize() sets the size inside it, so the two give the wanted
    // frame only where both are the same rectangle.
    window.move(frame.topLeft());
    window.resize(frame.size());
}

// In the order of the numbers in CR.ini, so a list such as {10, 20, 800, 600, 1} reads like the
// line it came from: 10 is the top, 20 the left.
QList<int> SavedFields(const WindowState &state)
{
    return {state.SavedTop, state.SavedLeft, state.SavedWidth, state.SavedHeight, state.SavedReadCards};
}

// The smallest rectangle around all screens, starting from a null one, which |= replaces by the
// first screen's geometry.
QRect AllScreens()
{
    QRect all;
    for (const QScreen *screen : QGuiApplication::screens())
        all |= screen->geometry();
    return all;
}

// Top comes before left, the reverse of QRect: a window at QRect(30, 40, 800, 600) with the box
// ticked is Value(40, 30, 800, 600, 1).
QByteArray Value(int top, int left, int width, int height, int box)
{
    return QByteArray::number(top) + ',' + QByteArray::number(left) + ',' + QByteArray::number(width) + ','
           + QByteArray::number(height) + ',' + QByteArray::number(box);
}

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a test once for each row of
// the slot with the same name plus _data. Q_OBJECT in a .cpp file needs the .moc include at the
// end.
class tst_WindowState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void loadAndExit_data();
    void loadAndExit();
    void writeKeepsOtherLines_data();
    void writeKeepsOtherLines();
    void failedWriteShowsErrorBox();
#ifdef Q_OS_UNIX
    void fullDiskKeepsOldFile();
#endif
    void crIniOfEveryKind_data();
    void crIniOfEveryKind();
    void oversizedCrIniGivesDefaults();
    void hugeStoredSizeIsClamped_data();
    void hugeStoredSizeIsClamped();
    void offScreenPlace_data();
    void offScreenPlace();
    void firstRunOpensAtOrigin_data();
    void firstRunOpensAtOrigin();
    void maximizedStateIsKept_data();
    void maximizedStateIsKept();
    void waylandNeitherAppliesNorStoresThePlace_data();
    void waylandNeitherAppliesNorStoresThePlace();

private:
    // Shared by the tests that need no fresh window. What one test or row leaves here, the next
    // one finds, including a place applied by LoadWindowState.
    QWidget m_window;
    QCheckBox m_readCards;
};

void tst_WindowState::initTestCase()
{
    // Qt Test calls this slot before the first test. From then on QStandardPaths gives test
    // locations, so the user's own settings folders are not touched.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_WindowState::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("values");
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    QTest::newRow("empty") << QByteArray() << 0 << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("sign alone") << QByteArray("-") << 0 << QList<int>{0, 0, 0, 0, 0};
    // White space is skipped before a number but not between its sign and its digits, so parsing
    // ends with nothing read.
    QTest::newRow("blank after the sign") << QByteArray("+ 1,2,3,4,5") << 0 << QList<int>{0, 0, 0, 0, 0};
    // The leading 0 counts as a number. The x after it is no comma, so the fields behind it are
    // not reached and stay 0.
    QTest::newRow("hexadecimal stops at x") << QByteArray("0x10,1,2,3,4") << 1 << QList<int>{0, 0, 0, 0, 0};
    // An empty field ends the parse instead of counting as 0: the 2, 3 and 4 behind it are
    // dropped.
    QTest::newRow("empty field") << QByteArray("7,,2,3,4") << 1 << QList<int>{7, 0, 0, 0, 0};
    QTest::newRow("white space before numbers") << QByteArray(" \t1,\n2,\r3,4, 5") << 5 << QList<int>{1, 2, 3, 4, 5};
    // ParseWindowState gives five numbers at most. A sixth has a meaning to WindowState all the
    // same, which maximizedStateIsKept covers.
    QTest::newRow("sixth number ignored") << QByteArray("1,2,3,4,5,6") << 5 << QList<int>{1, 2, 3, 4, 5};
    // Numbers out of range stop at the nearest limit instead of wrapping: 99999999999 becomes
    // 2147483647. The length of the digit string does not matter, as the zeros before 42 show.
    QTest::newRow("32-bit limits and beyond")
        << QByteArray("-2147483648,2147483647,99999999999,-99999999999,000000000000000000042") << 5
        << QList<int>{Min, Max, Max, Min, 42};
}

void tst_WindowState::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QFETCH(QList<int>, values);
    const WindowStateNumbers numbers = ParseWindowState(text);
    // The count tells a field that was read as 0 from one that was not read; the values alone
    // cannot, since the unread ones must be 0 too.
    QCOMPARE(numbers.count, count);
    QCOMPARE(QList<int>(numbers.values.begin(), numbers.values.end()), values);
}

void tst_WindowState::loadAndExit_data()
{
    QTest::addColumn<QByteArray>("ini");           // empty: no CR.ini
    QTest::addColumn<QRect>("frameAfterLoad");
    QTest::addColumn<bool>("tickedAfterLoad");
    QTest::addColumn<QList<int>>("saved");
    QTest::addColumn<QRect>("frameAtExit");        // null: left as loaded
    QTest::addColumn<int>("tickAtExit");           // -1: left as loaded
    QTest::addColumn<QByteArray>("written");       // empty: CR.ini untouched

    // Left 20 and top 10, thus the frame for "10,20,800,600" in the file.
    const QRect stored(20, 10, 800, 600);
    // What exit writes for a window left at the designed frame with the box unticked.
    const QByteArray designed = Value(0, 0, 894, 617, 0);
    const QRect noChange;
    const QByteArray untouched;

    QTest::newRow("no file") << QByteArray() << DesignedFrame << false << QList<int>{0, 0, 0, 0, 0} << noChange
                             << -1 << designed;
    // Four numbers are kept but not applied. Moving the window to that very place with the box
    // unticked makes the state at exit 10,20,800,600,0, equal to what was kept, so nothing is
    // written although the file has no fifth number.
    QTest::newRow("four numbers compare with 0 as the fifth")
        << QByteArray("[COMMON]\nMainForm=10,20,800,600\n") << DesignedFrame << false
        << QList<int>{10, 20, 800, 600, 0} << stored << 0 << untouched;
    // The same file with the window left alone: 0,0,894,617,0 differs from the kept
    // 10,20,800,600,0, so the line is replaced.
    QTest::newRow("four numbers apply nothing") << QByteArray("[COMMON]\nMainForm=10,20,800,600\n") << DesignedFrame
                                                << false << QList<int>{10, 20, 800, 600, 0} << noChange << -1
                                                << designed;
    // The fifth number is kept as read, here 5, while a ticked box counts as 1 at exit. The two
    // differ, so the file is rewritten though the user changed nothing.
    QTest::newRow("fifth 5 ticks and is rewritten as 1")
        << QByteArray("[COMMON]\nMainForm=10,20,800,600,5\n") << stored << true << QList<int>{10, 20, 800, 600, 5}
        << noChange << -1 << Value(10, 20, 800, 600, 1);
    // A negative fifth number does not tick the box. Exit compares 0 with the kept -1 and writes.
    QTest::newRow("fifth -1 leaves unticked and is rewritten as 0")
        << QByteArray("[COMMON]\nMainForm=10,20,800,600,-1\n") << stored << false
        << QList<int>{10, 20, 800, 600, -1} << noChange << -1 << Value(10, 20, 800, 600, 0);
    QTest::newRow("spaces after commas") << QByteArray("[COMMON]\nMainForm=10, 20, 800, 600, 1\n") << stored << true
                                         << QList<int>{10, 20, 800, 600, 1} << noChange << -1 << untouched;
    // A blank before a comma ends the parse after the 10, unlike blanks after a comma. With one
    // number only, the window stays at the designed frame and exit replaces the line.
    QTest::newRow("space before a comma") << QByteArray("[COMMON]\nMainForm=10 ,20,800,600,1\n") << DesignedFrame
                                          << false << QList<int>{10, 0, 0, 0, 0} << noChange << -1 << designed;
    QTest::newRow("nothing changed") << QByteArray("[COMMON]\nMainForm=10,20,800,600,1\n") << stored << true
                                     << QList<int>{10, 20, 800, 600, 1} << noChange << -1 << untouched;
    QTest::newRow("box unticked") << QByteArray("[COMMON]\nMainForm=10,20,800,600,1\n") << stored << true
                                  << QList<int>{10, 20, 800, 600, 1} << noChange << 0 << Value(10, 20, 800, 600, 0);
    // A move to left 30 and top 40 is written as 40,30.
    QTest::newRow("moved") << QByteArray("[COMMON]\nMainForm=10,20,800,600,1\n") << stored << true
                           << QList<int>{10, 20, 800, 600, 1} << QRect(30, 40, 800, 600) << -1
                           << Value(40, 30, 800, 600, 1);
    // One pixel of height is enough to cause a write.
    QTest::newRow("higher") << QByteArray("[COMMON]\nMainForm=10,20,800,600,1\n") << stored << true
                            << QList<int>{10, 20, 800, 600, 1} << QRect(20, 10, 800, 601) << -1
                            << Value(10, 20, 800, 601, 1);
    // Plus signs and the text after the fifth number do not count as a change, because numbers are
    // compared and not the text; the line keeps its spelling. A left of -20 is applied as it
    // stands, as most of the window is still on the screen.
    QTest::newRow("signs and trailing text") << QByteArray("[COMMON]\nMainForm=+10,-20,800,600,+1 px\n")
                                             << QRect(-20, 10, 800, 600) << true
                                             << QList<int>{10, -20, 800, 600, 1} << noChange << -1 << untouched;
    // The number is cut to the largest int, which is above 0 and ticks the box; 1 differs from it,
    // so exit rewrites the line.
    QTest::newRow("fifth beyond 32 bits") << QByteArray("[COMMON]\nMainForm=10,20,800,600,99999999999\n") << stored
                                          << true << QList<int>{10, 20, 800, 600, std::numeric_limits<int>::max()}
                                          << noChange << -1 << Value(10, 20, 800, 600, 1);
    // Section and key are found whatever their case, and the blanks and quotes around the value
    // are removed before parsing.
    QTest::newRow("names in any case, blanks, quotes")
        << QByteArray("[common]\r\n  mainform = \"10,20,800,600,1\"  \r\n") << stored << true
        << QList<int>{10, 20, 800, 600, 1} << noChange << -1 << untouched;
    QTest::newRow("key of another section") << QByteArray("[Other]\nMainForm=10,20,800,600,1\n") << DesignedFrame
                                            << false << QList<int>{0, 0, 0, 0, 0} << noChange << -1 << designed;
    QTest::newRow("not a number") << QByteArray("[COMMON]\nMainForm=abc\n") << DesignedFrame << false
                                  << QList<int>{0, 0, 0, 0, 0} << noChange << -1 << designed;
}

void tst_WindowState::loadAndExit()
{
    QFETCH(QByteArray, ini);
    QFETCH(QRect, frameAfterLoad);
    QFETCH(bool, tickedAfterLoad);
    QFETCH(QList<int>, saved);
    QFETCH(QRect, frameAtExit);
    QFETCH(int, tickAtExit);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CR.ini"));
    WriteAgedIni(path, ini);
    // Undo what the previous row left, so that a row which applies nothing really finds the
    // designed frame and an unticked box.
    PlaceFrame(m_window, DesignedFrame);
    m_readCards.setChecked(false);

    WindowState state;
    state.LoadWindowState(&m_window, &m_readCards, dir.path() + QLatin1Char('/'));
    QCOMPARE(m_window.frameGeometry(), frameAfterLoad);
    QCOMPARE(m_readCards.isChecked(), tickedAfterLoad);
    QCOMPARE(SavedFields(state), saved);

    // A default QRect is null and means that the window is not moved; a real frame has a width and
    // height and so never is.
    if (!frameAtExit.isNull())
        PlaceFrame(m_window, frameAtExit);
    if (tickAtExit >= 0)
        m_readCards.setChecked(tickAtExit == 1);
    state.FormDestroy(&m_window, &m_readCards, dir.path() + QLatin1Char('/'));

    // The content alone would not show a rewrite with the same bytes. The date does, because
    // WriteAgedIni set it back to LongAgo.
    if (written.isEmpty()) {
        QCOMPARE(ReadAll(path), ini);
        QCOMPARE(Modified(path), LongAgo);
    } else {
        // The placeholder makes a missing file entry fail as a readable mismatch instead of
        // reading an empty optional.
        QCOMPARE(IniValue(ReadAll(path), "COMMON", "MainForm").value_or("(missing)"), written);
        // The object's own text has to follow what was written.
        QCOMPARE(state.WindowStateText, written);
    }
}

void tst_WindowState::writeKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray line = "MainForm=10,20,800,600,0";

    // Only the line in [COMMON] changes, not the key of the same name in [Other]. The whole line
    // is replaced, so its indent goes, while the CRLF ends, the comments and the last line without
    // an end stay.
    QTest::newRow("CRLF, comments, other sections")
        << QByteArray("; Reader tool\r\n[Other]\r\nMainForm=1,2,3,4,5\r\n\r\n[COMMON]\r\nColour = red\r\n"
                      "  MainForm=10,20,800,600,1\r\n; last section\r\n[Last]\r\nX=1")
        << QByteArray("; Reader tool\r\n[Other]\r\nMainForm=1,2,3,4,5\r\n\r\n[COMMON]\r\nColour = red\r\n" + line
                      + "\r\n; last section\r\n[Last]\r\nX=1");
    // The new line goes straight after the section's last entry, ahead of the blank line that sets
    // off the next section.
    QTest::newRow("key missing from its section")
        << QByteArray("[COMMON]\r\nColour=red\r\n\r\n[Last]\r\nX=1\r\n")
        << QByteArray("[COMMON]\r\nColour=red\r\n" + line + "\r\n\r\n[Last]\r\nX=1\r\n");
    // The last line first gets the end it lacks, or the key would be glued to A=1. CRLF is taken
    // over from the line above it.
    QTest::newRow("section last, no line end") << QByteArray("[COMMON]\r\nA=1")
                                               << QByteArray("[COMMON]\r\nA=1\r\n" + line + "\r\n");
    // The new section goes at the end of the file, with the LF that the file already uses.
    QTest::newRow("section missing, no line end") << QByteArray("[Other]\nA=1")
                                                  << QByteArray("[Other]\nA=1\n[COMMON]\n" + line + "\n");
    QTest::newRow("empty file") << QByteArray("") << QByteArray("[COMMON]" + NewLineEnd + line + NewLineEnd);
    // The mark must neither hide [COMMON], which would add a second section, nor get lost in the
    // rewrite.
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF[COMMON]\nMainForm=1,1,1,1,1\n")
                                           << QByteArray("\xEF\xBB\xBF[COMMON]\n" + line + "\n");
}

void tst_WindowState::writeKeepsOtherLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    WriteAll(dir.filePath(QStringLiteral("CR.ini")), before);

    WindowState state;
    // Loading comes first because it may move the window and tick the box. The state set
    // afterwards, 10,20,800,600,0, differs from the numbers in each row, otherwise FormDestroy
    // would leave the file alone.
    state.LoadWindowState(&m_window, &m_readCards, dir.path());
    PlaceFrame(m_window, QRect(20, 10, 800, 600));
    m_readCards.setChecked(false);
    state.FormDestroy(&m_window, &m_readCards, dir.path());
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("CR.ini"))), after);
}

void tst_WindowState::failedWriteShowsErrorBox()
{
    // A folder that is a regular file's child cannot be written, even by root.
    QTemporaryDir dir;
    WriteAll(dir.filePath(QStringLiteral("blocker")), "x");
    const QString folder = dir.filePath(QStringLiteral("blocker")) + QLatin1Char('/');
    // The load finds no file and keeps five zeros. This size differs from them, so exit does try
    // to write.
    PlaceFrame(m_window, DesignedFrame);

    // Has to exist before the handler runs, as it records the box that the handler shows.
    RecordingPrompts prompts;
    WindowState state;
    state.LoadWindowState(&m_window, &m_readCards, folder);
    RunHandler(&m_window, [&] { state.FormDestroy(&m_window, &m_readCards, folder); });
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes[0].kind, QStringLiteral("error"));
    QCOMPARE(prompts.boxes[0].text,
             QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(folder + QStringLiteral("CR.ini"))
                 + QLatin1Char('.'));
}

#ifdef Q_OS_UNIX
void tst_WindowState::fullDiskKeepsOldFile()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString path = folder + QStringLiteral("CR.ini");
    // 137 bytes in all: 9 for the section, 25 for the key and 103 for the comment. The new text is
    // as long, so it cannot fit in the 64 bytes allowed below and the write has to fail partway.
    const QByteArray old = "[COMMON]\nMainForm=10,20,800,600,1\n; " + QByteArray(100, 'x') + "\n";
    WriteAll(path, old);
    RecordingPrompts prompts;
    WindowState state;
    state.LoadWindowState(&m_window, &m_readCards, folder);
    PlaceFrame(m_window, QRect(30, 40, 700, 500));

    // As on a full disk: writes beyond the first 64 bytes of any file fail.
    {
        // The limit holds for this block only, so the checks after it run without it.
        FileSizeLimit limit(64);
        QVERIFY(limit.active());
        RunHandler(&m_window, [&] { state.FormDestroy(&m_window, &m_readCards, folder); });
    }

    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes[0].kind, QStringLiteral("error"));
    QCOMPARE(prompts.boxes[0].text,
             QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path) + QLatin1Char('.'));
    // The old bytes are all there, so the failed write did not truncate the file or cut it short.
    QCOMPARE(ReadAll(path), old);
    // No half-written helper file may stay behind either; hidden entries are listed too, so that
    // one with a leading dot would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("CR.ini")});
}
#endif

void tst_WindowState::crIniOfEveryKind_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("read");    // its window state applied at start
    QTest::addColumn<bool>("problem"); // a red line at start
    QTest::addColumn<bool>("written"); // the state written at exit; else the error box
    for (const auto &[name, kind] : AllFileKinds()) {
        // The kinds whose content can be read at start. A read-only folder and a full disk hinder
        // only the write.
        const bool regular = kind == FileKind::Regular || kind == FileKind::LinkToRegular
                             || kind == FileKind::ReadOnlyFolder || kind == FileKind::FullDisk;
        // An absent file can be created at exit, so it counts as writable although there is
        // nothing to read.
        const bool writable = kind == FileKind::Regular || kind == FileKind::LinkToRegular || kind == FileKind::Absent;
        // A missing file is normal at a first run and gives no message. A read-only folder, for
        // example, gives read true, problem false and written false: a quiet start and an error
        // box at exit.
        QTest::addRow("%s", name) << kind << regular << (!regular && kind != FileKind::Absent) << writable;
    }
}

// CR.ini as whatever may stand there: the window starts at once (a pipe is
// not waited for, a device not read), says in red when it could not read the
// file, and at exit replaces only a regular file, leaving any other node as it
// was and showing the error box instead.
void tst_WindowState::crIniOfEveryKind()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, read);
    QFETCH(bool, problem);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QByteArray old = "[COMMON]\nMainForm=10,20,700,500,1\n";
    FileKindFixture file(dir.path(), QStringLiteral("CR.ini"), kind, old);
    // Not every kind can be set up on every system or for every user; the row is then skipped with
    // the fixture's reason rather than failed.
    if (!file.ready())
        QSKIP(qPrintable(file.why));
    // The folder is derived from the fixture's path and not from dir, since the fixture decides
    // where the file stands.
    const QString folder = QFileInfo(file.path).path() + QLatin1Char('/');
    RecordingPrompts prompts;
    WindowState state;
    m_readCards.setChecked(false);

    const QString startProblem = state.LoadWindowState(&m_window, &m_readCards, folder);
    // The outer parentheses are needed: QCOMPARE is a macro and would take the commas inside the
    // braces as separators of its arguments.
    QCOMPARE(SavedFields(state), (read ? QList<int>{10, 20, 700, 500, 1} : QList<int>{0, 0, 0, 0, 0}));
    QCOMPARE(!startProblem.isEmpty(), problem);
    if (problem)
        QVERIFY2(startProblem.contains(QDir::toNativeSeparators(file.path)), qPrintable(startProblem));

    // Differs from both possible kept states, 10,20,700,500,1 and all zeros, so each kind gets an
    // attempt to write.
    PlaceFrame(m_window, QRect(30, 40, 600, 400));
    {
        // Kept in a variable so that it lasts until the end of the block and covers FormDestroy,
        // but not the checks below.
        const auto limit = file.limitWrites();
        RunHandler(&m_window, [&] { state.FormDestroy(&m_window, &m_readCards, folder); });
    }
    QCOMPARE(prompts.boxes.size(), written ? 0 : 1);
    QVERIFY(file.nodeUnchanged());
    // The new text has to go to the file behind the link; putting a new file in the link's place
    // would pass the content check below.
    if (kind == FileKind::LinkToRegular)
        QVERIFY(file.isLink());
    const QByteArray now = file.regularContent();
    // Ends at the comma before the box, because that number varies: 1 where the old file was read
    // and ticked it, 0 where there was no file.
    if (written)
        QVERIFY2(now.contains("MainForm=40,30,600,400,"), now.constData());
    else if (read)
        QCOMPARE(now, old);
}

void tst_WindowState::oversizedCrIniGivesDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CR.ini"));
    // The filler alone is as long as the limit, so with the lines before it the file is over it.
    // Its MainForm is valid, so zeros below prove that the file was refused as a whole and not
    // read up to the limit.
    const QByteArray big = "[COMMON]\nMainForm=10,20,700,500,1\n;" + QByteArray(IniFile::MaxIniFileBytes, 'x') + '\n';
    WriteAll(path, big);
    RecordingPrompts prompts;
    WindowState state;
    const QString problem = state.LoadWindowState(&m_window, &m_readCards, dir.path());
    QCOMPARE(SavedFields(state), (QList<int>{0, 0, 0, 0, 0}));
    QVERIFY2(problem.contains(QDir::toNativeSeparators(path)), qPrintable(problem));
    // Not replaced at exit either: its other lines would be lost.
    PlaceFrame(m_window, QRect(30, 40, 600, 400));
    RunHandler(&m_window, [&] { state.FormDestroy(&m_window, &m_readCards, dir.path()); });
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(ReadAll(path), big);
}

void tst_WindowState::hugeStoredSizeIsClamped_data()
{
    QTest::addColumn<QByteArray>("value");
    // Place plus size goes beyond an int here, so the right and bottom edges cannot simply be
    // added up in 32 bits.
    QTest::newRow("every number the largest") << QByteArray("2147483647,2147483647,2147483647,2147483647,1");
    QTest::newRow("20000 square") << QByteArray("0,0,20000,20000,0");
    QTest::newRow("smallest place, largest size") << QByteArray("-2147483648,-2147483648,2147483647,2147483647,1");
    // Width and height are cut separately: the 300 must survive while the 30000 shrinks to the
    // available width.
    QTest::newRow("wider than the screen only") << QByteArray("0,0,30000,300,1");
}

void tst_WindowState::hugeStoredSizeIsClamped()
{
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    WriteAll(dir.filePath(QStringLiteral("CR.ini")), "[COMMON]\nMainForm=" + value + "\n");

    WindowState state;
    state.LoadWindowState(&m_window, &m_readCards, dir.path());

    // The expected size comes from the same parser that the load relies on; parse() checks that
    // parser by itself.
    const WindowStateNumbers stored = ParseWindowState(value);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = m_window.frameGeometry();
    QVERIFY2(frame.width() <= available.width() && frame.height() <= available.height(),
             qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
    // Only what is too large is cut.
    QCOMPARE(frame.width(), qMin(stored.values[2], available.width()));
    QCOMPARE(frame.height(), qMin(stored.values[3], available.height()));
    // The extreme places must also end up where at least part of the window is visible.
    QVERIFY(AllScreens().intersects(frame));
    // The stored numbers are kept as read.
    QCOMPARE(SavedFields(state), (QList<int>(stored.values.begin(), stored.values.end())));
}

void tst_WindowState::offScreenPlace_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("frame");
    const QRect all = AllScreens();
    const QSize size(400, 300);

    // QRect's bottomRight() is the last pixel inside, so one more each way is the first outside:
    // (1919, 1079) gives (1920, 1080) on a 1920 by 1080 screen at the origin.
    const QRect belowRight(all.bottomRight() + QPoint(1, 1), size);
    QTest::newRow("beyond the right and bottom") << belowRight << QRect(QPoint(0, 0), size);
    // Moved up and left by its full size, the window ends just before the first screen pixel.
    // Touching no screen, it goes to the origin instead of being shifted to the nearest edge.
    const QRect aboveLeft(all.topLeft() - QPoint(size.width(), size.height()), size);
    QTest::newRow("above and left, touching no screen") << aboveLeft << QRect(QPoint(0, 0), size);
    // Leaves 201 columns and 101 rows on the screen, more than the 120 and 32 that must stay
    // reachable, so the place is not corrected.
    const QRect partly(all.right() - 200, all.bottom() - 100, size.width(), size.height());
    QTest::newRow("partly on a screen, title bar reachable, stays") << partly << partly;
    // A title bar (or, without a window manager, a menu bar) off the
    // available area moves just far enough to come back.
    const int titleBar = 32;
    const int titleBarShown = 120;
    // Only the top is corrected, from -30 to 0. The left of -3 stays, as the title bar can still
    // be reached there.
    QTest::newRow("title bar above the screen") << QRect(-3, -30, 900, 700) << QRect(-3, 0, 900, 700);
    // The + 1 turns the last row into the edge: on a screen 1080 high the top moves from 1069 to
    // 1048, which leaves exactly 32 rows.
    QTest::newRow("title bar below the screen") << QRect(100, all.bottom() - 10, 400, 300)
                                                << QRect(100, all.bottom() + 1 - titleBar, 400, 300);
    // On a screen 1920 wide the left moves from 1909 to 1800, which leaves 120 columns.
    QTest::newRow("title bar beyond the right edge")
        << QRect(all.right() - 10, 100, 400, 300) << QRect(all.right() + 1 - titleBarShown, 100, 400, 300);
    // With the screen starting at 0, the left goes from -390, showing 10 columns, to -280, showing
    // 120.
    QTest::newRow("title bar beyond the left edge")
        << QRect(all.left() - 390, 100, 400, 300) << QRect(all.left() + titleBarShown - 400, 100, 400, 300);
}

void tst_WindowState::offScreenPlace()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, frame);
    QTemporaryDir dir;
    const QByteArray value = Value(stored.top(), stored.left(), stored.width(), stored.height(), 1);
    WriteAll(dir.filePath(QStringLiteral("CR.ini")), "[COMMON]\nMainForm=" + value + "\n");

    WindowState state;
    state.LoadWindowState(&m_window, &m_readCards, dir.path());
    QCOMPARE(m_window.frameGeometry(), frame);
    QVERIFY(m_readCards.isChecked());
    // The kept numbers are those of the file, not of the corrected frame.
    QCOMPARE(SavedFields(state), (QList<int>{stored.top(), stored.left(), stored.width(), stored.height(), 1}));
}

void tst_WindowState::firstRunOpensAtOrigin_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no CR.ini
    QTest::newRow("no file") << QByteArray();
    // Enough to be read but not to be applied, so this must open like a first run.
    QTest::newRow("four numbers") << QByteArray("[COMMON]\nMainForm=10,20,800,600\n");
    QTest::newRow("not a number") << QByteArray("[COMMON]\nMainForm=abc\n");
}

// Without a usable CR.ini the window asks for the screen's origin itself: a
// window manager places a window that was never moved wherever it likes.
void tst_WindowState::firstRunOpensAtOrigin()
{
    QFETCH(QByteArray, ini);
    QTemporaryDir dir;
    if (!ini.isEmpty())
        WriteAll(dir.filePath(QStringLiteral("CR.ini")), ini);
    RecordingPrompts prompts;
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, dir.path());
    // Stopped so that the timer cannot fire while the test waits for the window.
    window.session().supervisor().Timer1.stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The position alone proves little, since a window that was never moved may be at the origin
    // too. Qt sets this attribute when the place was asked for.
    QVERIFY(window.testAttribute(Qt::WA_Moved));
    QCOMPARE(window.frameGeometry().topLeft(), QPoint(0, 0));
    QCOMPARE(window.centralWidget()->size(), QSize(894, 617));
}

void tst_WindowState::maximizedStateIsKept_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("maximizedAfterLoad");
    QTest::addColumn<QString>("action"); // "maximize", "restore" or "none"
    QTest::addColumn<QByteArray>("written"); // empty: CR.ini untouched

    // A sixth number, 1, is added for a maximized window. The first four stay at the place before
    // maximizing, not at the size of the screen.
    QTest::newRow("closed maximized") << QByteArray("10,20,800,600,1") << false << "maximize"
                                      << QByteArray("10,20,800,600,1,1");
    QTest::newRow("comes back maximized, closed unchanged") << QByteArray("10,20,800,600,1,1") << true << "none"
                                                            << QByteArray();
    // Back in the normal state the sixth number is dropped instead of being written as 0.
    QTest::newRow("comes back maximized, restored, closed") << QByteArray("10,20,800,600,1,1") << true << "restore"
                                                            << QByteArray("10,20,800,600,1");
    // Exit would write this state with five numbers, yet the file stays as it is: a sixth number 0
    // and none at all are the same state.
    QTest::newRow("a sixth number 0 is not maximized") << QByteArray("10,20,800,600,1,0") << false << "none"
                                                       << QByteArray();
}

// A window closed maximized comes back maximized; the four numbers keep the
// place and size it returns to, so that older copies read them as before.
void tst_WindowState::maximizedStateIsKept()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, maximizedAfterLoad);
    QFETCH(QString, action);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CR.ini"));
    const QByteArray ini = "[COMMON]\nMainForm=" + stored + "\n";
    WriteAll(path, ini);
    Age(path);

    // A window of its own, so that the maximized state does not reach the tests that share
    // m_window.
    QWidget window;
    QCheckBox readCards;
    WindowState state;
    state.LoadWindowState(&window, &readCards, dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.isMaximized(), maximizedAfterLoad);
    if (action == "maximize")
        window.showMaximized();
    else if (action == "restore")
        window.showNormal();
    // The change of state may arrive after the call returns, so the test waits for it; FormDestroy
    // would otherwise store the old state.
    QTRY_COMPARE(window.isMaximized(), action == "maximize" || (maximizedAfterLoad && action == "none"));
    // The window must return to the place from the file even though it was maximized from its
    // first showing.
    if (action == "restore")
        QTRY_COMPARE(window.frameGeometry(), QRect(20, 10, 800, 600));

    state.FormDestroy(&window, &readCards, dir.path());
    if (written.isEmpty()) {
        QCOMPARE(ReadAll(path), ini);
        QCOMPARE(Modified(path), LongAgo);
    } else {
        QCOMPARE(IniValue(ReadAll(path), "COMMON", "MainForm").value_or("(missing)"), written);
    }
}

void tst_WindowState::waylandNeitherAppliesNorStoresThePlace_data()
{
    QTest::addColumn<QByteArray>("ini");     // empty: no CR.ini
    QTest::addColumn<QSize>("sizeAfterLoad"); // the window's own, without decorations
    QTest::addColumn<QSize>("resizedTo");     // by the user; null: not resized
    QTest::addColumn<QByteArray>("written");  // empty: CR.ini untouched

    // Top -30 and left -3: a place that would be corrected elsewhere, so a write from the window
    // instead of from the file would show.
    const QByteArray stored = "[COMMON]\nMainForm=-30,-3,900,700,1\n";
    QTest::newRow("stored, unchanged") << stored << QSize(900, 700) << QSize() << QByteArray();
    // The new size is written next to the old place, although the window stands at 250, 150 by
    // then.
    QTest::newRow("stored, resized: the stored place is kept")
        << stored << QSize(900, 700) << QSize(950, 720) << QByteArray("-30,-3,950,720,1");
    // Without a stored place the zeros that were kept are written in its stead.
    QTest::newRow("no file: size only") << QByteArray() << QSize(640, 480) << QSize() << QByteArray("0,0,640,480,0");
}

// Under Wayland the place the window learns is not a screen place: it is
// neither applied nor stored, and the size stored has no decorations in it.
void tst_WindowState::waylandNeitherAppliesNorStoresThePlace()
{
    QFETCH(QByteArray, ini);
    QFETCH(QSize, sizeAfterLoad);
    QFETCH(QSize, resizedTo);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CR.ini"));
    WriteAgedIni(path, ini);
    QWidget window;
    // The size that the row without a file expects to find unchanged after loading.
    window.resize(640, 480);
    const QPoint before = window.pos();
    QCheckBox readCards;

    // The platform's name is handed in, so the Wayland rules can be tested on the offscreen
    // platform.
    WindowState state(QStringLiteral("wayland"));
    state.LoadWindowState(&window, &readCards, dir.path());
    QCOMPARE(window.pos(), before);
    // Catches a move to the place where the window already is, which the comparison of positions
    // cannot see.
    QVERIFY(!window.testAttribute(Qt::WA_Moved));
    QCOMPARE(window.size(), sizeAfterLoad);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Wherever the compositor put it, and whatever frame it drew.
    window.move(250, 150);
    // A default QSize is -1 by -1 and thus not valid, which stands for no resizing.
    if (resizedTo.isValid())
        window.resize(resizedTo);
    // The new place must have arrived before exit, otherwise the test would not show that a
    // changed place is ignored.
    QTRY_COMPARE(window.pos(), QPoint(250, 150));

    state.FormDestroy(&window, &readCards, dir.path());
    if (written.isEmpty()) {
        QCOMPARE(ReadAll(path), ini);
        QCOMPARE(Modified(path), LongAgo);
    } else {
        QCOMPARE(IniValue(ReadAll(path), "COMMON", "MainForm").value_or("(missing)"), written);
    }
}

// The screen has to hold the largest frames that must stay uncut, such as 900 by 700 in
// offScreenPlace, and be smaller than the 20000 square of hugeStoredSizeIsClamped. Edge positions
// are worked out from the screens at run time.
READER_TEST_MAIN_ON_SCREEN(tst_WindowState, 1920, 1080, 1.0)
#include "tst_windowstate.moc"
