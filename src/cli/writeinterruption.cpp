#include "cli/writeinterruption.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#ifdef Q_OS_WIN
#include "platform/tablewritemarker.h"

#include <windows.h>
#endif

namespace cli::interruption {

namespace {

// A shell's status of a program ended by a signal: 128 + its number.
constexpr int SignalStatusBase = 128;

std::atomic<int> runningWrites{0};
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

#ifndef Q_OS_WIN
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
#endif

#ifdef Q_OS_WIN
// Ctrl-C and Ctrl-Break, a closed console window, a logoff or a shutdown.
// Windows calls this on a thread of its own. Ctrl-C and Ctrl-Break count as
// SIGINT, the others as SIGTERM. With no write running, the default handler
// ends the program. For a closed console, a logoff or a shutdown Windows ends
// the program once this returns (and after some seconds in any case), so it
// returns only when the writes have stopped and the reader has left table
// mode.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (runningWrites.load() == 0)
        return FALSE;
    int none = 0;
    caughtSignal.compare_exchange_strong(none, interrupt ? SIGINT : SIGTERM);
    if (!interrupt) {
        using namespace std::chrono;
        // Windows gives 5 s after a console is closed.
        const auto deadline = steady_clock::now() + milliseconds(TableModeQuietMs) + seconds(3);
        while (runningWrites.load() != 0 && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(20));
    }
    return TRUE;
}
#endif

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
#elif defined(Q_OS_WIN)
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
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
