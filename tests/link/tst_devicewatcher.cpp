#include "platform/devicewatcher.h"
#include "filebytes.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The device watcher on real folders: a private runtime folder holding the
// bridge's registry folder.
class tst_DeviceWatcher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registryFolderRemovedAndCreatedAgain();
    void unwatchableFolderIsRescanned();
    void onlySerialPortsAndTheRegistryAreNotices_data();
    void onlySerialPortsAndTheRegistryAreNotices();

private:
    QTemporaryDir *m_runtime = nullptr;
    QByteArray m_savedRuntime;
};

void tst_DeviceWatcher::init()
{
    m_runtime = new QTemporaryDir;
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void tst_DeviceWatcher::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    delete m_runtime;
}

// The registry folder goes (an emulator or a session manager removes it) and
// comes back: readers registered in it afterwards are still noticed.
void tst_DeviceWatcher::registryFolderRemovedAndCreatedAgain()
{
    const QString registry = m_runtime->filePath(QStringLiteral("ovusb"));
    DeviceWatcher watcher;
    QCOMPARE(DeviceWatcher::RegistryFolder(), registry);
    QVERIFY(QFileInfo(registry).isDir());
    QSignalSpy notices(&watcher, &DeviceWatcher::devicesChanged);

    WriteAll(registry + QStringLiteral("/1209-0001-A"), "a");
    QTRY_VERIFY(notices.count() > 0);

    QVERIFY(QDir(registry).removeRecursively());
    QTRY_VERIFY(notices.count() > 1);
    QVERIFY(QDir().mkpath(registry));
    QTest::qWait(200);
    notices.clear();

    WriteAll(registry + QStringLiteral("/1209-0001-B"), "b");
    QTRY_VERIFY(notices.count() > 0);
}

// A device folder that cannot be watched (here: missing at start) is reported
// and then looked at every two seconds, so that devices are still noticed.
void tst_DeviceWatcher::unwatchableFolderIsRescanned()
{
    const QString dev = m_runtime->filePath(QStringLiteral("dev"));
    DeviceWatcher watcher(nullptr, dev, m_runtime->filePath(QStringLiteral("ovusb")));
    QCOMPARE(watcher.StartFailure(),
             QStringLiteral("Нет слежения за папкой %1: устройства проверяются каждые 2 с").arg(QDir::toNativeSeparators(dev)));
    QVERIFY(watcher.isRescanning());
    QSignalSpy notices(&watcher, &DeviceWatcher::devicesChanged);

    QVERIFY(QDir().mkpath(dev));
    WriteAll(dev + QStringLiteral("/ttyACM0"), "");
    QTRY_VERIFY_WITH_TIMEOUT(notices.count() == 1, 3 * DeviceWatcher::RescanIntervalMs);
    QTest::qWait(DeviceWatcher::RescanIntervalMs + 500);
    QCOMPARE(notices.count(), 1); // nothing changed since

    DeviceWatcher watching(nullptr, dev, m_runtime->filePath(QStringLiteral("ovusb")));
    QCOMPARE(watching.StartFailure(), QString());
    QVERIFY(!watching.isRescanning());
}

void tst_DeviceWatcher::onlySerialPortsAndTheRegistryAreNotices_data()
{
    QTest::addColumn<QString>("node");   // created in the device folder, or removed with a leading "-"
    QTest::addColumn<int>("notices");    // for that change

    QTest::newRow("disk node") << "sdb1" << 0;
    QTest::newRow("input node") << "hidraw3" << 0;
    QTest::newRow("disk node removed") << "-sda" << 0;
    QTest::newRow("USB serial port") << "ttyUSB0" << 1;
    QTest::newRow("ACM serial port") << "ttyACM2" << 1;
    QTest::newRow("serial port removed") << "-ttyUSB1" << 1;
}

// A package install or a disk plugged in touches the device folder too; only
// serial port nodes start a link check. The registry folder's change that
// follows is always a notice, and it marks the point by which the device
// folder's change has been seen.
void tst_DeviceWatcher::onlySerialPortsAndTheRegistryAreNotices()
{
    QFETCH(QString, node);
    QFETCH(int, notices);
    const QString dev = m_runtime->filePath(QStringLiteral("dev"));
    const QString registry = m_runtime->filePath(QStringLiteral("ovusb"));
    QVERIFY(QDir().mkpath(dev));
    WriteAll(dev + QStringLiteral("/sda"), "");
    WriteAll(dev + QStringLiteral("/ttyUSB1"), "");
    DeviceWatcher watcher(nullptr, dev, registry);
    QCOMPARE(watcher.StartFailure(), QString());
    QSignalSpy spy(&watcher, &DeviceWatcher::devicesChanged);

    if (node.startsWith(QLatin1Char('-')))
        QVERIFY(QFile::remove(dev + QLatin1Char('/') + node.mid(1)));
    else
        WriteAll(dev + QLatin1Char('/') + node, "");
    WriteAll(registry + QStringLiteral("/1209-0001-A"), "a");

    QTRY_VERIFY(spy.count() >= notices + 1);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), notices + 1);
}

QTEST_GUILESS_MAIN(tst_DeviceWatcher)
#include "tst_devicewatcher.moc"
