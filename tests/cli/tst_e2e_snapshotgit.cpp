// Snapshots a team shares through git: reader-cli history --git-init makes
// the snapshots' folder a repository, and from then on each snapshot a write
// keeps is a commit of its file alone. The real program and bridge against
// an emulator; the repository is read back with libgit2, as no git program
// need be installed. A build without git says so and makes no repository.
#include "emulatorprocess.h"
#include "emulatedcards.h"
#include "programrun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

#ifdef READER_WITH_GIT
#include <git2.h>
#endif

namespace {

constexpr char Serial[] = "CLIGIT";
constexpr int RunTimeoutMs = 20000;

using Card = EmulatedCard;
const QList<Card> Held{{4294967296ULL, 5266}, {77, 0}, {1234567890123ULL, 1089}};
// What cardFile() holds, as the reader keeps it once written.
const QList<Card> Written{{555, 1}, {666, 1024}};

QByteArray StateOf(const QList<Card> &cards)
{
    return EmulatorState(cards, "mode=1\naddress=0A\nspeed=57600\n");
}

ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

// Every folder named .git below folder.
QStringList GitFoldersBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() == QLatin1String(".git"))
            found << it.filePath();
    }
    return found;
}

#ifdef READER_WITH_GIT

struct CommitSeen
{
    QString message;
    QString author;
    QString email;
    QStringList changes; // against its parent: "A path", "D path", "M path"
};

// The commits from HEAD back, newest first; none in a repository without one.
QList<CommitSeen> LogOf(const QString &folder)
{
    QList<CommitSeen> log;
    git_repository *repository = nullptr;
    if (git_repository_open(&repository, QFile::encodeName(folder).constData()) < 0)
        return log;
    git_revwalk *walk = nullptr;
    git_revwalk_new(&walk, repository);
    git_revwalk_sorting(walk, GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    if (git_revwalk_push_head(walk) == 0) {
        git_oid id;
        while (git_revwalk_next(&id, walk) == 0) {
            git_commit *commit = nullptr;
            git_commit_lookup(&commit, repository, &id);
            CommitSeen seen{QString::fromUtf8(git_commit_message(commit)),
                            QString::fromUtf8(git_commit_author(commit)->name),
                            QString::fromUtf8(git_commit_author(commit)->email),
                            {}};
            git_tree *tree = nullptr;
            git_tree *parentTree = nullptr;
            git_commit_tree(&tree, commit);
            if (git_commit_parentcount(commit) > 0) {
                git_commit *parent = nullptr;
                git_commit_parent(&parent, commit, 0);
                git_commit_tree(&parentTree, parent);
                git_commit_free(parent);
            }
            git_diff *diff = nullptr;
            git_diff_tree_to_tree(&diff, repository, parentTree, tree, nullptr);
            for (size_t i = 0; i < git_diff_num_deltas(diff); ++i) {
                const git_diff_delta *delta = git_diff_get_delta(diff, i);
                seen.changes << QStringLiteral("%1 %2").arg(QChar::fromLatin1(git_diff_status_char(delta->status)),
                                                              QString::fromUtf8(delta->new_file.path));
            }
            seen.changes.sort();
            git_diff_free(diff);
            git_tree_free(parentTree);
            git_tree_free(tree);
            git_commit_free(commit);
            log << seen;
        }
    }
    git_revwalk_free(walk);
    git_repository_free(repository);
    return log;
}

// The paths the repository's index holds.
QStringList IndexOf(const QString &folder)
{
    QStringList paths;
    git_repository *repository = nullptr;
    git_index *index = nullptr;
    if (git_repository_open(&repository, QFile::encodeName(folder).constData()) == 0
        && git_repository_index(&index, repository) == 0) {
        for (size_t i = 0; i < git_index_entrycount(index); ++i)
            paths << QString::fromUtf8(git_index_get_byindex(index, i)->path);
    }
    git_index_free(index);
    git_repository_free(repository);
    return paths;
}

// The user's own work: a file staged with git add.
bool StageOwnFile(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write("the installer's own notes\n") < 0)
        return false;
    file.close();
    git_repository *repository = nullptr;
    git_index *index = nullptr;
    const bool staged = git_repository_open(&repository, QFile::encodeName(folder).constData()) == 0
        && git_repository_index(&index, repository) == 0
        && git_index_add_bypath(index, QFile::encodeName(name).constData()) == 0 && git_index_write(index) == 0;
    git_index_free(index);
    git_repository_free(repository);
    return staged;
}

