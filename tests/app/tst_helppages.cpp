#include "app/helpcommands.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "scriptedbridge.h"
#include "platform/uilanguage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

// The help that F1 opens, in each of the window's languages: the page of the
// window's language describes every command of the window's menus by its
// caption, and shows the pictures the build rendered of the window.
class tst_HelpPages : public QObject
{
    Q_OBJECT
private slots:
    void everyMenuCommandIsDescribed_data();
    void everyMenuCommandIsDescribed();
    void picturesAreThere_data();
    void picturesAreThere();
};

namespace {

void AddLanguages()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("pageName");
    QTest::newRow("Russian") << false << QStringLiteral("index.html");
    QTest::newRow("English") << true << QStringLiteral("index.en.html");
}

std::unique_ptr<UiTranslations> Install(bool english)
{
    return std::make_unique<UiTranslations>(english ? UiLanguage::English : UiLanguage::Russian,
                                            TranslationFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/')),
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// A caption as a person reads it: without the Alt letter's marks and the shortcut.
QString Caption(const QAction *action)
{
    QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    return text.trimmed();
}

// Every command of the menu and of its submenus, the submenus' own captions
// included; the attached readers' serial numbers are no commands.
void CollectCaptions(const QList<QAction *> &actions, QStringList &captions)
{
    for (const QAction *action : actions) {
        if (action->isSeparator() || action->actionGroup())
            continue;
        captions << Caption(action);
        if (action->menu())
            CollectCaptions(action->menu()->actions(), captions);
    }
}

// The page as its reader sees it: the text without tags, entities resolved,
// white space as single blanks.
QString ReadPage(const QString &path, QString *html = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString source = QString::fromUtf8(file.readAll());
    if (html)
        *html = source;
    QTextDocument document;
    document.setHtml(source);
    return document.toPlainText().simplified();
}

} // namespace

void tst_HelpPages::everyMenuCommandIsDescribed_data()
{
    AddLanguages();
}

void tst_HelpPages::everyMenuCommandIsDescribed()
{
    QFETCH(bool, english);
    QFETCH(QString, pageName);
    const auto translations = Install(english);
    QVERIFY2(translations->Missing().isEmpty(), qPrintable(translations->Missing()));
    ScriptedBridge script;
    QTemporaryDir data;
    MainWindow window([&script] { return script.table(); }, data.path());
    window.session().supervisor().Timer1.stop();

    QStringList captions;
    CollectCaptions(window.menuBar()->actions(), captions);
    // The walk reaches the Service menu's reader choice, a menu in a menu.
    QVERIFY2(captions.contains(english ? QStringLiteral("Reader") : QStringLiteral("Считыватель")),
             qPrintable(captions.join(QStringLiteral(" | "))));

    // F1 opens the page of the window's language.
    const QString page = FindHelpFile(QCoreApplication::applicationDirPath() + QLatin1Char('/'), QString());
    QCOMPARE(QFileInfo(page).fileName(), pageName);
    const QString text = ReadPage(page);
    QVERIFY2(!text.isEmpty(), qPrintable(page));
    QStringList missing;
    for (const QString &caption : captions) {
        if (!text.contains(caption))
            missing << caption;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 does not name: %2").arg(page, missing.join(QStringLiteral(" | ")))));
}

void tst_HelpPages::picturesAreThere_data()
{
    AddLanguages();
}

void tst_HelpPages::picturesAreThere()
{
#ifndef READER_HELP_PICTURES_RENDERED
    QSKIP("this build renders no pictures for the help (a checked or a cross build)");
#endif
    QFETCH(bool, english);
    QFETCH(QString, pageName);
    const QString page = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/") + pageName);
    QString html;
    QVERIFY2(!ReadPage(page, &html).isEmpty(), qPrintable(page));
    QStringList pictures;
    QRegularExpressionMatchIterator images =
        QRegularExpression(QStringLiteral("<img\\s[^>]*src=\"([^\"]+)\"")).globalMatch(html);
    while (images.hasNext())
        pictures << images.next().captured(1);
    QVERIFY2(pictures.size() >= 4, qPrintable(pictures.join(QLatin1Char(' '))));
    const QString suffix = english ? QStringLiteral("-en.png") : QStringLiteral("-ru.png");
    for (const QString &picture : pictures) {
        // Pictures of the window in the page's own language, rendered by the build.
        QVERIFY2(picture.startsWith(QLatin1String("pictures/")) && picture.endsWith(suffix), qPrintable(picture));
        const QImage image(QFileInfo(page).dir().filePath(picture));
        QVERIFY2(!image.isNull(), qPrintable(picture + QStringLiteral(" is not beside ") + page));
    }
}

QTEST_MAIN(tst_HelpPages)
#include "tst_helppages.moc"
