// The one way the tool and reader-cli read, replace, create and append to
// files, over every kind of thing that may stand at the path: what is not a
// regular file is never replaced, never waited for and never written through
// a link that leads nowhere, and a failed write leaves the old file whole.
#include "files/wholefile.h"
#include "filekinds.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using cards::OtherTarget;

namespace {

const QByteArray OldContent = QByteArrayLiteral("old content\n");
const QByteArray NewContent = QByteArrayLiteral("new content, longer than the old\n");

#ifdef Q_OS_UNIX
// A reader of a named pipe, so that a write into it neither blocks nor fails.
class PipeReader
{
public:
    explicit PipeReader(const QString &path)
        : m_fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~PipeReader()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    QByteArray readAll() const
    {
        QByteArray bytes(4096, '\0');
        const ssize_t n = m_fd < 0 ? -1 : read(m_fd, bytes.data(), size_t(bytes.size()));
        return n > 0 ? bytes.first(n) : QByteArray();
    }

private:
    int m_fd;
};
#endif

} // namespace

class tst_WholeFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writeWholeFile_data();
    void writeWholeFile();
    void writersOfOneNewFileAtOnce();
    void createNewFile_data();
    void createNewFile();
    void appendToFile_data();
    void appendToFile();
    void readWholeFile_data();
    void readWholeFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_WholeFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_WholeFile::writeWholeFile_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("writeInto"); // as reader-cli's -o, else as the tool's own files
    QTest::addColumn<bool>("written");
    for (const auto &[name, kind] : AllFileKinds()) {
        const bool regularTarget = kind == FileKind::Regular || kind == FileKind::Absent
                                   || kind == FileKind::LinkToRegular;
        const bool node = kind == FileKind::LinkToDevice || kind == FileKind::Fifo;
        QTest::addRow("own file, %s", name) << kind << false << regularTarget;
        QTest::addRow("named on a command line, %s", name) << kind << true << (regularTarget || node);
    }
}

void tst_WholeFile::writeWholeFile()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, writeInto);
    QFETCH(bool, written);
    FileKindFixture file(m_dir->path(), QStringLiteral("out.txt"), kind, OldContent);
    if (!file.ready())
        QSKIP(qPrintable(file.why));
#ifdef Q_OS_UNIX
    const PipeReader pipe(kind == FileKind::Fifo ? file.path : QString());
#endif

    std::optional<QString> failure;
    {
        const auto limit = file.limitWrites();
        failure = cards::WriteWholeFile(file.path, NewContent, writeInto ? OtherTarget::WriteInto : OtherTarget::Refuse);
    }

    QCOMPARE(!failure, written);
    if (failure)
        QVERIFY(!failure->isEmpty());
    QVERIFY(file.nodeUnchanged());
    if (kind == FileKind::LinkToRegular)
        QVERIFY(file.isLink());
#ifdef Q_OS_UNIX
    if (kind == FileKind::Fifo)
        QCOMPARE(pipe.readAll(), written ? NewContent : QByteArray());
#endif
    const bool regular = kind != FileKind::LinkToDevice && kind != FileKind::Fifo && kind != FileKind::Directory
                         && kind != FileKind::DanglingLink;
    if (regular)
        QCOMPARE(file.regularContent(), written ? NewContent : OldContent);
    // Nothing is left beside it: no temporary file, no file made through a link.
    QStringList left = QDir(QFileInfo(file.path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.removeAll(QStringLiteral("out.txt"));
    left.removeAll(QStringLiteral("target-of-out.txt"));
    QCOMPARE(left, QStringList());
}

// Two programs replace one file that does not exist yet at the same moment
// (two reader-cli -o of one path): each write is a replacement, so both
// succeed, as two replacements of an existing file do, and the file holds
// one of them whole. Many rounds, since the two meet only now and then.
void tst_WholeFile::writersOfOneNewFileAtOnce()
{
    constexpr int Rounds = 300;
    const QByteArray contents[2] = {QByteArray(4096, 'a'), QByteArray(8192, 'b')};
    for (int round = 0; round < Rounds; ++round) {
        const QString path = m_dir->filePath(QStringLiteral("out-%1.txt").arg(round));
        std::atomic<int> ready{0};
        std::optional<QString> failures[2];
        auto write = [&](int i) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            failures[i] = cards::WriteWholeFile(path, contents[i], OtherTarget::WriteInto);
        };
        std::thread first(write, 0);
        std::thread second(write, 1);
        first.join();
        second.join();
        for (const std::optional<QString> &failure : failures)
            QVERIFY2(!failure, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(failure.value_or(QString()))));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY(bytes == contents[0] || bytes == contents[1]);
    }
    // No temporary file is left beside them.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), Rounds);
}

