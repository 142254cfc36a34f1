// What the commissioning report says of one reader, read from it and from
// what the tool keeps of it: its serial and version, its settings and table
// (read without a line of the log, as info reads them), the surnames of the
// card file that put that table in it (snapshots::HeldSurnames) and its last
// verify (verifyrecord.h). The window (on its reader thread, through
// ReaderSession) and reader-cli's report run the same read.
//
//   const jobs::ReportRead read = jobs::ReadForReport(link, SnapshotFolder(), VerifyFolder());
#pragma once

#include "cards/readertable.h"
#include "reader/jobresults.h"
#include "reader/verifyrecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class ReaderLink;

namespace jobs {

struct ReportRead
{
    // As the device list names the reader.
    QByteArray serial;
    // What the reader says of itself; nothing when it gave no answer.
    std::optional<QString> reportedSerial;
    std::optional<QString> version;
    SettingsRead settings;
    // Nothing when the table did not come whole (tableFailure says why).
    std::optional<cards::ReaderTable> table;
    std::optional<QString> tableFailure;
    QString fingerprint; // of table, when it came
    std::optional<QHash<quint64, QString>> surnames;
    std::optional<verifies::VerifyRecord> lastVerify;
};

// snapshotFolder, verifyFolder: where the reader's snapshots and its last
// verify are kept; empty, neither is looked at.
ReportRead ReadForReport(ReaderLink &link, const QString &snapshotFolder, const QString &verifyFolder);

} // namespace jobs
