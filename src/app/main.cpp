#include "state/eventlogfile.h"
#include "app/fittingscale.h"
#include "window/mainwindow.h"
#include "platform/datafolder.h"
#include "app/startupanswer.h"
#include "platform/uilanguage.h"
#include "app/windowprogram.h"
#include "platform/xdgfolders.h"

#include <QApplication>
#include <QLibraryInfo>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

QStringList ArgumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The window's language, Qt's own Russian texts included.
UiTranslations InstallTranslations()
{
    return UiTranslations(UiLanguageOf(QProcessEnvironment::systemEnvironment()),
                          TranslationFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/')),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

#ifdef Q_OS_WIN
// On Windows the tool is a window program, which has no console of its own:
// started from a console with nothing redirected, it answers in that console
// (its parent's), in wide characters, which the console shows whatever its
// code page. False when standard output leads elsewhere (a pipe, a file),
// where the UTF-8 bytes go.
bool AnswerInConsole(const QString &text, bool *written)
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    bool attached = false;
    DWORD mode = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS))
            return false;
        attached = true;
        out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    } else if (!::GetConsoleMode(out, &mode)) {
        return false;
    }
    DWORD count = 0;
    *written = out != INVALID_HANDLE_VALUE && ::WriteConsoleW(out, text.utf16(), DWORD(text.size()), &count, nullptr)
               && count == DWORD(text.size());
    if (attached) {
        if (out != INVALID_HANDLE_VALUE)
            ::CloseHandle(out);
        ::FreeConsole();
    }
    return true;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A write past the file size limit (ulimit -f) is a failed write that the
    // tool reports, not the end of the process and of the table on screen.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Before Qt or the tool looks at a folder variable.
    IgnoreRelativeXdgFolders();
    // --help and --version are answered by a core application: a display is
    // neither needed nor touched, and no window opens.
    if (const std::optional<StartupQuestion> question = StartupQuestionOf(ArgumentsOf(argc, argv))) {
        QCoreApplication core(argc, argv);
        const UiTranslations translations = InstallTranslations();
        const QString text = StartupAnswer(*question);
#ifdef Q_OS_WIN
        bool written = false;
        if (AnswerInConsole(text, &written))
            return written ? 0 : 1;
#endif
#ifdef Q_OS_WIN
        // The same bytes as elsewhere, with LF line ends, as reader-cli's.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        const QByteArray answer = text.toUtf8();
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // At a scale at which the whole window fits the screen.
    FittingApplication fitting(argc, argv);
    // Names the per-user folder (~/.config/reader-config) that an installed
    // copy keeps its state in.
    QApplication::setApplicationName(QStringLiteral("reader-config"));
    // The desktop entry that launches the tool, for the desktop's window list.
    QGuiApplication::setDesktopFileName(QStringLiteral(READER_APP_ID));
    // The window speaks Russian, Qt's dialogs and buttons too, unless the
    // user's messages language is English.
    const UiTranslations translations = InstallTranslations();
    if (!translations.Missing().isEmpty())
        qWarning("Translation not found: %s", qPrintable(translations.Missing()));
    MainWindow window({}, {}, EventLogFile::DefaultFolder());
    // Every write first keeps what the reader held.
    window.session().SetSnapshotFolder(SnapshotFolder());
    window.show();
    return RunWindowProgram(window);
}
