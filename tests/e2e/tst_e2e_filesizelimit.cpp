// The real tool started as a shell with "ulimit -f" starts it: SIGXFSZ at its
// default action, files unable to grow. Its first event log line cannot be
// written to events.log; that is a failed write, not the end of the program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

constexpr int StartMs = 20000;
// How long the tool must live on after its first write failed.
constexpr int LivesOnMs = 1500;

} // namespace

class tst_E2eFileSizeLimit : public QObject
{
    Q_OBJECT
private slots:
    void failedLogWriteDoesNotEndTheTool();
};

void tst_E2eFileSizeLimit::failedLogWriteDoesNotEndTheTool()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Alone in a folder of its own, without its bridge: its first log line
    // says that the bridge is missing, before the box that says it too.
    const QString tool = dir.filePath(QStringLiteral("reader-config"));
    QVERIFY(QFile::copy(QStringLiteral(READER_CONFIG_PATH), tool));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("runtime"))));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(tool, {});
    QVERIFY(process.waitForStarted(StartMs));

    const QString log = dir.filePath(QStringLiteral("state/reader-config/events.log"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log) || process.state() == QProcess::NotRunning, StartMs);
    QTest::qWait(LivesOnMs);
    const bool running = process.state() == QProcess::Running;
    const QString ending = running ? QString()
                                   : QStringLiteral("ended: status %1, code %2")
                                         .arg(process.exitStatus())
                                         .arg(process.exitCode());
    process.kill();
    process.waitForFinished(StartMs);
    QVERIFY2(running, qPrintable(ending));
    // The line was cut at the limit, the rest refused.
    QVERIFY(QFileInfo(log).size() <= 1);
}

QTEST_GUILESS_MAIN(tst_E2eFileSizeLimit)
#include "tst_e2e_filesizelimit.moc"
