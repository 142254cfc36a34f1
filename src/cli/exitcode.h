#pragma once

// What reader-cli's exit status tells a script.
namespace cli {

inline constexpr int ExitDone = 0;
inline constexpr int ExitRefused = 1;   // a reader refused, or a verify or compare found differences
inline constexpr int ExitUsage = 2;     // bad usage, or a file that cannot be read
inline constexpr int ExitNoReader = 3;  // no reader, the reader asked for is not attached, no bridge

} // namespace cli
