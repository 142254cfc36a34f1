#include "platform/datafolder.h"

#include "platform/installlayout.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString WithSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Whether a file can be created in the folder. The permission bits alone do
// not tell (a read-only mount, or root, who passes every permission test), so
// the test is a real file, removed at once.
bool CanCreateFileIn(const QString &folder)
{
    if (folder.isEmpty() || !QDir(folder).exists())
        return false;
    QTemporaryFile probe(WithSeparator(folder) + QStringLiteral(".write-test-XXXXXX"));
    return probe.open();
}

} // namespace

QString DataFolder(const QString &exeFolder)
{
    const QString exe = QDir::fromNativeSeparators(exeFolder);
    if (IsPortableCopy(exe) && CanCreateFileIn(exe))
        return WithSeparator(exe);

#ifdef Q_OS_WIN
    // %APPDATA%\reader-config: the user's files go with the user's profile.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
#endif
    // A folder that cannot be created shows later, as the failed write of the file.
    QDir().mkpath(config);
    return WithSeparator(config);
}

QString SnapshotFolder()
{
    // Named apart from the program's own name: reader-cli and the window share it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("reader-config/snapshots"));
}

QString ReaderNamesFile()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("reader-config/reader-names.json"));
}

QString VerifyFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("reader-config/verifies"));
}
