/*
 * Checks the event log first through EventLogFile alone, then through the main window that writes
 * to it. The direct tests append lines in a temporary folder and read the files back to check the
 * line format, the change to a second file at the size limit, the report of a failure and the
 * choice of the default folder. The window test places different kinds of file at the log's name
 * and compares what the window shows with what reaches the disk.
 */
#include "state/eventlogfile.h"
#include "filebytes.h"
#include "filekinds.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "recordingprompts.h"
#include "platform/showntext.h"
#include "platform/logsink.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

class tst_EventLogFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void linesCarryTimeFlagAndText();
    void rotationKeepsOneOldFileBelowTheLimit();
    void unwritableFolderIsReported();
    void defaultFolder_data();
    void defaultFolder();
    void windowLogOfEveryKind_data();
    void windowLogOfEveryKind();
};

// Qt Test runs this once before the other slots. Test mode moves the QStandardPaths locations away
// from the user's own folders.
void tst_EventLogFile::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_EventLogFile::linesCarryTimeFlagAndText()
{
    QTemporaryDir dir;
    // Neither of the two folder levels exists yet, so the first Append has to create both.
    EventLogFile log(dir.filePath(QStringLiteral("state/reader-config")));
    // A millisecond of slack here and after the last Append lets a stamp on the edge of the
    // interval pass.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    QVERIFY(log.Append(QStringLiteral("Ошибка записи карт: нет ответа"), LogColour::Red));
    QVERIFY(log.Append(QStringLiteral("Записано карт - 3"), LogColour::Black));
    // The line break must become a space, or one event would take two lines and the second would
    // have no time or flag.
    QVERIFY(log.Append(QStringLiteral("two\nlines"), LogColour::Green));
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

    QCOMPARE(log.path(), dir.filePath(QStringLiteral("state/reader-config/events.log")));
    const QStringList lines = QString::fromUtf8(ReadAll(log.path())).split(QLatin1Char('\n'));
    // Three lines that each end in a line break split into four parts, the last one empty.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[3], QString());
    const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}) ([EI]) (.*)$"));
    // Red gives E, while black and green both give I, so the file does not tell those two apart.
    const QStringList flags{"E", "I", "I"};
    const QStringList texts{"Ошибка записи карт: нет ответа", "Записано карт - 3", "two lines"};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch match = form.match(lines[i]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[i]));
        const QDateTime stamp = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
        QVERIFY2(stamp >= before && stamp <= after, qPrintable(lines[i]));
        QCOMPARE(match.captured(2), flags[i]);
        QCOMPARE(match.captured(3), texts[i]);
    }
}

void tst_EventLogFile::rotationKeepsOneOldFileBelowTheLimit()
{
    QTemporaryDir dir;
    EventLogFile log(dir.path());
    const QString filler(1000, QLatin1Char('x'));
    constexpr int Lines = 2600; // about 2.6 MiB: more than two files' worth
    for (int i = 0; i < Lines; ++i) {
        QVERIFY(log.Append(QString::number(i) + QLatin1Char(' ') + filler, LogColour::Black));
        // Checked after every line, so the change of files has to come before the write that would
        // reach the limit, not after it.
        QVERIFY(QFileInfo(log.path()).size() < EventLogFile::MaxEventLogBytes);
    }
    QVERIFY(QFileInfo(log.oldPath()).size() < EventLogFile::MaxEventLogBytes);
    // The lines fill more than two files, so the change happens more than once and the older lines
    // are dropped instead of going to a third file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // The old file ends right where the current one begins, and the newest
    // line is the current file's last.
    auto numbers = [](const QString &path) {
        QList<int> found;
        const QList<QByteArray> lines = ReadAll(path).split('\n');
        for (const QByteArray &line : lines) {
            // The piece after the last line break is empty and has no number. In the others the
            // parts are time, flag, number and filler, so the number is at index 2.
            if (!line.isEmpty())
                found << line.split(' ').at(2).toInt();
        }
        return found;
    };
    const QList<int> old = numbers(log.oldPath());
    const QList<int> current = numbers(log.path());
    QCOMPARE(current.last(), Lines - 1);
    QCOMPARE(current.first(), old.last() + 1);
    // No line is missing inside the old file: numbers 1000 to 1999, for instance, must come from
    // exactly 1000 lines.
    QCOMPARE(old.last() - old.first() + 1, old.size());
}

// The failure comes back as false from Append, with the reason in errorText, so the caller can
// report it and go on.
void tst_EventLogFile::unwritableFolderIsReported()
{
    // A folder that is a regular file's child cannot be made, even by root.
    QTemporaryDir dir;
    WriteAll(dir.filePath(QStringLiteral("blocker")), "x");
    EventLogFile log(dir.filePath(QStringLiteral("blocker/state")));
    QVERIFY(!log.Append(QStringLiteral("line"), LogColour::Red));
    QVERIFY(!log.errorText().isEmpty());
}

