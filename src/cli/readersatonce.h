#pragma once

#include "reader/readerlist.h"

#include <QList>

#include <functional>

namespace cli {

// Runs work(0) to work(count - 1), each on a thread of its own, and returns
// once every one has ended. The work must not throw.
void RunAtOnce(int count, const std::function<void(int index)> &work);

// A command's part for one reader: its exit status. It may throw CliFailure.
using ReaderJob = std::function<int(const AttachedReader &reader)>;

// Runs the job for every reader at once, one thread each, so that each has
// its own bridge handle and a reader that does not answer holds no other up.
// What each job prints is held and printed whole once all have ended, reader
// by reader in the order given, so the output does not depend on which one
// finishes first. A single reader is served on the calling thread, as it
// prints. Returns the gravest of their statuses.
int RunForEachReader(const QList<AttachedReader> &readers, const ReaderJob &job);

// As RunForEachReader, but what each job prints goes out as it prints it,
// line by line: for a command that runs until it is stopped (watch).
int RunForEachReaderLive(const QList<AttachedReader> &readers, const ReaderJob &job);

} // namespace cli
