#include "eventlogfile.h"
#include "fittingscale.h"
#include "mainwindow.h"
#include "uilanguage.h"
#include "windowprogram.h"
#include "xdgfolders.h"

#include <QApplication>
#include <QLibraryInfo>

#include <csignal>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A write past the file size limit (ulimit -f) is a failed write that the
    // tool reports, not the end of the process and of the table on screen.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Before Qt or the tool looks at a folder variable.
    IgnoreRelativeXdgFolders();
    // At a scale at which the whole window fits the screen.
    FittingApplication fitting(argc, argv);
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
    return RunWindowProgram(window);
}
