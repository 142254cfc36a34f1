// watch: the number of each card presented to the reader, one a line.
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cards/newcardcapture.h"
#include "cli/clifailure.h"
#include "cli/clilog.h"
#include "reader/connectionsupervisor.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "cli/readersatonce.h"
#include "reader/readerjobs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace cli {

namespace {

// The wait between polls is cut into slices this long, so that an
// interruption ends the command soon.
constexpr int PollSliceMs = 50;

// A poll that went this long without a reply waited for a reader that does
// not answer; one that failed sooner failed on its port (a reader pulled
// out), which the check that follows it sees.
constexpr qint64 SilentPollMs = ReaderTimeoutMs / 2;

// How long a reader that is gone may take to come back, as after a loose
// plug or a hub that resets, before the watch ends.
constexpr int ReplugGraceMs = 2000;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int)
{
    stopRequested = 1;
}

// The lines watch prints: each card's number alone, or with --json one JSON
// object a line, for a card or for what happens to the reader.
class WatchOutput
{
public:
    // named: the serial goes before each number, for a watch of many readers.
    WatchOutput(QString serial, bool json, bool named) : m_serial(std::move(serial)), m_json(json), m_named(named) {}

    void Card(const QString &number)
    {
        if (m_json)
            Json({{"serial", m_serial}, {"card", number}, {"time", Now()}});
        else
            console::Out(m_named ? QStringLiteral("%1  %2").arg(m_serial, number) : number);
        m_open = console::OutFlushed();
    }
    // An event ("no reply", "answering", "gone") and its line on standard error.
    void Event(const QString &event, const QString &said)
    {
        console::Err(ReaderCli::tr("reader-cli: reader %1 %2").arg(m_serial, said));
        if (!m_json)
            return;
        Json({{"serial", m_serial}, {"event", event}, {"time", Now()}});
        m_open = console::OutFlushed();
    }
    bool open() const { return m_open; }

private:
    static QString Now()
    {
        const QDateTime now = QDateTime::currentDateTime();
        return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    }
    static void Json(const QJsonObject &object)
    {
        console::OutBytes(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }

    QString m_serial;
    bool m_json;
    bool m_named;
    bool m_open = true;
};

// The new-card list of the capture, printing each number it is given and
// keeping none: a card presented again, after it was taken away, is
// printed again.
class PrintedCardList final : public cards::NewCardList
{
public:
    explicit PrintedCardList(WatchOutput &output) : m_output(output) {}

    int count() const override { return 0; }
    QString text(int) const override { return QString(); }
    bool isSelected(int) const override { return false; }
    void appendSelected(const QString &text) override { m_output.Card(text); }
    void removeAt(int) override {}
    void deselectAll() override {}

private:
    WatchOutput &m_output;
};

void Wait(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Whether the reader is there, or comes back within the grace time.
bool ReaderStaysOrReturns(OpenReader &session)
{
    for (int waited = 0; !session.StillAttached(); waited += PollSliceMs) {
        if (waited >= ReplugGraceMs || stopRequested)
            return false;
        Wait(PollSliceMs);
    }
    return true;
}

} // namespace

// Watches one reader until a stop is asked for, standard output is closed
// or the reader goes for good.
int WatchReader(const ReaderBridge &bridge, const AttachedReader &reader, const CliRequest &request)
{
    OpenReader session(bridge, reader, request.reader);
    CliLog log(session.serial(), request.verbose);
    cards::CardTableModel table;
    WatchOutput output(session.serial(), request.json, request.all);
    PrintedCardList printed(output);
    cards::NewCardCapture capture(table, printed, log, [](int) {});

    // The card held when watching starts counts as presented.
    session.link().LastPolledCard = ConnectedPollMarker;
    bool answering = true;
    while (!stopRequested && output.open()) {
        // A poll that got no reply leaves the reply empty; a refusal is a reply.
        session.link().reply = ReplyFields{};
        QElapsedTimer poll;
        poll.start();
        capture.TakePoll(jobs::PollCard(session.link()));
        const bool replied = session.link().ReplyName()[0] != '\0';
        const bool silent = !replied && poll.elapsed() >= SilentPollMs;
        if (!ReaderStaysOrReturns(session)) {
            if (stopRequested)
                break;
            output.Event(QStringLiteral("gone"), ReaderCli::tr("went away"));
            return ExitNoReader;
        }
        // A reader that stops answering is said once, and again once it answers.
        if (answering && silent) {
            answering = false;
            output.Event(QStringLiteral("no reply"), ReaderCli::tr("does not answer"));
        } else if (!answering && replied) {
            answering = true;
            output.Event(QStringLiteral("answering"), ReaderCli::tr("answers again"));
        }
        for (int waited = 0; waited < ConnectionSupervisor::TimerIntervalMs && !stopRequested;
             waited += PollSliceMs)
            Wait(PollSliceMs);
    }
    return ExitDone;
}

int RunWatch(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    if (!request.all)
        return WatchReader(bridge, PickReader(bridge, request.reader), request);
    int status = ExitDone;
    const QList<AttachedReader> readers =
        UsableReaders(ChosenReaders(bridge, request.reader, true), status, ReaderCli::tr("they are not watched"));
    // Each reader on a thread of its own: a card shows the moment it is read,
    // whichever reader read it.
    return std::max(status, RunForEachReaderLive(readers, [&](const AttachedReader &reader) {
        return WatchReader(bridge, reader, request);
    }));
}

} // namespace cli
