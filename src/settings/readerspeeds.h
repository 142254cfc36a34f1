// The Modbus speeds a reader runs its RS485 port at, in bit/s. One list for
// the window, reader-cli and the emulator: plain C++, so that the emulator,
// which has no Qt, takes it too.
#pragma once

#include <algorithm>
#include <array>

inline constexpr std::array<int, 5> ReaderSpeeds{9600, 19200, 38400, 57600, 115200};

constexpr bool IsReaderSpeed(long long speed)
{
    return std::find(ReaderSpeeds.begin(), ReaderSpeeds.end(), speed) != ReaderSpeeds.end();
}
