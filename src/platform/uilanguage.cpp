/*
 * Chooses a language from the environment and installs the Qt translators for it. Both language
 * choices start from the same messages language and differ in what they fall back to.
 * TranslationFolders gives the folders in search order; the UiTranslations constructor tries them
 * in turn until a file loads, and its destructor takes back the translators and the default
 * locale. The application object must exist first, since the translators are installed on it.
 */
#include "platform/uilanguage.h"

#include "platform/installlayout.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const QString AppTranslationName = QStringLiteral("reader-config_en");
const QString QtRussianName = QStringLiteral("qtbase_ru");
// What qtbase_ru lacks, beside the tool's own translation.
const QString QtRussianExtraName = QStringLiteral("reader-config-qt_ru");

QString MessagesLanguage(const QProcessEnvironment &environment)
{
    // Only the first entry counts: "de:en" gives "de", and the "en" is not looked at.
    QString language = environment.value(QStringLiteral("LANGUAGE")).section(QLatin1Char(':'), 0, 0);
    // An empty variable counts as unset, and the first one with a value wins.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!language.isEmpty())
            break;
        language = environment.value(QLatin1String(name));
    }
#ifdef Q_OS_WIN
    // Windows sets none of these: the user's display language of the
    // system (GetUserPreferredUILanguages, through Qt), such as "en-US".
    if (language.isEmpty())
        language = QLocale::system().uiLanguages().value(0);
#endif
    return language;
}

bool IsSystemLanguage(const QProcessEnvironment &environment)
{
    Q_UNUSED(environment);
#ifdef Q_OS_WIN
    // The same four variables as MessagesLanguage reads; keep the two lists alike, so that this is
    // true when the answer there comes from the system.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!environment.value(QLatin1String(name)).isEmpty())
            return false;
    }
    return true;
#else
    return false;
#endif
}

} // namespace

UiLanguage UiLanguageOf(const QProcessEnvironment &environment)
{
    // A Windows user whose system speaks another language than Russian
    // reads English: there the language is the system's choice, not a
    // variable left at its default.
    if (IsSystemLanguage(environment))
        return CommandLineLanguageOf(environment);
    // A prefix test, so "en_US.UTF-8" is English; "de_DE", "C" or nothing at all gives Russian.
    return MessagesLanguage(environment).startsWith(QLatin1String("en")) ? UiLanguage::English : UiLanguage::Russian;
}

UiLanguage CommandLineLanguageOf(const QProcessEnvironment &environment)
{
    // The fallback is the other way round from UiLanguageOf: with LANG=C as the only variable set,
    // this gives English and that one Russian.
    return MessagesLanguage(environment).startsWith(QLatin1String("ru")) ? UiLanguage::Russian : UiLanguage::English;
}

QStringList TranslationFolders(const QString &exeFolder)
{
    QStringList folders;
    // Without this check a relative folder would have its translations looked up from the current
    // directory.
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
        // The load stands first so that it runs even when something is already missing; m_missing
        // keeps only the first failure.
        if (!m_translator.load(QtRussianName, qtFolder) && m_missing.isEmpty())
            m_missing = QDir(qtFolder).filePath(QtRussianName + QStringLiteral(".qm"));
        bool loaded = false;
        for (const QString &folder : folders) {
            if ((loaded = m_extra.load(QtRussianExtraName, folder)))
                break;
        }
        if (loaded)
            m_extraInstalled = QCoreApplication::installTranslator(&m_extra);
        else if (m_missing.isEmpty())
            m_missing = QtRussianExtraName + QStringLiteral(".qm");
        // The names of kinds of file (a text file's "Текстовый документ") that
        // the file dialog takes from the system's type database come in the
        // default locale's language.
        m_savedLocale = QLocale();
        // Tells the destructor that m_savedLocale holds the earlier default and is to be put back.
        m_localeSet = true;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    } else {
        bool loaded = false;
        for (const QString &folder : folders) {
            if ((loaded = m_translator.load(AppTranslationName, folder)))
                break;
        }
        if (!loaded)
            m_missing = AppTranslationName + QStringLiteral(".qm");
    }
    // Installed last and so asked first, as Qt searches the newest translator first: in Russian
    // Qt's own texts, then the extra ones, then the program's. A translator whose load failed is
    // empty and is left out.
    if (!m_translator.isEmpty())
        m_installed = QCoreApplication::installTranslator(&m_translator);
}

UiTranslations::~UiTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    if (m_extraInstalled)
        QCoreApplication::removeTranslator(&m_extra);
    // Puts back the default found at construction, so Russian objects that overlap must go in
    // reverse order, or the later one would bring the Russian locale back.
    if (m_localeSet)
        QLocale::setDefault(m_savedLocale);
    if (m_ownRussianInstalled)
        QCoreApplication::removeTranslator(&m_ownRussian);
}
