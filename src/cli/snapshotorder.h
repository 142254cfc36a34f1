// What reader-cli's writes keep first: the snapshot of the reader that each
// write of the card table or the settings takes (jobs::SnapshotReader).
#pragma once

#include "cli/commandline.h"
#include "reader/jobresults.h"

#include <optional>

namespace cli {

// The snapshot a write asks for: in the user's snapshot folder, caused by
// the command; nothing with --no-snapshot.
std::optional<SnapshotOrder> SnapshotBeforeWrite(const CliRequest &request, const QString &cause);

// What follows the red line that says why no snapshot was made: nothing was
// sent, and --no-snapshot writes without one.
QString NoSnapshotText(const QString &serial);

} // namespace cli
