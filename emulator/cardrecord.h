// The reader's 12-byte card record: card number (unsigned 64-bit) and packed
// outputs (unsigned 32-bit, 3 bits an output, output 1 lowest), little-endian.
#ifndef EMULATOR_CARDRECORD_H
#define EMULATOR_CARDRECORD_H

#include <cstdint>
#include <string>

struct CardRecord {
    uint64_t number = 0;
    uint32_t packedOutputs = 0;
};

CardRecord decodeCardRecord(const uint8_t *bytes);
void encodeCardRecord(const CardRecord &record, uint8_t *bytes);
// "2101": outputs 4, 3, 2, 1 from left to right.
std::string outputsCodeText(uint32_t packedOutputs);

#endif
