/*
 * Gathers what the report shows of one reader in a single pass over the link: two queries, the
 * settings, the card table, then the history and last verify kept on disk under the device list's
 * serial. A part that fails leaves only its own fields empty and the pass goes on, so callers get
 * a partly filled result rather than an error.
 */
#include "reader/reportread.h"

#include "cards/cardfingerprint.h"
#include "platform/logsink.h"
#include "reader/readercommands.h"
#include "reader/readerhistory.h"
#include "reader/readerjobs.h"
#include "reader/readerlink.h"
#include "reader/readertext.h"
#include "reader/replyparser.h"

namespace jobs {

namespace {

// The settings are read for the page, not the log: a refusal is an unknown
// setting there, said on the page.
class SilentLog final : public LogSink
{
public:
    void ColorLog(const QString &, int) override {}
};

std::optional<QString> Ask(ReaderLink &link, QByteArrayView command)
{
    link.SendCommand(command);
    // A refusal parses as a good reply and returns 0, so its name is checked too; otherwise the
    // refused command's name would be shown as the answer.
    if (link.ReadReply() != 0 || IsRefusalReply(link.ReplyName()))
        return std::nullopt;
    return DecodeReaderText(link.ReplyValue());
}

} // namespace

ReportRead ReadForReport(ReaderLink &link, const QString &snapshotFolder, const QString &verifyFolder)
{
    ReportRead read;
    read.serial = link.ReaderSerial;
    read.reportedSerial = Ask(link, ReaderCommands::QueryNumber);
    read.version = Ask(link, ReaderCommands::QueryVersion);
    SilentLog silent;
    read.settings = ReadSettings(link, silent, {}, false);
    QuietTable table = ReadTableQuietly(link);
    read.table = std::move(table.table);
    read.tableFailure = std::move(table.failure);
    if (read.table) {
        read.fingerprint = cards::TableFingerprint(read.table->records);
        // Surnames are matched by the fingerprint, so there is nothing to look up until a table
        // came.
        if (!snapshotFolder.isEmpty())
            read.surnames = snapshots::HeldSurnames(snapshots::ReadHistory(snapshotFolder, read.serial), read.fingerprint);
    }
    if (!verifyFolder.isEmpty())
        read.lastVerify = verifies::LoadVerify(verifyFolder, read.serial);
    return read;
}

} // namespace jobs
