#include "eventlogfile.h"
#include "mainwindow.h"
#include "uilanguage.h"

#include <QApplication>
#include <QLibraryInfo>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Names the per-user folder (~/.config/reader-config) that an installed
    // copy keeps its state in.
    QApplication::setApplicationName(QStringLiteral("reader-config"));
    // The desktop entry that launches the tool, for the desktop's window list.
    QGuiApplication::setDesktopFileName(QStringLiteral(READER_APP_ID));
    // The window speaks Russian, Qt's dialogs and buttons too, unless the
    // user's messages language is English.
    const UiTranslations translations(UiLanguageOf(QProcessEnvironment::systemEnvironment()),
                                      TranslationFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/')),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!translations.Missing().isEmpty())
        qWarning("Translation not found: %s", qPrintable(translations.Missing()));
    MainWindow window({}, {}, EventLogFile::DefaultFolder());
    window.show();
    return app.exec();
}
