// Which setting values the reader accepts, from a command or a state file.
#ifndef EMULATOR_SETTINGRULES_H
#define EMULATOR_SETTINGRULES_H

#include <cstdint>
#include <optional>
#include <string>

// "0" or "1".
std::optional<int> parseMode(const std::string &text);
// One or two hexadecimal digits, kept as written.
bool isValidAddress(const std::string &text);
// One of the reader's Modbus speeds, in plain decimal.
std::optional<int> parseSpeed(const std::string &text);
// Plain decimal digits that fit the type, nothing else.
std::optional<uint64_t> parseUnsigned(const std::string &text);

#endif
