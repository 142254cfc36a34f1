// Waiting for the window's reader thread: the jobs the window queued have run
// and their reports have reached the window.
#ifndef TESTS_SUPPORT_READERSETTLED_H
#define TESTS_SUPPORT_READERSETTLED_H

#include "window/mainwindow.h"

#include <QtCore/qtestsupport_core.h>

// Generous: a job against a scripted reader takes milliseconds, one against
// an emulator a few exchanges; the bound only ends a test that hangs.
inline constexpr int ReaderSettleMs = 20000;

inline bool ReaderSettled(const MainWindow &window, int timeoutMs = ReaderSettleMs)
{
    return QTest::qWaitFor([&] { return window.session().idle(); }, timeoutMs);
}

#endif
