#include "cli/writeinterruption.h"

#include <QtGlobal>

#include <atomic>
#include <csignal>

namespace cli::interruption {

namespace {

// A shell's status of a program ended by a signal: 128 + its number.
constexpr int SignalStatusBase = 128;

std::atomic<int> runningWrites{0};
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnSignal(int signalNumber)
{
    if (runningWrites.load() == 0) {
        // No write to protect: end as the signal would have ended us.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    int none = 0;
    caughtSignal.compare_exchange_strong(none, signalNumber);
}

} // namespace

void Install()
{
#ifdef Q_OS_UNIX
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The bridge's waits go on where they were.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
#else
    for (const int signalNumber : {SIGINT, SIGTERM})
        std::signal(signalNumber, OnSignal);
#endif
}

WriteScope::WriteScope()
{
    runningWrites.fetch_add(1);
}

WriteScope::~WriteScope()
{
    runningWrites.fetch_sub(1);
}

bool Requested()
{
    return caughtSignal.load() != 0;
}

int ExitStatus()
{
    const int signalNumber = caughtSignal.load();
    return signalNumber == 0 ? 0 : SignalStatusBase + signalNumber;
}

} // namespace cli::interruption
