// The trace a card table write leaves for the next program that opens the
// reader, and what that program does when the writer died on the way.
#include "reader/readerlink.h"
#include "scriptedbridge.h"
#include "platform/tablewritemarker.h"
#include "reader/leftovercommand.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char Serial[] = "OV 000/123";

// A writer that dies in the middle of its write, as kill -9 leaves it: its
// marker stays, its lock goes with it. The marker's time is `ageMs` back.
bool LeaveMarkerOfDeadWriter(int ageMs)
{
    const pid_t child = fork();
    if (child == 0) {
        TableWriteMarker marker(Serial);
        _exit(marker.isHeld() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    const QByteArray path = QFile::encodeName(TableWriteMarkerPath(Serial));
    timespec times[2]{};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= ageMs / 1000;
    times[0].tv_nsec -= long(ageMs % 1000) * 1000000;
    if (times[0].tv_nsec < 0) {
        times[0].tv_nsec += 1000000000;
        --times[0].tv_sec;
    }
    times[1] = times[0];
    return utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
}

} // namespace

class tst_TableWriteMarker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writerKeepsItWhileWriting();
    void deadWritersMarkerIsWaitedOut_data();
    void deadWritersMarkerIsWaitedOut();
    void nothingToWaitFor_data();
    void nothingToWaitFor();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<ScriptedBridge> m_bridge;
    ReaderLink m_link;
    QList<int> m_pauses;
    std::function<void(int)> m_pause = [this](int ms) { m_pauses << ms; };
};

void tst_TableWriteMarker::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_bridge = std::make_unique<ScriptedBridge>();
    m_link = ReaderLink();
    m_link.bridge = m_bridge->table();
    m_link.DeviceHandle = ScriptedBridge::Handle();
    m_link.ReaderSerial = Serial;
    m_pauses.clear();
}

void tst_TableWriteMarker::cleanup()
{
    m_bridge.reset();
    m_runtime.reset();
}

void tst_TableWriteMarker::writerKeepsItWhileWriting()
{
    QString path;
    {
        TableWriteMarker marker(Serial);
        QVERIFY(marker.isHeld());
        path = TableWriteMarkerPath(Serial);
        QVERIFY(QFileInfo::exists(path));
        // In the runtime folder, for this user alone.
        QVERIFY2(path.startsWith(m_runtime->path() + "/ovusb-writes/"), qPrintable(path));
        QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, QFileDevice::Permissions());
        // A live writer's marker is its own business: an opener goes on at once.
        QVERIFY(!WaitOutCutOffTableWrite(m_link, m_pause));
        QVERIFY(m_pauses.isEmpty());
        QVERIFY(m_bridge->calls.isEmpty());
    }
    // A write that ends takes its marker and the folder away.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(m_runtime->path() + "/ovusb-writes"));
}

void tst_TableWriteMarker::deadWritersMarkerIsWaitedOut_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<int>("shortestPause");
    QTest::addColumn<int>("longestPause");

    QTest::newRow("just cut off") << 0 << TableModeQuietMs - 500 << TableModeQuietMs;
    QTest::newRow("cut off half a second ago") << 500 << TableModeQuietMs - 1000 << TableModeQuietMs - 500;
    QTest::newRow("long ago") << 60000 << 0 << 0;
    // A clock set back: never more than the reader's whole quiet time.
    QTest::newRow("in the future") << -60000 << TableModeQuietMs << TableModeQuietMs;
}

void tst_TableWriteMarker::deadWritersMarkerIsWaitedOut()
{
    QFETCH(int, ageMs);
    QFETCH(int, shortestPause);
    QFETCH(int, longestPause);

    QVERIFY(LeaveMarkerOfDeadWriter(ageMs));
    // Late answers to what the dead writer sent, then the query's own.
    m_bridge->queuedReplies = {"ERROR=\x40\x42\x0f;", "ERROR=;"};
    m_bridge->replies.insert(";NUMBER=?;", "NUMBER=OV000123;");

    QVERIFY(WaitOutCutOffTableWrite(m_link, m_pause));

    const int paused = m_pauses.value(0, 0);
    QVERIFY2(paused >= shortestPause && paused <= longestPause, qPrintable(QString::number(paused)));
    QVERIFY(m_pauses.size() <= 1);
    // Table bytes the dead writer sent after table mode had ended are ended
    // by a ";" once the reader is out of it, and what the reader sent up to
    // the answer to the query behind it is no answer to the next command.
    QStringList calls = m_bridge->calls;
    calls.removeIf([](const QString &call) { return call.startsWith(QLatin1String("SetTimeouts")); });
    QCOMPARE(calls, (QStringList{"Purge", "Write ;NUMBER=?;", "ReadNotTimeOut 539", "ReadNotTimeOut 539",
                                 "ReadNotTimeOut 539", "Purge"}));
    QVERIFY(m_bridge->queuedReplies.isEmpty());
    QVERIFY(!QFileInfo::exists(TableWriteMarkerPath(Serial)));
    // Once is enough.
    QVERIFY(!WaitOutCutOffTableWrite(m_link, m_pause));
}

void tst_TableWriteMarker::nothingToWaitFor_data()
{
    QTest::addColumn<QByteArray>("openedSerial");
    QTest::addColumn<bool>("marker");

    QTest::newRow("no marker") << QByteArray(Serial) << false;
    QTest::newRow("another reader's marker") << QByteArray("OV000999") << true;
    QTest::newRow("serial not known") << QByteArray() << true;
}

void tst_TableWriteMarker::nothingToWaitFor()
{
    QFETCH(QByteArray, openedSerial);
    QFETCH(bool, marker);

    if (marker)
        QVERIFY(LeaveMarkerOfDeadWriter(0));
    m_link.ReaderSerial = openedSerial;

    QVERIFY(!WaitOutCutOffTableWrite(m_link, m_pause));
    QVERIFY(m_pauses.isEmpty());
    QVERIFY(m_bridge->calls.isEmpty());
    QCOMPARE(QFileInfo::exists(TableWriteMarkerPath(Serial)), marker);
}

QTEST_GUILESS_MAIN(tst_TableWriteMarker)
#include "tst_tablewritemarker.moc"
