// What bounds a full card table write from below: a 5 ms pause after each
// full block, 46 blocks for 250 cards. A write is measured against it.
#pragma once

#include "cards/cardimage.h"
#include "reader/cardtransfer.h"

namespace bench {

constexpr int TableBytes = cards::MaxCards * cards::CardRecordSize;
constexpr int FullBlocks = TableBytes / cards::TransferBlockSize;
constexpr double PacingFloorMs = FullBlocks * cards::BlockPauseMs;
// The write may take this much longer than its pacing floor.
constexpr double WriteGoalFactor = 1.10;

} // namespace bench
