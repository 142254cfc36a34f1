#include "app/windowprogram.h"

#include "window/mainwindow.h"
#include "app/terminationsignals.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// How long the end waits for the reader thread beyond a table write: a job
// that is not waiting on the reader ends within this.
constexpr int ReaderThreadGraceMs = 100;

} // namespace

int RunWindowProgram(MainWindow &window)
{
    // In place until the reader thread has ended: a second signal (a logout
    // sends SIGHUP, then SIGTERM) must not cut the table write that the end
    // waits for.
    TerminationSignals terminations;
    QObject::connect(&terminations, &TerminationSignals::received, &window,
                     [&window](int signalNumber) { window.EndOnSignal(signalNumber); });
    const int status = QApplication::exec();
    if (!window.StopReaderWithin(ReaderThreadGraceMs)) {
        // Everything the window keeps is written by now (CR.ini, a kept
        // table, the event log file, line by line); the reader thread only
        // waits for a reply nobody needs.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
