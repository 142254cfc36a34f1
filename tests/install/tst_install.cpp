#include "app/helpcommands.h"
#include "platform/installlayout.h"
#include "reader/readerbridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bounds for the steps of one installed run; the whole test stays within its
// CTest time-out.
constexpr int InstallTimeoutMs = 60000;
constexpr int EmulatorReadyMs = 5000;
constexpr int ConnectTimeoutMs = 15000;

const QByteArray SerialNumber = "INST0042";

// Reads a process's output until a line starts with prefix; that line, or
// empty at the time-out.
QByteArray WaitForLine(QProcess &process, const QByteArray &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        if (process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return {};
}

// The files a running process has mapped, from /proc.
QByteArray MappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

// The built tree installed with "cmake --install --prefix" into temporary
// prefixes, as a site installer would into /opt or ~/.local. Each installed
// tool runs on its own, offscreen, from an unrelated current directory with
// no library path: it must load the bridge from its install's private folder,
// connect to the installed emulator and find the installed help.
class tst_Install : public QObject
{
    Q_OBJECT
private slots:
    void installedToolConnects_data();
    void installedToolConnects();
};

void tst_Install::installedToolConnects_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("opt") << QStringLiteral("opt/rc");
    QTest::newRow("user's .local") << QStringLiteral("home/user/.local");
}

void tst_Install::installedToolConnects()
{
    QFETCH(QString, prefix);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString installed = root.filePath(prefix);
    const QString bin = installed + QStringLiteral("/bin/");

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), installed,
                   QStringLiteral("--component"), QStringLiteral("runtime")});
    QVERIFY(install.waitForFinished(InstallTimeoutMs));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll());

    // The bridge is the tool's private plugin, not beside the executable,
    // and the install wrote nothing outside its prefix.
    QVERIFY(QFileInfo(bin + QStringLiteral("reader-config")).isExecutable());
    QVERIFY(!QFileInfo::exists(bin + BridgeLibraryFileName()));
    const QString privateBridge = QDir::cleanPath(bin + PrivateLibraryFolderFromBin()) + QLatin1Char('/')
        + BridgeLibraryFileName();
    QVERIFY2(QFileInfo(privateBridge).isFile(), qPrintable(privateBridge));
    const QString manifest = QStringLiteral(BUILD_DIR "/install_manifest_runtime.txt");
    QFile listed(manifest);
    QVERIFY(listed.open(QIODevice::ReadOnly));
    for (const QByteArray &path : listed.readAll().split('\n')) {
        if (!path.isEmpty())
            QVERIFY2(path.startsWith(QFile::encodeName(installed) + '/'), path.constData());
    }

    // A private runtime folder for the registry, a private configuration
    // folder, and a current directory that holds nothing of the tool.
    for (const char *folder : {"runtime", "config", "home", "cwd"})
        QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
    QVERIFY(QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));

    QProcess emulator;
    emulator.setProcessEnvironment(environment);
    emulator.setWorkingDirectory(root.filePath(QStringLiteral("cwd")));
    emulator.start(bin + QStringLiteral("reader-emulator"), {QStringLiteral("--serial"), QString::fromLatin1(SerialNumber)});
    QVERIFY2(emulator.waitForStarted(), qPrintable(emulator.errorString()));
    QVERIFY2(!WaitForLine(emulator, "ready ", EmulatorReadyMs).isEmpty(), emulator.readAllStandardError());

    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(root.filePath(QStringLiteral("cwd")));
    tool.start(bin + QStringLiteral("reader-config"));
    QVERIFY2(tool.waitForStarted(), qPrintable(tool.errorString()));

    // The tool found the reader and asked its serial number.
    const QByteArray served = WaitForLine(emulator, "NUMBER=?;", ConnectTimeoutMs);
    const QByteArray mapped = MappedFiles(tool.processId());
    tool.kill();
    tool.waitForFinished();
    emulator.write("quit\n");
    emulator.closeWriteChannel();
    emulator.waitForFinished(EmulatorReadyMs);
    QVERIFY2(served.contains(SerialNumber), tool.readAllStandardError());
    QVERIFY2(mapped.contains(QFile::encodeName(privateBridge)), mapped.constData());

    // The help the tool opens on F1, found from the installed executable.
    QCOMPARE(FindHelpFile(bin, InstalledHelpFolder(bin)),
             QDir::cleanPath(bin + HelpFolderFromBin()) + QStringLiteral("/index.html"));
}

QTEST_MAIN(tst_Install)
#include "tst_install.moc"
