#include "reader/snapshotgit.h"

#include "reader/readersnapshot.h"

#include <QDir>
#include <QFileInfo>

#ifdef READER_WITH_GIT
#include <QMutex>
#include <QSysInfo>

#include <git2.h>

#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#endif

namespace snapshots {

QString SnapshotCommitMessage(const QByteArray &serial, const QString &tag, const QString &fingerprint,
                              const QDateTime &time)
{
    return QStringLiteral("%1: %2, table %3\n\n%4\n")
        .arg(ReaderFolderName(serial), tag, fingerprint, time.toUTC().toString(Qt::ISODateWithMs));
}

#ifdef READER_WITH_GIT

namespace {

// libgit2 set up for one call and let go after it.
struct Library
{
    Library() { git_libgit2_init(); }
    ~Library() { git_libgit2_shutdown(); }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
};

template <typename T, void (*Free)(T *)>
class Owned
{
public:
    Owned() = default;
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned()
    {
        if (m_object)
            Free(m_object);
    }
    T **out() { return &m_object; }
    T *get() const { return m_object; }
    operator T *() const { return m_object; }

private:
    T *m_object = nullptr;
};

using Repository = Owned<git_repository, git_repository_free>;
using Index = Owned<git_index, git_index_free>;
using Reference = Owned<git_reference, git_reference_free>;
using Commit = Owned<git_commit, git_commit_free>;
using Tree = Owned<git_tree, git_tree_free>;
using TreeEntry = Owned<git_tree_entry, git_tree_entry_free>;
using TreeBuilder = Owned<git_treebuilder, git_treebuilder_free>;
using Signature = Owned<git_signature, git_signature_free>;

QString LastError(int code)
{
    const git_error *error = git_error_last();
    if (error && error->message && *error->message)
        return QString::fromUtf8(error->message);
    return QStringLiteral("libgit2 error %1").arg(code);
}

// Whether a folder named .git, or a file of that name (a linked work tree's
// or a submodule's), stands in folder or above it, on the same file system:
// where git would look. Only then is libgit2 set up, whose start (its TLS
// and hash back ends) costs more than a write's snapshot may.
bool GitEntryAbove(const QString &folder)
{
    QString at = QFileInfo(folder).absoluteFilePath();
#ifdef Q_OS_UNIX
    struct stat first{};
    const bool known = ::stat(QFile::encodeName(at).constData(), &first) == 0;
#endif
    while (!at.isEmpty()) {
#ifdef Q_OS_UNIX
        struct stat here{};
        if (known && ::stat(QFile::encodeName(at).constData(), &here) == 0 && here.st_dev != first.st_dev)
            return false;
#endif
        if (QFileInfo::exists(QDir(at).filePath(QStringLiteral(".git"))))
            return true;
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    return false;
}

// The work tree folder lies in: nothing found is no failure.
struct Opened
{
    bool found = false;
    std::optional<QString> failure;
    QString workTree; // canonical, without a trailing separator
};

// Searches from folder up, as git does, stopping where the file system
// ends; a bare repository has no work tree.
Opened OpenWorkTree(const QString &folder, Repository &repository)
{
    Opened opened;
    const int code = git_repository_open_ext(repository.out(), QFile::encodeName(folder).constData(), 0, nullptr);
    if (code == GIT_ENOTFOUND)
        return opened;
    if (code < 0) {
        opened.found = true;
        opened.failure = LastError(code);
        return opened;
    }
    const char *workdir = git_repository_workdir(repository);
    if (git_repository_is_bare(repository) || !workdir)
        return opened;
    opened.found = true;
    opened.workTree = QFileInfo(QFile::decodeName(workdir)).canonicalFilePath();
    return opened;
}

// The path of a file (that need not exist) below the work tree, relative to
// it, as git names it; nothing for one outside.
std::optional<QByteArray> PathInWorkTree(const QString &workTree, const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || workTree.isEmpty())
        return std::nullopt;
    const QString relative = QDir(workTree).relativeFilePath(folder + QLatin1Char('/') + info.fileName());
    if (relative.isEmpty() || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../"))
        || QDir::isAbsolutePath(relative))
        return std::nullopt;
    return QFile::encodeName(relative);
}

QString FallbackEmail()
{
    QString user;
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            break;
    }
    QString host = QSysInfo::machineHostName();
    return (user.isEmpty() ? QStringLiteral("reader-config") : user) + QLatin1Char('@')
        + (host.isEmpty() ? QStringLiteral("localhost") : host);
}

// The paths given (relative to the work tree) staged, and committed on top
// of HEAD with nothing else: the commit's tree is HEAD's with these entries
// changed, not the index's, which may hold what the user has staged.
std::optional<QString> CommitPaths(git_repository *repository, const QList<QByteArray> &added,
                                   const QList<QByteArray> &removed, const QString &message)
{
    int code = 0;
    Index index;
    if ((code = git_repository_index(index.out(), repository)) < 0)
        return LastError(code);
    for (const QByteArray &path : added) {
        if ((code = git_index_add_bypath(index, path.constData())) < 0)
            return LastError(code);
    }
    for (const QByteArray &path : removed) {
        if ((code = git_index_remove_bypath(index, path.constData())) < 0)
            return LastError(code);
    }
    // The index is written first: locked by another program, nothing is committed.
    if ((code = git_index_write(index)) < 0)
        return LastError(code);

    Commit parent;
    Tree baseline;
    Reference head;
    code = git_repository_head(head.out(), repository);
    if (code == 0) {
        if ((code = git_commit_lookup(parent.out(), repository, git_reference_target(head))) < 0
            || (code = git_commit_tree(baseline.out(), parent)) < 0)
            return LastError(code);
    } else if (code == GIT_EUNBORNBRANCH || code == GIT_ENOTFOUND) {
        TreeBuilder empty;
        git_oid emptyId;
        if ((code = git_treebuilder_new(empty.out(), repository, nullptr)) < 0
            || (code = git_treebuilder_write(&emptyId, empty)) < 0
            || (code = git_tree_lookup(baseline.out(), repository, &emptyId)) < 0)
            return LastError(code);
    } else {
        return LastError(code);
    }

    std::vector<git_tree_update> updates;
    for (const QByteArray &path : added) {
        const git_index_entry *entry = git_index_get_bypath(index, path.constData(), 0);
        if (!entry)
            return QStringLiteral("%1 is not in the index").arg(QString::fromUtf8(path));
        updates.push_back({GIT_TREE_UPDATE_UPSERT, entry->id, GIT_FILEMODE_BLOB, path.constData()});
    }
    for (const QByteArray &path : removed) {
        // What was never committed has nothing to remove.
        TreeEntry entry;
        if (git_tree_entry_bypath(entry.out(), baseline, path.constData()) == 0)
            updates.push_back({GIT_TREE_UPDATE_REMOVE, git_oid{}, GIT_FILEMODE_BLOB, path.constData()});
    }
    git_oid treeId;
    Tree tree;
    if ((code = git_tree_create_updated(&treeId, repository, baseline, updates.size(), updates.data())) < 0
        || (code = git_tree_lookup(tree.out(), repository, &treeId)) < 0)
        return LastError(code);

    Signature signature;
    if (git_signature_default(signature.out(), repository) < 0
        && (code = git_signature_now(signature.out(), "reader-config", FallbackEmail().toUtf8().constData())) < 0)
        return LastError(code);
    const git_commit *parents[] = {parent.get()};
    git_oid commitId;
    if ((code = git_commit_create(&commitId, repository, "HEAD", signature, signature, nullptr,
                                  message.toUtf8().constData(), tree, parent.get() ? 1 : 0, parents))
        < 0)
        return LastError(code);
    return std::nullopt;
}

// Commits of one process go one at a time: two at once would both write the
// index and race for HEAD.
QMutex &CommitLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

bool GitBuilt()
{
    return true;
}

GitCommitted CommitSnapshot(const QString &folder, const QString &added, const QStringList &removed,
                            const QString &message)
{
    GitCommitted committed;
    if (!GitEntryAbove(folder))
        return committed;
    const Library library;
    Repository repository;
    const Opened opened = OpenWorkTree(folder, repository);
    committed.inWorkTree = opened.found;
    if (!opened.found || opened.failure) {
        committed.failure = opened.failure;
        return committed;
    }
    const std::optional<QByteArray> addedPath = PathInWorkTree(opened.workTree, added);
    if (!addedPath) {
        committed.failure = QStringLiteral("%1 is outside the work tree %2").arg(added, opened.workTree);
        return committed;
    }
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, repository, addedPath->constData()) == 0 && ignored) {
        committed.inWorkTree = false;
        return committed;
    }
    QList<QByteArray> removedPaths;
    for (const QString &path : removed) {
        if (const std::optional<QByteArray> relative = PathInWorkTree(opened.workTree, path))
            removedPaths << *relative;
    }
    const QMutexLocker locked(&CommitLock());
    committed.failure = CommitPaths(repository, {*addedPath}, removedPaths, message);
    committed.committed = !committed.failure;
    return committed;
}

