// Which device files the bridge takes for a reader's port.
#ifndef OVUSB_TERMINALDEVICE_H
#define OVUSB_TERMINALDEVICE_H

#include <sys/stat.h>

namespace ovusb {

// A pseudo-terminal's slave side (where the emulator and other programs that
// play a reader are found), or a serial port: a built-in one, a USB serial
// adapter or a USB modem-class device. Never a memory device such as
// /dev/null or /dev/zero, the controlling terminal /dev/tty, the
// pseudo-terminal multiplexer or a virtual console.
bool isReaderTerminal(const struct stat &st);

// A pseudo-terminal's slave side. Its state lives as long as the other side
// is open, whoever opened and closed this side meanwhile.
bool isPseudoTerminalSlave(const struct stat &st);

} // namespace ovusb

#endif
