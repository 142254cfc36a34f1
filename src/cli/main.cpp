// reader-cli: the reader's settings and card table from scripts, for one
// reader or many, on the modules the window uses.
#include "cli/clicommands.h"
#include "cli/clitext.h"
#include "cli/clifailure.h"
#include "cli/readernaming.h"
#include "cli/console.h"
#include "cli/writeinterruption.h"
#include "cards/conversionerror.h"
#include "platform/descriptorlimit.h"
#include "platform/uilanguage.h"
#include "reader/exchangetrace.h"
#include "platform/xdgfolders.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

namespace {

int Dispatch(const cli::CliRequest &request)
{
    using Command = std::function<int(const cli::CliRequest &)>;
    static const QList<std::pair<QString, Command>> commands{
        {QStringLiteral("list"), cli::RunList},
        {QStringLiteral("info"), cli::RunInfo},
        {QStringLiteral("settings"), cli::RunSettings},
        {QStringLiteral("cards read"), cli::RunCardsRead},
        {QStringLiteral("cards write"), cli::RunCardsWrite},
        {QStringLiteral("cards compare"), cli::RunCardsCompare},
        {QStringLiteral("cards grant"), cli::RunCardsGrant},
        {QStringLiteral("cards revoke"), cli::RunCardsRevoke},
        {QStringLiteral("cards diff"), cli::RunCardsDiff},
        {QStringLiteral("history"), cli::RunHistory},
        {QStringLiteral("undo"), cli::RunUndo},
        {QStringLiteral("backup"), cli::RunBackup},
        {QStringLiteral("restore"), cli::RunRestore},
        {QStringLiteral("watch"), cli::RunWatch},
        {QStringLiteral("allow"), cli::RunAllow},
        {QStringLiteral("name"), cli::RunName},
        {QStringLiteral("report"), cli::RunReport},
        {QStringLiteral("plan check"), cli::RunPlanCheck},
        {QStringLiteral("plan apply"), cli::RunPlanApply},
    };
    for (const auto &[name, run] : commands) {
        if (name == request.command)
            return run(cli::WithReaderNamed(request));
    }
    return cli::ExitUsage;
}

int Run()
{
    try {
        const cli::CliRequest request = cli::ParseCommandLine(QCoreApplication::arguments());
        if (request.help) {
            cli::console::Out(cli::HelpText());
            return cli::ExitDone;
        }
        if (request.version) {
            cli::console::Out(QStringLiteral("reader-cli ") + QCoreApplication::applicationVersion());
            return cli::ExitDone;
        }
        if (!request.trace.isEmpty()) {
            QString error;
            if (!exchangetrace::Start(request.trace, QCoreApplication::applicationName(),
                                      QCoreApplication::applicationVersion(), &error))
                throw cli::CliFailure{cli::ExitUsage,
                                      ReaderCli::tr("cannot write the trace %1: %2").arg(request.trace, error)};
        }
        // The trace ends with the command, however it ends.
        const struct TraceEnd {
            bool running;
            ~TraceEnd()
            {
                if (!running)
                    return;
                if (const QString error = exchangetrace::Stop(); !error.isEmpty())
                    cli::console::Err(ReaderCli::tr("reader-cli: the trace stopped early: %1").arg(error));
            }
        } traceEnd{!request.trace.isEmpty()};
        return Dispatch(request);
    } catch (const cli::CliFailure &failure) {
        cli::console::Err(QStringLiteral("reader-cli: ") + failure.message);
        return failure.code;
    } catch (const cards::ConversionError &error) {
        cli::console::Err(ReaderCli::tr("reader-cli: a reply of the reader is not understood: ") + error.message());
        return cli::ExitRefused;
    }
}

// Whether the command is report, which lays out pages with Qt Gui: the
// first word that is neither an option nor an option's value.
bool IsReportCommand(int argc, char *argv[])
{
    static const QList<QByteArray> withValue{"--reader", "--to", "-o", "--output", "--format", "--mode",
                                             "--address", "--speed", "--from", "--trace"};
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (withValue.contains(word)) {
            ++i;
            continue;
        }
        if (word.startsWith('-'))
            continue;
        return word == "report";
    }
    return false;
}

// Every command but report runs on Qt Core alone; report's fonts and pages
// need a Qt Gui application, which the offscreen platform gives without a
// display.
std::unique_ptr<QCoreApplication> MakeApplication(int &argc, char *argv[])
{
    if (!IsReportCommand(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    IgnoreRelativeXdgFolders();
    // Every reader of --all holds its port open at once.
    RaiseDescriptorLimit();
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reader-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(APP_VERSION_TEXT));
    // One language a run, the user's: Russian, with the program's own texts
    // and Qt's in Russian, or English, with the shared modules' Russian lines
    // in English through the window's translation. A translation that is
    // missing leaves those texts as written, and says nothing: the output
    // belongs to the script.
    const UiTranslations translations(CommandLineLanguageOf(QProcessEnvironment::systemEnvironment()),
                                      TranslationFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/')),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral("reader-cli_ru"));
#ifdef SIGPIPE
    // A closed standard output shows as a failed write, which ends the command.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // A write past the file size limit (ulimit -f) fails as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    cli::interruption::Install();
    const cli::console::Session consoleSession;
    const int status = Run();
    // Results that never reached standard output (a full disk, /dev/full)
    // are a failure, whatever the command did.
    QString reason;
    if (cli::console::OutFlushed(&reason) || errno == EPIPE)
        return status; // a reader of the pipe that has gone wants nothing more
    cli::console::Err(ReaderCli::tr("reader-cli: cannot write to standard output: ") + reason);
    return status == cli::ExitDone ? cli::ExitUsage : status;
}
