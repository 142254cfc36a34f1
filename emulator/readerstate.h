// What the emulated reader keeps: its three settings and its card table.
#ifndef EMULATOR_READERSTATE_H
#define EMULATOR_READERSTATE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One card record on the wire: 8 bytes of card number, 4 of packed outputs.
constexpr std::size_t kCardRecordBytes = 12;
// The reader holds at most this many cards.
constexpr std::size_t kMaxCards = 250;
constexpr std::size_t kMaxTableBytes = kCardRecordBytes * kMaxCards;

struct ReaderSettings {
    int mode = 0;                 // 0: issue every card, 1: only cards in the table
    std::string address = "F0";   // Modbus address, one or two hexadecimal digits as sent
    int speed = 19200;            // Modbus speed in bit/s
};

struct ReaderState {
    ReaderSettings settings;
    std::vector<uint8_t> cardTable; // whole records back to back
};

#endif
