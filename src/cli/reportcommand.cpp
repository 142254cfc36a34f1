// report: the commissioning report of one reader or of all, as PDF or HTML.
#include "cli/clicommands.h"
#include "cli/clitext.h"

#include "cli/clifailure.h"
#include "cli/console.h"
#include "cli/openreader.h"
#include "cli/readernaming.h"
#include "cli/readersatonce.h"
#include "platform/datafolder.h"
#include "reader/reportread.h"
#include "report/sitereport.h"

#include <QHash>
#include <QMutex>

namespace cli {

int RunReport(const CliRequest &request)
{
    const ReaderBridge &bridge = LoadBridge();
    int status = ExitDone;
    QList<AttachedReader> readers;
    if (request.all) {
        readers = UsableReaders(ChosenReaders(bridge, request.reader, true), status, ReaderCli::tr("they are left out of the report"));
    } else {
        readers = {PickReader(bridge, request.reader)};
    }

    // Every reader is read at once, as info --all does; the pages keep the
    // order of the device list.
    QMutex pagesLock;
    QHash<QByteArray, report::ReaderPage> pages;
    const QString snapshots = SnapshotFolder();
    const QString verifies = VerifyFolder();
    status = std::max(status, RunForEachReader(readers, [&](const AttachedReader &reader) {
        OpenReader session(bridge, reader, request.reader);
        const report::ReaderPage page = report::PageOf(jobs::ReadForReport(session.link(), snapshots, verifies),
                                                       KeptNames().Of(session.serial()));
        const QMutexLocker locker(&pagesLock);
        pages.insert(reader.serial, page);
        return int(ExitDone);
    }));

    report::SiteReport site;
    site.made = QDateTime::currentDateTime();
    for (const AttachedReader &reader : std::as_const(readers)) {
        if (pages.contains(reader.serial))
            site.readers.append(pages.value(reader.serial));
    }
    if (site.readers.isEmpty())
        return std::max(status, int(ExitNoReader));
    if (const std::optional<QString> error = report::WriteReport(site, request.output))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot write %1: %2").arg(request.output, *error)};
    // A page without its table is written, saying why; the run is no success.
    for (const report::ReaderPage &page : std::as_const(site.readers)) {
        if (page.cards)
            continue;
        console::Err(ReaderCli::tr("%1: the card table was not read: %2").arg(page.serial, page.tableFailure));
        status = std::max(status, int(ExitRefused));
    }
    const int count = int(site.readers.size());
    console::Out(ReaderCli::tr("report of %n reader(s) written to %1", nullptr, count).arg(request.output));
    return status;
}

} // namespace cli