void tst_WholeFile::createNewFile_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("freshName"); // the name is a new one beside the fixture's file
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("existed");
    for (const auto &[name, kind] : AllFileKinds()) {
        const bool fresh = kind == FileKind::ReadOnlyFolder || kind == FileKind::FullDisk;
        const bool created = kind == FileKind::Absent;
        QTest::addRow("%s", name) << kind << fresh << created << (!fresh && !created);
    }
}

void tst_WholeFile::createNewFile()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, freshName);
    QFETCH(bool, created);
    QFETCH(bool, existed);
    FileKindFixture file(m_dir->path(), QStringLiteral("new.txt"), kind, OldContent);
    if (!file.ready())
        QSKIP(qPrintable(file.why));
    const QString path = freshName ? QFileInfo(file.path).dir().filePath(QStringLiteral("fresh.txt")) : file.path;

    std::optional<QString> failure;
    bool reportedExisting = false;
    {
        const auto limit = file.limitWrites();
        failure = cards::CreateNewFile(path, NewContent, &reportedExisting);
    }

    QCOMPARE(!failure, created);
    QCOMPARE(reportedExisting, existed);
    QVERIFY(file.nodeUnchanged());
    if (created) {
        QFile made(path);
        QVERIFY(made.open(QIODevice::ReadOnly));
        QCOMPARE(made.readAll(), NewContent);
    } else if (freshName) {
        // Nothing at all, not even a cut file.
        QVERIFY(!QFileInfo::exists(path));
    } else if (kind == FileKind::Regular || kind == FileKind::LinkToRegular) {
        QCOMPARE(file.regularContent(), OldContent);
    }
    QStringList hidden = QDir(QFileInfo(path).path()).entryList(QDir::Hidden | QDir::Files);
    hidden.removeIf([](const QString &name) { return !name.startsWith(u'.'); });
    QCOMPARE(hidden, QStringList());
}

void tst_WholeFile::appendToFile_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<QByteArray>("expected"); // the regular file's content after; empty: refused
    for (const auto &[name, kind] : AllFileKinds()) {
        QByteArray expected;
        // A folder that cannot be written still lets its files grow.
        if (kind == FileKind::Regular || kind == FileKind::ReadOnlyFolder)
            expected = OldContent + NewContent;
        else if (kind == FileKind::Absent)
            expected = NewContent;
        QTest::addRow("%s", name) << kind << expected;
    }
}

void tst_WholeFile::appendToFile()
{
    QFETCH(FileKind, kind);
    QFETCH(QByteArray, expected);
    FileKindFixture file(m_dir->path(), QStringLiteral("events.log"), kind, OldContent);
    if (!file.ready())
        QSKIP(qPrintable(file.why));

    // No reader on the pipe: an append that opened it would block or fail late.
    std::optional<QString> failure;
    {
        const auto limit = file.limitWrites();
        failure = cards::AppendToFile(file.path, NewContent);
    }

    QCOMPARE(!failure, !expected.isEmpty());
    QVERIFY(file.nodeUnchanged());
    if (!expected.isEmpty())
        QCOMPARE(file.regularContent(), expected);
    else if (kind != FileKind::Absent && kind != FileKind::Directory && kind != FileKind::Fifo
             && kind != FileKind::DanglingLink && kind != FileKind::LinkToDevice)
        QCOMPARE(file.regularContent(), OldContent); // never through a link either
}

void tst_WholeFile::readWholeFile_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<bool>("read");
    for (const auto &[name, kind] : AllFileKinds()) {
        const bool read = kind == FileKind::Regular || kind == FileKind::LinkToRegular
                          || kind == FileKind::ReadOnlyFolder || kind == FileKind::FullDisk;
        QTest::addRow("%s", name) << kind << read;
    }
}

void tst_WholeFile::readWholeFile()
{
    QFETCH(FileKind, kind);
    QFETCH(bool, read);
    FileKindFixture file(m_dir->path(), QStringLiteral("CR.ini"), kind, OldContent);
    if (!file.ready())
        QSKIP(qPrintable(file.why));

    // A pipe without a writer, or a copy of /dev/zero: a read that opened
    // them as files would wait for ever or fill the memory.
    QByteArray data;
    const std::optional<QString> failure = cards::ReadWholeFile(file.path, data, 64 * 1024);
    QCOMPARE(!failure, read);
    QCOMPARE(data, read ? OldContent : QByteArray());
    QVERIFY(file.nodeUnchanged());
}

QTEST_GUILESS_MAIN(tst_WholeFile)
#include "tst_wholefile.moc"