GitInitialized InitSnapshotRepository(const QString &folder)
{
    GitInitialized made;
    if (!QDir().mkpath(folder)) {
        made.failure = QStringLiteral("%1 was not created").arg(QDir::toNativeSeparators(folder));
        return made;
    }
    const Library library;
    {
        Repository existing;
        const Opened opened = OpenWorkTree(folder, existing);
        if (opened.failure) {
            made.failure = opened.failure;
            return made;
        }
        if (opened.found) {
            made.outcome = GitInitialized::Outcome::AlreadyOne;
            made.workTree = opened.workTree;
            return made;
        }
    }
    Repository repository;
    if (const int code = git_repository_init(repository.out(), QFile::encodeName(folder).constData(), 0); code < 0) {
        made.failure = LastError(code);
        return made;
    }
    made.workTree = QFileInfo(folder).canonicalFilePath();
    // The snapshots kept so far: the files of the readers' folders whose
    // names are a snapshot's.
    QList<QByteArray> kept;
    const QDir top(folder);
    for (const QString &reader : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (reader == QLatin1String(".git"))
            continue;
        for (const QString &name : QDir(top.filePath(reader)).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            if (SnapshotFileTime(name))
                kept << QFile::encodeName(reader + QLatin1Char('/') + name);
        }
    }
    made.outcome = GitInitialized::Outcome::Made;
    if (kept.isEmpty())
        return made;
    const QMutexLocker locked(&CommitLock());
    made.failure = CommitPaths(repository, kept, {},
                               QStringLiteral("Snapshots kept so far: %1\n").arg(kept.size()));
    if (made.failure)
        made.outcome = GitInitialized::Outcome::Failed;
    else
        made.committed = int(kept.size());
    return made;
}

#else // without git: no work tree anywhere, no repository made

bool GitBuilt()
{
    return false;
}

GitCommitted CommitSnapshot(const QString &, const QString &, const QStringList &, const QString &)
{
    return {};
}

GitInitialized InitSnapshotRepository(const QString &)
{
    GitInitialized made;
    made.outcome = GitInitialized::Outcome::NotBuilt;
    return made;
}

#endif

} // namespace snapshots
