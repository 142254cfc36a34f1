/*
 * Chooses a language from the environment's locale variables, then loads and installs the
 * translations for it. The first folder that holds a file wins, and m_missing keeps the name of
 * the first file that could not be loaded. The destructor takes out of the application what the
 * constructor put in.
 */
#include "uilanguage.h"

#include "installlayout.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const QString AppTranslationName = QStringLiteral("reader-config_en");
const QString QtRussianName = QStringLiteral("qtbase_ru");

QString MessagesLanguage(const QProcessEnvironment &environment)
{
    // Only the first entry of the list counts: "en:ru" gives "en". An empty one falls through to
    // the variables below, in their order.
    QString language = environment.value(QStringLiteral("LANGUAGE")).section(QLatin1Char(':'), 0, 0);
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!language.isEmpty())
            break;
        language = environment.value(QLatin1String(name));
    }
    return language;
}

} // namespace

UiLanguage UiLanguageOf(const QProcessEnvironment &environment)
{
    // Russian is the fallback: "de_DE", "C" or nothing set all give it.
    return MessagesLanguage(environment).startsWith(QLatin1String("en")) ? UiLanguage::English : UiLanguage::Russian;
}

UiLanguage CommandLineLanguageOf(const QProcessEnvironment &environment)
{
    // Here the fallback is English, so "C" gives the opposite of UiLanguageOf.
    return MessagesLanguage(environment).startsWith(QLatin1String("ru")) ? UiLanguage::Russian : UiLanguage::English;
}

QStringList TranslationFolders(const QString &exeFolder)
{
    QStringList folders;
    // A relative path would depend on the current directory, so it yields no folders.
    if (!QDir::isAbsolutePath(exeFolder))
        return folders;
    folders << QDir(exeFolder).filePath(QStringLiteral("translations"));
    const QString installed = InstalledTranslationFolder(exeFolder);
    if (!installed.isEmpty() && !folders.contains(installed))
        folders << installed;
    return folders;
}

UiTranslations::UiTranslations(UiLanguage language, const QStringList &folders, const QString &qtFolder,
                               const QString &russianName)
{
    if (language == UiLanguage::Russian) {
        if (!russianName.isEmpty()) {
            for (const QString &folder : folders) {
                if ((m_ownRussianInstalled = m_ownRussian.load(russianName, folder)))
                    break;
            }
            if (!m_ownRussianInstalled)
                m_missing = russianName + QStringLiteral(".qm");
            else
                QCoreApplication::installTranslator(&m_ownRussian);
        }
        // The load runs even when the program's own file was missing, but that earlier name stays
        // in m_missing.
        if (!m_translator.load(QtRussianName, qtFolder) && m_missing.isEmpty())
            m_missing = QDir(qtFolder).filePath(QtRussianName + QStringLiteral(".qm"));
    } else {
        bool loaded = false;
        for (const QString &folder : folders) {
            if ((loaded = m_translator.load(AppTranslationName, folder)))
                break;
        }
        if (!loaded)
            m_missing = AppTranslationName + QStringLiteral(".qm");
    }
    // Qt asks the translator installed last first, so this one comes before m_ownRussian.
    if (!m_translator.isEmpty())
        m_installed = QCoreApplication::installTranslator(&m_translator);
}

UiTranslations::~UiTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    if (m_ownRussianInstalled)
        QCoreApplication::removeTranslator(&m_ownRussian);
}