bool SetIdentity(const QString &folder, const char *name, const char *email)
{
    git_repository *repository = nullptr;
    git_config *config = nullptr;
    const bool set = git_repository_open(&repository, QFile::encodeName(folder).constData()) == 0
        && git_repository_config(&config, repository) == 0
        && git_config_set_string(config, "user.name", name) == 0
        && git_config_set_string(config, "user.email", email) == 0;
    git_config_free(config);
    git_repository_free(repository);
    return set;
}

// A user name that the machine's git configuration gives every repository.
bool MachineHasIdentity()
{
    git_config *config = nullptr;
    git_config_entry *entry = nullptr;
    const bool has = git_config_open_default(&config) == 0 && git_config_get_entry(&entry, config, "user.name") == 0;
    git_config_entry_free(entry);
    git_config_free(config);
    return has;
}

#endif

} // namespace

class tst_E2eSnapshotGit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
#ifdef READER_WITH_GIT
    void gitInitCommitsTheSnapshotsKept();
    void eachSnapshotIsACommitOfItsFileAlone();
    void prunedSnapshotsAreCommittedAsRemovals();
    void readersAtOnceEachTheirCommit();
    void workTreeAboveTheFolder_data();
    void workTreeAboveTheFolder();
    void failedCommitKeepsTheSnapshot_data();
    void failedCommitKeepsTheSnapshot();
#else
    void withoutGitSupportNothingIsMade();
#endif

private:
    void startReader(const QList<Card> &cards);
    QString path(const QString &name) const { return m_folder->filePath(name); }
    QString folder() const { return path(QStringLiteral("data/reader-config/snapshots")); }
    QString readerFolder() const { return QDir(folder()).filePath(QString::fromLatin1(Serial)); }
    QStringList snapshots() const { return QDir(readerFolder()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name); }
    QByteArray state() const;
    QString cardFile() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<EmulatorProcess> m_reader;
};

void tst_E2eSnapshotGit::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    // No git identity of the user's own: their configuration is elsewhere.
    qputenv("HOME", QFile::encodeName(path(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("home/.config"))));
#ifdef READER_WITH_GIT
    git_libgit2_init();
    // libgit2 looks for the user's configuration where HOME is now.
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, QFile::encodeName(path(QStringLiteral("home"))).constData());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_XDG,
                     QFile::encodeName(path(QStringLiteral("home/.config/git"))).constData());
#endif
}

