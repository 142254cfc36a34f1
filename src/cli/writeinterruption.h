#pragma once

// SIGINT, SIGTERM and SIGHUP while reader-cli writes a card table. Ended in
// the middle of a write, the program would leave the reader taking the next
// program's commands as table bytes. So while a write runs these signals only
// raise a flag, which the write checks before each block: it stops sending,
// waits until the reader has left table mode, and the program then ends with
// 128 + the signal's number, as a shell reports a program the signal ended.
// With no write running the signals end the program as they always do.
// On Windows the same holds for Ctrl-C and Ctrl-Break (as SIGINT) and for a
// closed console window, a logoff or a shutdown (as SIGTERM), which come
// through the console's control handler.
//
// The flag is an atomic, safe to check from any thread: several readers may
// be written at once, each on a thread of its own, and one signal stops all
// of them.
namespace cli::interruption {

// Puts the handlers in place; once, at the program's start.
void Install();

// Marks a write as running for its lifetime; writes may overlap.
class WriteScope
{
public:
    WriteScope();
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;
};

// Whether one of the signals came while a write ran.
bool Requested();
// 128 + the signal's number; 0 when none came.
int ExitStatus();

} // namespace cli::interruption
