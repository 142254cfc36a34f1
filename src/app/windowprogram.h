#pragma once

class MainWindow;

// The tool's run once its window is shown: the event loop, with SIGTERM and
// SIGHUP ending the window as MainWindow::EndOnSignal says, then the reader
// thread's end. Returns the process's exit status: what the loop ended with
// (0; 1 when a signal came and an unsaved table could not be kept in a
// file). Where the reader thread is still inside one exchange with a slow or
// silent reader, the process does not wait out that reply's time-out: it
// ends here with that status (no table write runs then: a write goes out
// whole first).
int RunWindowProgram(MainWindow &window);