void tst_E2eSnapshotGit::cleanup()
{
    m_reader.reset();
    QDirIterator it(path(QStringLiteral("data")), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_folder.reset();
#ifdef READER_WITH_GIT
    git_libgit2_shutdown();
#endif
}

void tst_E2eSnapshotGit::startReader(const QList<Card> &cards)
{
    QFile file(path(QStringLiteral("state.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(StateOf(cards));
    file.close();
    m_reader = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_reader->start({"--serial", Serial, "--state", path(QStringLiteral("state.txt"))}), m_reader->errorOutput());
}

QByteArray tst_E2eSnapshotGit::state() const
{
    QFile file(path(QStringLiteral("state.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tst_E2eSnapshotGit::cardFile() const
{
    const QString file = path(QStringLiteral("new.txt"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write("Иванов;0001;555\r\nПетров;2000;666\r\n");
    return file;
}

#ifdef READER_WITH_GIT

// Without a repository a write keeps its snapshot and makes none; --git-init
// makes one of the snapshots' folder, the snapshots so far its first commit,
// and a second run leaves it as it is.
void tst_E2eSnapshotGit::gitInitCommitsTheSnapshotsKept()
{
    startReader(Held);
    QCOMPARE(RunCli({"cards", "write", cardFile()}).exitCode, 0);
    QCOMPARE(snapshots().size(), 1);
    QCOMPARE(GitFoldersBelow(m_folder->path()), QStringList());

    const ProgramRun made = RunCli({"history", "--git-init"});
    QCOMPARE(made.exitCode, 0);
    QCOMPARE(made.out, (folder() + " is a git repository now; its first commit holds the 1 snapshot kept so far\n").toUtf8());
    QCOMPARE(GitFoldersBelow(m_folder->path()), QStringList{folder() + "/.git"});
    QList<CommitSeen> log = LogOf(folder());
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().changes, QStringList{QStringLiteral("A CLIGIT/") + snapshots().first()});

    const ProgramRun again = RunCli({"history", "--git-init"});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out, (folder() + " is in the git work tree " + folder() + " already; nothing was done\n").toUtf8());
    QCOMPARE(LogOf(folder()).size(), 1);

    QCOMPARE(RunCli({"history", "--git-init", "--reader", Serial}).exitCode, 2);
}

// Each write's snapshot is one commit: serial, cause and fingerprint in its
// message, its file alone in its change. The user's own files, staged or not,
// stay out of it, and what they staged stays staged.
void tst_E2eSnapshotGit::eachSnapshotIsACommitOfItsFileAlone()
{
    startReader(Held);
    const ProgramRun made = RunCli({"history", "--git-init"});
    QCOMPARE(made.exitCode, 0);
    QCOMPARE(made.out, (folder() + " is a git repository now; no snapshot is kept yet\n").toUtf8());
    QCOMPARE(LogOf(folder()).size(), 0);
    QFile notes(QDir(folder()).filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not for git\n");
    notes.close();
    QVERIFY(StageOwnFile(folder(), QStringLiteral("staged.txt")));

    const ProgramRun write = RunCli({"cards", "write", cardFile()});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.err, QByteArray());
    QCOMPARE(snapshots().size(), 1);
    const QString first = snapshots().first();
    QFile firstFile(QDir(readerFolder()).filePath(first));
    QVERIFY(firstFile.open(QIODevice::ReadOnly));
    const QString firstTime = QJsonDocument::fromJson(firstFile.readAll()).object()["time"].toString();

    QVERIFY(SetIdentity(folder(), "Installer Ivanov", "ivanov@example.org"));
    const ProgramRun save = RunCli({"settings", "--mode", "0", "--save"});
    QCOMPARE(save.exitCode, 0);
    QCOMPARE(save.err, QByteArray());
    QCOMPARE(snapshots().size(), 2);
    const QString second = snapshots().last();

    const QList<CommitSeen> log = LogOf(folder());
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(1).message, "CLIGIT: cards-write, table " + FingerprintOf(Held) + "\n\n" + firstTime + "\n");
    QCOMPARE(log.at(1).changes, QStringList{"A CLIGIT/" + first});
    QVERIFY2(log.at(0).message.startsWith("CLIGIT: settings, table " + FingerprintOf(Written) + "\n\n"),
             qPrintable(log.at(0).message));
    QCOMPARE(log.at(0).changes, QStringList{"A CLIGIT/" + second});
    // The identity: git's where it has one, else the tool's own.
    QCOMPARE(log.at(0).author, QStringLiteral("Installer Ivanov"));
    QCOMPARE(log.at(0).email, QStringLiteral("ivanov@example.org"));
    if (!MachineHasIdentity()) {
        QCOMPARE(log.at(1).author, QStringLiteral("reader-config"));
        QVERIFY2(log.at(1).email.contains(QLatin1Char('@')), qPrintable(log.at(1).email));
    }

    // The snapshots are in the index as committed; the user's staged file
    // still staged, their other file not at all.
    QStringList index = IndexOf(folder());
    index.sort();
    QCOMPARE(index, (QStringList{"CLIGIT/" + first, "CLIGIT/" + second, "staged.txt"}));
}

// Old snapshots the save prunes go from the repository as removals in the
// same commit.
void tst_E2eSnapshotGit::prunedSnapshotsAreCommittedAsRemovals()
{
    startReader(Held);
    QVERIFY(QDir().mkpath(readerFolder()));
    // 101 snapshots of long ago, a day apart: with the new one, the two oldest go.
    const QDateTime longAgo(QDate(2020, 3, 1), QTime(12, 0), Qt::UTC);
    QStringList old;
    for (int i = 0; i < 101; ++i) {
        const QString name = longAgo.addDays(i).toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'")) + "-cards-write.json";
        QFile file(QDir(readerFolder()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}\n");
        old << name;
    }
    const ProgramRun made = RunCli({"history", "--git-init"});
    QCOMPARE(made.exitCode, 0);
    QVERIFY2(made.out.endsWith("its first commit holds the 101 snapshots kept so far\n"), made.out);

    QCOMPARE(RunCli({"cards", "write", cardFile()}).exitCode, 0);
    const QStringList left = snapshots();
    QCOMPARE(left.size(), 100);
    QVERIFY(!left.contains(old.at(0)) && !left.contains(old.at(1)));
    const QString added = left.last();
    const QList<CommitSeen> log = LogOf(folder());
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.first().changes,
             (QStringList{"A CLIGIT/" + added, "D CLIGIT/" + old.at(0), "D CLIGIT/" + old.at(1)}));
}

// A write to several readers at once keeps a snapshot of each side by side:
// each is its own commit, none lost to another's hold on the index or HEAD.
void tst_E2eSnapshotGit::readersAtOnceEachTheirCommit()
{
    startReader(Held);
    std::vector<std::unique_ptr<EmulatorProcess>> others;
    for (const char *serial : {"CLIGIU", "CLIGIV", "CLIGIW"}) {
        const QString state = path(QStringLiteral("%1.txt").arg(QLatin1String(serial)));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(StateOf(Held));
        file.close();
        others.push_back(std::make_unique<EmulatorProcess>());
        QVERIFY2(others.back()->start({"--serial", serial, "--state", state}), others.back()->errorOutput());
    }
    QCOMPARE(RunCli({"history", "--git-init"}).exitCode, 0);

    const ProgramRun write = RunCli({"cards", "write", cardFile(), "--all"});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.err, QByteArray());
    const QList<CommitSeen> log = LogOf(folder());
    QCOMPARE(log.size(), 4);
    QStringList committed;
    for (const CommitSeen &commit : log) {
        QCOMPARE(commit.changes.size(), 1);
        const QString serial = commit.changes.first().section(QLatin1Char('/'), 0, 0).mid(2);
        QVERIFY2(commit.message.startsWith(serial + ": cards-write, table " + FingerprintOf(Held) + "\n"),
                 qPrintable(commit.message));
        committed << serial;
    }
    committed.sort();
    QCOMPARE(committed, (QStringList{"CLIGIT", "CLIGIU", "CLIGIV", "CLIGIW"}));
}

// A work tree that holds the snapshots' folder deeper down takes the
// commits as well, under the path from its top; one whose ignore rules leave
// the folder out takes none, and nothing is said.
void tst_E2eSnapshotGit::workTreeAboveTheFolder_data()
{
    QTest::addColumn<QByteArray>("ignore");
    QTest::addColumn<bool>("committed");
    QTest::newRow("tracked") << QByteArray("*.tmp\n") << true;
    QTest::newRow("ignored") << QByteArray("reader-config/\n") << false;
}

void tst_E2eSnapshotGit::workTreeAboveTheFolder()
{
    QFETCH(QByteArray, ignore);
    QFETCH(bool, committed);
    startReader(Held);
    const QString top = path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(top));
    git_repository *repository = nullptr;
    QCOMPARE(git_repository_init(&repository, QFile::encodeName(top).constData(), 0), 0);
    git_repository_free(repository);
    QFile gitignore(QDir(top).filePath(QStringLiteral(".gitignore")));
    QVERIFY(gitignore.open(QIODevice::WriteOnly));
    gitignore.write(ignore);
    gitignore.close();

    const ProgramRun init = RunCli({"history", "--git-init"});
    QCOMPARE(init.exitCode, 0);
    QCOMPARE(init.out, (folder() + " is in the git work tree " + top + " already; nothing was done\n").toUtf8());
    const ProgramRun write = RunCli({"cards", "write", cardFile()});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.err, QByteArray());
    QCOMPARE(snapshots().size(), 1);
    const QList<CommitSeen> log = LogOf(top);
    if (!committed) {
        QCOMPARE(log.size(), 0);
        QCOMPARE(IndexOf(top), QStringList());
        return;
    }
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().changes, QStringList{"A reader-config/snapshots/CLIGIT/" + snapshots().first()});
    QCOMPARE(GitFoldersBelow(m_folder->path()), QStringList{top + "/.git"});
}

// A commit that cannot be made is said in one line; the snapshot is kept and
// the write goes on.
void tst_E2eSnapshotGit::failedCommitKeepsTheSnapshot_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("why");
    QTest::newRow("index locked") << "index.lock" << QByteArray("index is locked");
    QTest::newRow("broken repository") << "config" << QByteArray("config");
    QTest::newRow("objects not writable") << "objects" << QByteArray("objects");
}

void tst_E2eSnapshotGit::failedCommitKeepsTheSnapshot()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, why);
    if (fault == QLatin1String("objects") && geteuid() == 0)
        QSKIP("root writes into a read-only folder");
    startReader(Held);
    QCOMPARE(RunCli({"history", "--git-init"}).exitCode, 0);
    const QString git = QDir(folder()).filePath(QStringLiteral(".git"));
    if (fault == QLatin1String("index.lock")) {
        QFile lock(QDir(git).filePath(QStringLiteral("index.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
    } else if (fault == QLatin1String("config")) {
        QFile config(QDir(git).filePath(QStringLiteral("config")));
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Append));
        config.write("[core\n\tbroken = \"\n");
    } else {
        QDirIterator it(QDir(git).filePath(QStringLiteral("objects")), QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY(QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(QDir(git).filePath(QStringLiteral("objects")), QFile::ReadOwner | QFile::ExeOwner));
    }
    const QByteArray before = state();

    const ProgramRun write = RunCli({"cards", "write", cardFile()});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.out, QByteArray("CLIGIT: wrote 2 cards\n"));
    QCOMPARE(snapshots().size(), 1);
    const QByteArray line = "CLIGIT: The snapshot " + QFile::encodeName(QDir(readerFolder()).filePath(snapshots().first()))
        + " was saved but not committed to git: ";
    QVERIFY2(write.err.startsWith(line), write.err);
    QVERIFY2(write.err.count('\n') == 1, write.err);
    QVERIFY2(write.err.contains(why), write.err);
    QVERIFY(state() != before);
    QCOMPARE(LogOf(folder()).size(), 0);
}

#else

// A build without git: --git-init says so and makes nothing, and writes keep
// their snapshots as ever.
void tst_E2eSnapshotGit::withoutGitSupportNothingIsMade()
{
    startReader(Held);
    const ProgramRun init = RunCli({"history", "--git-init"});
    QCOMPARE(init.exitCode, 2);
    QVERIFY2(init.err.contains("this build of reader-cli has no git support"), init.err);
    QCOMPARE(RunCli({"cards", "write", cardFile()}).exitCode, 0);
    QCOMPARE(snapshots().size(), 1);
    QCOMPARE(GitFoldersBelow(m_folder->path()), QStringList());
}

#endif

QTEST_GUILESS_MAIN(tst_E2eSnapshotGit)
#include "tst_e2e_snapshotgit.moc"
