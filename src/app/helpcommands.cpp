/*
 * Finds the help file and hands it to a viewer, and shows the version history in a box. N3Click
 * supplies the installed help folder to OpenHelp, which takes the path from FindHelpFile and
 * passes it on as a URL. The viewer is a replaceable function shared by the whole process;
 * failures go to the log as red lines.
 */
#include "app/helpcommands.h"

#include "app/handlerguard.h"
#include "platform/installlayout.h"
#include "platform/logsink.h"
#include "app/userprompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString CompiledHelpName = QStringLiteral("DA_VEVO_d.1.10.chm");
const QString HtmlHelpFolder = QStringLiteral("help/");
// The Russian page, the window's own, and the page of any language that has none.
const QString RussianPageName = QStringLiteral("index.html");

// The one stored opener, constructed on first use and empty until SetHelpOpener fills it; an empty
// one makes OpenHelp use QDesktopServices.
HelpOpener &Opener()
{
    static HelpOpener opener;
    return opener;
}

// Adds a separator only when the folder does not already end in one of either kind: "a/" and "a"
// both give "a/name". An empty folder gives an empty path, which IsFile then rejects.
QString InFolder(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return QString(); // no folder: never the current directory
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool IsFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

void SetHelpOpener(HelpOpener opener)
{
    Opener() = std::move(opener);
}

// Without a translation the source text itself comes back, so the page is then "index.html".
QString HelpPageName()
{
    // The translation of the window's language names its own page.
    return QCoreApplication::translate("HelpCommands", "index.html", "the help page in the window's language");
}

// The order of the list is the order of preference, and the first existing file wins. When the
// language's page is the Russian one, the same path is just tested twice. The result is absolute,
// so the URL made from it does not depend on the current directory.
QString FindHelpFile(const QString &exeFolder, const QString &helpFolder)
{
    const QString page = HelpPageName();
    for (const QString &path : {InFolder(exeFolder, CompiledHelpName), InFolder(exeFolder, HtmlHelpFolder + page),
                                InFolder(exeFolder, HtmlHelpFolder + RussianPageName), InFolder(helpFolder, page),
                                InFolder(helpFolder, RussianPageName)}) {
        if (IsFile(path))
            return QFileInfo(path).absoluteFilePath();
    }
    return QString();
}

void OpenHelp(QWidget *, LogSink &log, const QString &exeFolder, const QString &helpFolder)
{
    const QString path = FindHelpFile(exeFolder, helpFolder);
    if (path.isEmpty()) {
        // Names the two pages of the window's language that were looked for, one per folder, not
        // all the candidates.
        log.ColorLog(QCoreApplication::translate("HelpCommands", "Справка не найдена: нет файла справки %1 или %2")
                         .arg(Shown(InFolder(exeFolder, HtmlHelpFolder + HelpPageName())),
                              Shown(InFolder(helpFolder, HelpPageName()))),
                     LogColour::Red);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        log.ColorLog(QCoreApplication::translate("HelpCommands", "Не удалось открыть справку %1").arg(Shown(path)), LogColour::Red);
}

void N3Click(QWidget *parent, LogSink &log, const QString &exeFolder)
{
    OpenHelp(parent, log, exeFolder, InstalledHelpFolder(exeFolder));
}

QString VersionHistoryText()
{
    return QCoreApplication::translate("HelpCommands", "Изменения в версиях\n\rВерсия 1.14:  Адрес MODBUS в HEX. В файле CR.ini сохраняется "
                          "положение окна и галочка на чтение карт.");
}

void N5Click(QWidget *parent)
{
    UserPrompts::Current().InformationBox(parent, ApplicationTitle(), VersionHistoryText());
}
