#pragma once

#include <functional>

class ReaderLink;

// What a table write that did not go out whole may leave in the reader's
// input. Table bytes that reached the reader after its table mode had ended
// (a slow reader whose acknowledgement came late, a writer killed between a
// block and its acknowledgement) are taken as the start of a command with no
// end, and the next command's bytes would be glued to them: the reader would
// refuse that command while the ones after it went through. A reader skips
// blanks and line ends before a command and ends every command at ";", so a
// lone ";" ends whatever is there as a command it refuses ("ERROR=...;"), as
// several where those bytes held a ";" of their own, or as an empty command.
// A query sent right behind it marks where those answers end, however late
// the reader gives them: every reply up to the query's own is dropped.
//
// Only after table mode is over (TableModeQuietMs of silence after the last
// table byte), or the ";" itself would be taken as table data. Returns true
// when the reader answered the query within the read time-out; either way
// nothing it sent before is left to be read.
bool EndLeftoverCommand(ReaderLink &link);

// Called by every program right after it has opened a reader, before its
// first command. When a write to this reader was cut off by a program that
// died (its marker, tablewritemarker.h, is there and held by no one): stays
// silent until the reader's table mode is surely over, ends what reached the
// reader after it as above, and returns true. Otherwise returns false at
// once. `pause` waits the given milliseconds (a sleep when not given).
bool WaitOutCutOffTableWrite(ReaderLink &link, const std::function<void(int milliseconds)> &pause = {});
