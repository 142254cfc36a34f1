/*
 * Carries a signal out of its handler into the Qt event loop through a pipe: OnSignal writes one
 * byte, the notifier wakes readSignals, and that emits received. The pipe and the earlier handlers
 * are kept in globals, so one object at a time can own them.
 */
#include "app/terminationsignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr int HandledSignals[] = {SIGTERM, SIGHUP};
// The pipe's ends; -1 while no object lives.
int PipeRead = -1;
volatile sig_atomic_t PipeWrite = -1;
struct sigaction Previous[std::size(HandledSignals)];

extern "C" void OnSignal(int signalNumber)
{
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (PipeWrite >= 0) {
        // A full pipe already holds a signal to act on.
        [[maybe_unused]] const ssize_t written = ::write(PipeWrite, &byte, 1);
    }
    errno = savedErrno;
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    int ends[2];
    // A second object, or a failed pipe, leaves m_installed false, and the destructor then touches
    // nothing.
    if (PipeRead >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    PipeRead = ends[0];
    PipeWrite = ends[1];
    m_notifier = new QSocketNotifier(PipeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(HandledSignals); ++i)
        sigaction(HandledSignals[i], &action, &Previous[i]);
    m_installed = true;
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (!m_installed)
        return;
    // The earlier handlers return before the pipe closes, so OnSignal cannot write to a closed
    // descriptor.
    for (std::size_t i = 0; i < std::size(HandledSignals); ++i)
        sigaction(HandledSignals[i], &Previous[i], nullptr);
    const int write = PipeWrite;
    PipeWrite = -1;
    ::close(write);
    ::close(PipeRead);
    PipeRead = -1;
#endif
}

void TerminationSignals::readSignals()
{
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    ssize_t n = 0;
    int last = 0;
    // The non-blocking read empties the pipe: SIGHUP followed by SIGTERM gives one received(15).
    while ((n = ::read(PipeRead, bytes, sizeof bytes)) > 0)
        last = bytes[n - 1];
    if (last != 0)
        emit received(last);
#endif
}
