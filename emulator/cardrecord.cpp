/*
 * Converts card records to and from bytes by shifting, so the result does not depend on the host's
 * byte order, and renders packed outputs as digits.
 */
#include "cardrecord.h"

namespace {

constexpr int kNumberBytes = 8;
constexpr int kOutputsBytes = 4;
constexpr int kBitsPerByte = 8;
constexpr int kOutputs = 4;
constexpr int kBitsPerOutput = 3;
constexpr uint32_t kOutputMask = 0x7;

} // namespace

CardRecord decodeCardRecord(const uint8_t *bytes)
{
    CardRecord record;
    // Starts at the last byte because each shift moves the earlier ones up: a number stored as 02
    // 01 00... becomes 0x0102.
    for (int i = kNumberBytes - 1; i >= 0; --i)
        record.number = (record.number << kBitsPerByte) | bytes[i];
    for (int i = kOutputsBytes - 1; i >= 0; --i)
        record.packedOutputs = (record.packedOutputs << kBitsPerByte) | bytes[kNumberBytes + i];
    return record;
}

void encodeCardRecord(const CardRecord &record, uint8_t *bytes)
{
    for (int i = 0; i < kNumberBytes; ++i)
        bytes[i] = uint8_t(record.number >> (kBitsPerByte * i));
    for (int i = 0; i < kOutputsBytes; ++i)
        bytes[kNumberBytes + i] = uint8_t(record.packedOutputs >> (kBitsPerByte * i));
}

std::string outputsCodeText(uint32_t packedOutputs)
{
    std::string code(kOutputs, '0');
    for (int output = 0; output < kOutputs; ++output) {
        const uint32_t action = (packedOutputs >> (kBitsPerOutput * output)) & kOutputMask;
        // Output 1 goes to the right end: 1089 is 1 + (0 << 3) + (1 << 6) + (2 << 9) and gives
        // "2101".
        code[std::size_t(kOutputs - 1 - output)] = char('0' + action);
    }
    return code;
}
