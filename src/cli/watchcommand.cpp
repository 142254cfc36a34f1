// watch: the number of each card presented to the reader, one a line.
#include "clicommands.h"

#include "cards/newcardcapture.h"
#include "clifailure.h"
#include "clilog.h"
#include "connectionsupervisor.h"
#include "console.h"
#include "readersession.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace cli {

namespace {

// The wait between polls is cut into slices this long, so that an
// interruption ends the command soon.
constexpr int PollSliceMs = 50;

// How long a reader that is gone may take to come back, as after a loose
// plug or a hub that resets, before the watch ends.
constexpr int ReplugGraceMs = 2000;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int)
{
    stopRequested = 1;
}

// The new-card list of the capture, printing each number it is given and
// keeping none: a card presented again, after it was taken away, is
// printed again.
class PrintedCardList final : public cards::NewCardList
{
public:
    int count() const override { return 0; }
    QString text(int) const override { return QString(); }
    bool isSelected(int) const override { return false; }
    void appendSelected(const QString &text) override
    {
        console::Out(text);
        m_outputOpen = console::OutFlushed();
    }
    void removeAt(int) override {}
    void deselectAll() override {}

    bool outputOpen() const { return m_outputOpen; }

private:
    bool m_outputOpen = true;
};

void Wait(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Whether the reader is there, or comes back within the grace time.
bool ReaderStaysOrReturns(ReaderSession &session)
{
    for (int waited = 0; !session.StillAttached(); waited += PollSliceMs) {
        if (waited >= ReplugGraceMs || stopRequested)
            return false;
        Wait(PollSliceMs);
    }
    return true;
}

} // namespace

int RunWatch(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    ReaderSession session(bridge, PickReader(bridge, request.reader));
    CliLog log(session.serial(), request.verbose);
    cards::CardTableModel table;
    PrintedCardList printed;
    cards::NewCardCapture capture(session.link(), table, printed, log, [](int) {});

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // The card held when watching starts counts as presented.
    session.link().LastPolledCard = ConnectedPollMarker;
    while (!stopRequested && printed.outputOpen()) {
        capture.PollNewCard();
        if (!ReaderStaysOrReturns(session)) {
            if (stopRequested)
                break;
            throw CliFailure{ExitNoReader, QStringLiteral("reader %1 went away").arg(session.serial())};
        }
        for (int waited = 0; waited < ConnectionSupervisor::TimerIntervalMs && !stopRequested;
             waited += PollSliceMs)
            Wait(PollSliceMs);
    }
    return ExitDone;
}

} // namespace cli
