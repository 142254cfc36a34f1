/*
 * Checks which help file the help commands pick and what is logged when none can be shown. The
 * lookup tests fill a temporary folder with empty files, replace the help opener with a lambda
 * that only records the URL, call OpenHelp or N3Click, and then compare m_opened and the log.
 * InstallOpener() therefore has to run before the call under test. The recorded URLs and the
 * opener's answer live in the test object, so cleanup() resets them after each test.
 */
#include "app/handlerguard.h"
#include "app/helpcommands.h"
#include "platform/installlayout.h"
#include "recordinglog.h"
#include "recordingprompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Creates an empty file at path, with its folders.
void Touch(const QString &path)
{
    // Opening a file for writing creates the file but not its folders, so for help/index.html the
    // help folder has to be made first.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

const QString CompiledHelp = QStringLiteral("DA_VEVO_d.1.10.chm");
const QString HtmlHelp = QStringLiteral("help/index.html");

} // namespace

class tst_HelpCommands : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void versionHistoryText();
    void helpLookupOrder_data();
    void helpLookupOrder();
    void viewerRefusal();
    void menuCommandLooksBesideExecutable();
    void menuCommandFindsInstalledHelp();

private:
    QList<QUrl> m_opened;
    // What the recording opener answers; false plays a viewer that could not be started. The URL
    // is recorded either way.
    bool m_openerSucceeds = true;
    void InstallOpener()
    {
        SetHelpOpener([this](const QUrl &url) {
            m_opened.append(url);
            return m_openerSucceeds;
        });
    }
};

void tst_HelpCommands::cleanup()
{
    // The installed lambda captures this test object, so it must not stay behind as the opener
    // once the test is over.
    SetHelpOpener({});
    m_opened.clear();
    m_openerSucceeds = true;
}

void tst_HelpCommands::versionHistoryText()
{
    RecordingPrompts prompts;
    N5Click(nullptr);
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes[0].kind, QStringLiteral("information"));
    // The comparison is exact: the line break is \n followed by \r, and two blanks follow the
    // version number.
    QCOMPARE(prompts.boxes[0].text,
             QString::fromUtf8("Изменения в версиях\n\rВерсия 1.14:  Адрес MODBUS в HEX. В файле CR.ini "
                               "сохраняется положение окна и галочка на чтение карт."));
}

void tst_HelpCommands::helpLookupOrder_data()
{
    // Files that exist: in the executable's folder ("exe/"), the install's
    // help folder ("doc/") and the current directory ("cwd/").
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("opened"); // empty: none, a red line instead
    const QString exeChm = QStringLiteral("exe/") + CompiledHelp;
    const QString exeHtml = QStringLiteral("exe/") + HtmlHelp;
    const QString docHtml = QStringLiteral("doc/index.html");

    QTest::newRow("compiled help beside the executable wins") << QStringList{exeChm, exeHtml, docHtml} << exeChm;
    QTest::newRow("HTML beside the executable before the installed") << QStringList{exeHtml, docHtml} << exeHtml;
    QTest::newRow("installed HTML") << QStringList{docHtml} << docHtml;
    // The expected name is an empty string, which sends helpLookupOrder() into its red-line
    // branch.
    QTest::newRow("compiled help in the help folder is not looked for")
        << QStringList{QStringLiteral("doc/") + CompiledHelp} << QString();
    QTest::newRow("never the current directory")
        << QStringList{QStringLiteral("cwd/") + CompiledHelp, QStringLiteral("cwd/") + HtmlHelp} << QString();
    QTest::newRow("none") << QStringList{} << QString();
}

void tst_HelpCommands::helpLookupOrder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QTemporaryDir root;
    for (const QString &folder : {QStringLiteral("exe"), QStringLiteral("doc"), QStringLiteral("cwd")})
        QVERIFY(QDir(root.path()).mkpath(folder));
    for (const QString &file : files)
        Touch(root.filePath(file));
    const QString previous = QDir::currentPath();
    // With cwd as the current directory, a lookup by a bare relative name would find the files
    // under cwd/, so the row that forbids this can really fail.
    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("cwd"))));
    InstallOpener();
    RecordingLog log;

    OpenHelp(nullptr, log, root.filePath(QStringLiteral("exe/")), root.filePath(QStringLiteral("doc")));
    // Put back before the checks: a failing check returns at once and would leave the process in a
    // temporary folder that is about to be deleted.
    QDir::setCurrent(previous);
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(log.colours, QList<int>{LogColour::Red});
        QVERIFY2(log.lines[0].startsWith(QStringLiteral("Справка не найдена")), qPrintable(log.lines[0]));
    } else {
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(root.filePath(opened))});
        QVERIFY(log.lines.isEmpty());
    }
}

void tst_HelpCommands::viewerRefusal()
{
    QTemporaryDir exe;
    Touch(exe.filePath(HtmlHelp));
    m_openerSucceeds = false;
    InstallOpener();
    RecordingLog log;
    // The folder comes without a closing slash here and with one in helpLookupOrder(), so OpenHelp
    // has to accept both.
    OpenHelp(nullptr, log, exe.path(), QString());
    // The file was found and handed over once, so the red line reports the refusal and not a
    // failed search.
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(log.colours, QList<int>{LogColour::Red});
    QVERIFY2(log.lines[0].contains(QDir::toNativeSeparators(exe.filePath(HtmlHelp))), qPrintable(log.lines[0]));
}

void tst_HelpCommands::menuCommandLooksBesideExecutable()
{
    QTemporaryDir exe;
    Touch(exe.filePath(CompiledHelp));
    InstallOpener();
    RecordingLog log;
    N3Click(nullptr, log, exe.path() + QLatin1Char('/'));
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(exe.filePath(CompiledHelp))});
    QVERIFY(log.lines.isEmpty());
}

void tst_HelpCommands::menuCommandFindsInstalledHelp()
{
    // An installed copy: the help lies in the install's help folder, found
    // from the bin folder whatever the prefix.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath(QStringLiteral("bin/"));
    // Where the way to the help folder climbs out of bin with "..", Unix resolves it only if bin
    // exists.
    QVERIFY(QDir().mkpath(bin));
    // cleanPath() folds any ".." steps away, so the expected URL is the direct path and N3Click
    // has to open it in that form.
    const QString help = QDir::cleanPath(bin + HelpFolderFromBin() + QStringLiteral("/index.html"));
    Touch(help);
    InstallOpener();
    RecordingLog log;
    N3Click(nullptr, log, bin);
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    QVERIFY(log.lines.isEmpty());
}

QTEST_MAIN(tst_HelpCommands)
#include "tst_helpcommands.moc"
