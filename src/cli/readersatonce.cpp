#include "cli/readersatonce.h"
#include "cli/clitext.h"

#include "cards/conversionerror.h"
#include "cli/clifailure.h"
#include "cli/console.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace cli {

namespace {

// The job's status; a failure it throws is said on standard error, as the
// program says it when a command on one reader throws it.
int GuardedStatus(const ReaderJob &job, const AttachedReader &reader)
{
    try {
        return job(reader);
    } catch (const CliFailure &failure) {
        console::Err(QStringLiteral("reader-cli: ") + failure.message);
        return failure.code;
    } catch (const cards::ConversionError &error) {
        console::Err(ReaderCli::tr("reader-cli: a reply of the reader is not understood: ") + error.message());
        return ExitRefused;
    } catch (const std::exception &error) {
        console::Err(QStringLiteral("reader-cli: %1: %2").arg(QString::fromLatin1(reader.serial),
                                                               QString::fromLocal8Bit(error.what())));
        return ExitRefused;
    }
}

} // namespace

void RunAtOnce(int count, const std::function<void(int index)> &work)
{
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        threads.emplace_back(work, i);
    for (std::thread &thread : threads)
        thread.join();
}

int RunForEachReader(const QList<AttachedReader> &readers, const ReaderJob &job)
{
    if (readers.size() == 1)
        return GuardedStatus(job, readers.first());

    struct Outcome
    {
        int status = ExitDone;
        QByteArray out;
        QByteArray err;
    };
    // Sized before the threads start and not resized after, so each thread fills its own element
    // without a lock.
    std::vector<Outcome> outcomes(std::size_t(readers.size()));
    RunAtOnce(int(readers.size()), [&](int index) {
        Outcome &outcome = outcomes[std::size_t(index)];
        // Set up before the call, so the errors GuardedStatus prints are held too.
        console::Capture capture;
        outcome.status = GuardedStatus(job, readers.at(index));
        outcome.out = std::move(capture.out);
        outcome.err = std::move(capture.err);
    });

    // Stays ExitDone for an empty list.
    int status = ExitDone;
    for (const Outcome &outcome : outcomes) {
        console::ErrBytes(outcome.err);
        console::OutBytes(outcome.out);
        status = std::max(status, outcome.status);
    }
    return status;
}

int RunForEachReaderLive(const QList<AttachedReader> &readers, const ReaderJob &job)
{
    std::vector<int> statuses(std::size_t(readers.size()), ExitDone);
    RunAtOnce(int(readers.size()), [&](int index) { statuses[std::size_t(index)] = GuardedStatus(job, readers.at(index)); });
    return statuses.empty() ? ExitDone : *std::max_element(statuses.begin(), statuses.end());
}

} // namespace cli
