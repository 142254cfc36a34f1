// Snapshots a team shares through git: where the snapshots' folder (the one
// that holds a folder per reader serial) lies in a git work tree, each
// snapshot saved is also a commit of that one file, and of the older ones
// its save pruned, as removals. Nothing else of the work tree is staged or
// committed: what the user has staged of their own stays staged and out of
// the commit. Where the folder lies in no work tree, all this costs is the
// look for a repository.
//
//   const snapshots::GitCommitted git = snapshots::CommitSnapshot(folder, saved.path, saved.removed, message);
//   if (git.failure) ...   // the snapshot stands all the same
//
// A build without git (GitBuilt() false) finds no work tree anywhere and
// makes no repository. Nothing outside this module sees libgit2.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace snapshots {

// This build commits snapshots to git.
bool GitBuilt();

// "OV000123: cards-write, table 1a2b3c4d", an empty line, then the time
// (ISO 8601, UTC): the serial as its folder is named, the cause as the
// snapshot's file names it.
QString SnapshotCommitMessage(const QByteArray &serial, const QString &tag, const QString &fingerprint,
                              const QDateTime &time);

struct GitCommitted
{
    bool inWorkTree = false; // the folder lies in a git work tree
    bool committed = false;
    // Why no commit was made in a work tree (the index locked, no
    // permission, a broken repository): libgit2's words.
    std::optional<QString> failure;
};
// Commits added (a file below folder) and the removal of each of removed
// (files below folder that are gone), on top of HEAD, when folder lies in a
// git work tree; the author and committer are the user's git identity, or
// "reader-config" at user@host where git knows none. A folder ignored by the
// work tree's ignore rules is left out of git. Safe to call from several
// threads: commits of one process go one at a time.
GitCommitted CommitSnapshot(const QString &folder, const QString &added, const QStringList &removed,
                            const QString &message);

struct GitInitialized
{
    enum class Outcome {
        Made,       // a new repository at the folder
        AlreadyOne, // the folder lies in a work tree already: nothing done
        Failed,
        NotBuilt, // this build has no git
    };
    Outcome outcome = Outcome::Failed;
    QString workTree;  // the work tree's top folder
    int committed = 0; // snapshots in the new repository's first commit
    std::optional<QString> failure;
};
// Makes folder (created when missing) a git repository and commits the
// snapshots already in its readers' folders as one first commit; none when
// there are none.
GitInitialized InitSnapshotRepository(const QString &folder);

} // namespace snapshots
