/*
 * Decides whether a write is preceded by a snapshot, and words the message for when that snapshot
 * could not be made.
 */
#include "cli/snapshotorder.h"
#include "cli/clitext.h"

#include "platform/datafolder.h"

namespace cli {

std::optional<SnapshotOrder> SnapshotBeforeWrite(const CliRequest &request, const QString &cause)
{
    if (request.noSnapshot)
        return std::nullopt;
    QString tag = cause;
    // Only the tag loses its spaces: a cause "plan apply" stays as it is and gives the tag
    // "plan-apply".
    tag.replace(QLatin1Char(' '), QLatin1Char('-'));
    return SnapshotOrder{SnapshotFolder(), cause, tag};
}

QString NoSnapshotText(const QString &serial)
{
    return ReaderCli::tr("%1: without a snapshot of what the reader holds nothing was sent; "
                         "--no-snapshot writes without one")
        .arg(serial);
}

} // namespace cli
