// What the protocol engine needs from the program around it.
#ifndef EMULATOR_READERHOST_H
#define EMULATOR_READERHOST_H

#include "readerstate.h"

#include <string>

class ReaderHost
{
public:
    virtual ~ReaderHost() = default;
    // Bytes for the tool, in order.
    virtual void send(const std::string &bytes) = 0;
    // One short line about a command served.
    virtual void report(const std::string &line) = 0;
    // SAVECONFIG: keep these settings. False when they could not be kept.
    virtual bool saveSettings(const ReaderSettings &settings) = 0;
    // A completed WRITECARD: keep this table. False when it could not be kept.
    virtual bool storeCardTable(const std::vector<uint8_t> &table) = 0;
    // The fault option --drop-after-bytes struck: go away as an unplug does.
    virtual void dropConnection() = 0;
    // A card table write is about to take the first byte of a block (0 the
    // first): false when the reader is not ready for it yet, and the block
    // is lost.
    virtual bool readyForTableBlock(std::size_t) { return true; }
};

#endif