void tst_EventLogFile::defaultFolder_data()
{
    QTest::addColumn<QString>("stateHome"); // the variable's value; "-" leaves it unset
    QTest::addColumn<bool>("usesStateHome");
    QTest::newRow("XDG_STATE_HOME set") << QStringLiteral("/tmp/state-home-for-test") << true;
    QTest::newRow("XDG_STATE_HOME relative is ignored") << QStringLiteral("state") << false;
    QTest::newRow("XDG_STATE_HOME empty") << QString() << false;
    QTest::newRow("XDG_STATE_HOME unset") << QStringLiteral("-") << false;
}

void tst_EventLogFile::defaultFolder()
{
    QFETCH(QString, stateHome);
    QFETCH(bool, usesStateHome);
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    // qgetenv gives an empty array both for an empty variable and for an unset one, so this flag
    // is needed to put back the right one.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    if (stateHome == QLatin1String("-"))
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", stateHome.toUtf8());

    // The variable is restored before anything is compared, because a failed QCOMPARE leaves the
    // function at once and would pass the changed value on to later tests.
    const QString folder = EventLogFile::DefaultFolder();
    if (wasSet)
        qputenv("XDG_STATE_HOME", saved);
    else
        qunsetenv("XDG_STATE_HOME");

    if (usesStateHome)
        QCOMPARE(folder, stateHome + QLatin1Char('/') + QCoreApplication::applicationName());
    else
        QCOMPARE(folder, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}


void tst_EventLogFile::windowLogOfEveryKind_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("appended");
    for (const auto &[name, kind] : AllFileKinds()) {
        // A read-only folder is no obstacle here, unlike for saving a card list: appending writes
        // into the existing file and needs no new one beside it. A link is refused even when it
        // leads to a regular file.
        const bool appended = kind == FileKind::Regular || kind == FileKind::Absent || kind == FileKind::ReadOnlyFolder;
        QTest::addRow("%s", name) << kind << appended;
    }
}

// events.log as whatever may stand there, written by the window: appended
// to only as a regular file, never through a link, never waited for as a
// pipe; else one red line in the window says so. A line that carries
// control characters from outside reaches neither the window nor the file raw.
void tst_EventLogFile::windowLogOfEveryKind()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, appended);
    QTemporaryDir dir;
    const QByteArray old = "2001-02-03T04:05:06.000 I earlier line\n";
    FileKindFixture file(dir.path(), EventLogFile::FileName(), kind, old);
    if (!file.ready())
        QSKIP(qPrintable(file.why));
    RecordingPrompts prompts;
    QTemporaryDir data;
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, data.path(), QFileInfo(file.path).path());
    // With the timer stopped, the supervisor's polling cannot add lines of its own to the ones
    // counted below.
    window.session().supervisor().Timer1.stop();
    auto *log = window.findChild<QTextEdit *>("mLog");
    // Whatever the window logged while starting is removed from view, so the first line read back
    // is the raw one sent below.
    log->clear();

    const QString raw = QStringLiteral("VID = 1209, PID = 0001, Serial Number = \x1b]2;PWNED\x07\x1b[1;31mX\u202e\u0085");
    const QString shown = QStringLiteral("VID = 1209, PID = 0001, Serial Number = \\x1b]2;PWNED\\x07\\x1b[1;31mX\\u202e\\u0085");
    {
        const auto limit = file.limitWrites();
        window.ColorLog(raw, LogColour::Black);
        window.ColorLog(QStringLiteral("second"), LogColour::Black);
    }

    QStringList lines = log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), shown);
    // A failed write adds one line between the two, at index 1. The second failure adds none, so a
    // lasting fault does not flood the window.
    QCOMPARE(lines.size(), appended ? 2 : 3);
    if (!appended)
        QVERIFY2(lines[1].startsWith(QStringLiteral("Журнал не записан в файл ")), qPrintable(lines[1]));
    QVERIFY(file.nodeUnchanged());
    const QByteArray content = file.regularContent();
    if (appended) {
        // Earlier lines must still stand at the start. An absent file had none to keep.
        QVERIFY(content.startsWith(kind == FileKind::Absent ? QByteArray() : old));
        const QString text = QString::fromUtf8(content);
        QVERIFY2(text.contains(QStringLiteral(" I ") + shown + QLatin1Char('\n')), qPrintable(text));
        // Looks at the whole file, old lines included: the line break is the only control
        // character it may hold.
        for (const QChar c : text)
            QVERIFY2(c == QLatin1Char('\n') || !NeedsEscaping(QStringView(&c, 1)), qPrintable(text));
    } else if (kind == FileKind::LinkToRegular || kind == FileKind::FullDisk) {
        QCOMPARE(content, old);
    }
}

// The main window is a widget and needs a QApplication, which QTEST_MAIN creates when Qt Widgets
// is in use.
QTEST_MAIN(tst_EventLogFile)
#include "tst_eventlogfile.moc"
