#pragma once

#include <QLocale>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QCoreApplication;

// The language the window speaks. Russian is the window's own (its texts are
// written in Russian) and the default; English is chosen by a user whose
// messages language is English.
enum class UiLanguage { Russian, English };

// The messages language as gettext finds it: the first entry of LANGUAGE,
// else LC_ALL, else LC_MESSAGES, else LANG; English when it starts with "en".
// On Windows, where none of them is set, the user's display language of the
// system: Russian when it is Russian, English otherwise.
UiLanguage UiLanguageOf(const QProcessEnvironment &environment);

// The language reader-cli speaks: Russian when the messages language (found
// as above) starts with "ru", English otherwise, as its own texts and its
// help are and as a script's "C" locale expects (on Windows, with none of the
// variables set, the system's display language, as above).
UiLanguage CommandLineLanguageOf(const QProcessEnvironment &environment);

// The folders the tool's translations (reader-config_en.qm) are looked for in:
// "translations" beside the executable (the build tree, a portable copy), then
// the install's translations folder found from the executable's folder.
QStringList TranslationFolders(const QString &exeFolder);

// The translators of one language, installed on the application for as long
// as this lives. Russian: Qt's own Russian texts (file dialogs, buttons, file
// errors), whatever the desktop's language, with the few that Qt's lack
// (reader-config-qt_ru.qm, found as the English translation is), Russian as
// the default locale, and, when russianName is given, that translation of a
// program whose own texts are English (reader-cli's "reader-cli_ru"), from the
// folders. English: the tool's English translation, which gives every Russian
// text of the window and of the shared modules in English; Qt's texts are
// English already.
class UiTranslations
{
public:
    UiTranslations(UiLanguage language, const QStringList &folders, const QString &qtFolder,
                   const QString &russianName = QString());
    ~UiTranslations();
    UiTranslations(const UiTranslations &) = delete;
    UiTranslations &operator=(const UiTranslations &) = delete;

    // What could not be loaded, for the log; empty when all was.
    QString Missing() const { return m_missing; }

private:
    QTranslator m_translator;
    QTranslator m_ownRussian;
    bool m_installed = false;
    QTranslator m_extra; // Russian: what Qt's own lacks
    bool m_extraInstalled = false;
    QLocale m_savedLocale;
    bool m_localeSet = false;
    bool m_ownRussianInstalled = false;
    QString m_missing;
};
