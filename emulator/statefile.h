// The emulator's state file: the settings that SAVECONFIG saved and the card
// table that WRITECARD stored, so that a restarted emulator keeps them as a
// reader keeps its flash memory.
//
// Text, one item a line; blank lines and lines starting with '#' are skipped:
//   mode=0                 operating mode, 0 or 1
//   address=F0             Modbus address, one or two hexadecimal digits
//   speed=19200            Modbus speed: 9600, 19200, 38400, 57600 or 115200
//   card=1234567890123,1089   one record a line, in table order: card number and
//                          packed outputs word, both unsigned decimal
#ifndef EMULATOR_STATEFILE_H
#define EMULATOR_STATEFILE_H

#include "readerstate.h"

#include <string>

std::string formatState(const ReaderState &state);
// False with a message naming the line when the text is not a state file.
bool parseState(const std::string &text, ReaderState &state, std::string &error);

// A missing file leaves `state` as it is and succeeds.
bool loadStateFile(const std::string &path, ReaderState &state, std::string &error);
// Written to a temporary file beside it, synced, then renamed over it: a crash
// never leaves half a file. The temporary file is named
// "<path>.tmp-<pid>-XXXXXX", after the process that writes it.
bool saveStateFile(const std::string &path, const ReaderState &state, std::string &error);

// Removes the temporary files that saveStateFile left beside path when its
// process was killed: those of a process that no longer runs, and those of
// the older naming "<path>.XXXXXX". Returns how many were removed.
int removeStaleStateTemporaries(const std::string &path);

#endif
