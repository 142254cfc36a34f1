// The XDG folder variables: a relative value counts as none, for Qt's
// standard paths, the tool's own folders and the registry the bridge uses.
#include "platform/devicewatcher.h"
#include "platform/xdgfolders.h"

#include <QTest>

#include <unistd.h>

// Each test puts a value into an XDG variable of the test process, asks the tool's code what it
// makes of it, and compares the result. One test cleans the variables with
// IgnoreRelativeXdgFolders, the other derives the registry's path through DeviceWatcher. The
// environment is shared by all rows, so a row saves the value it finds and puts it back at its
// end.
class tst_XdgFolders : public QObject
{
    Q_OBJECT
private slots:
    void relativeXdgFoldersAreDropped_data();
    void relativeXdgFoldersAreDropped();
    void registryFolderIgnoresARelativeRuntimeFolder_data();
    void registryFolderIgnoresARelativeRuntimeFolder();
};

void tst_XdgFolders::relativeXdgFoldersAreDropped_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after"); // empty: unset
    QTest::newRow("relative runtime folder") << QByteArray("XDG_RUNTIME_DIR") << QByteArray("run") << QByteArray();
    QTest::newRow("dotted config folder") << QByteArray("XDG_CONFIG_HOME") << QByteArray("./cfg") << QByteArray();
    QTest::newRow("absolute state folder") << QByteArray("XDG_STATE_HOME") << QByteArray("/srv/state")
                                           << QByteArray("/srv/state");
    QTest::newRow("relative data folder") << QByteArray("XDG_DATA_HOME") << QByteArray("data/x") << QByteArray();
    // Only the middle entry goes; the absolute ones stay, in their order.
    QTest::newRow("list with a relative entry") << QByteArray("XDG_DATA_DIRS") << QByteArray("/usr/share:rel:/opt/share")
                                                << QByteArray("/usr/share:/opt/share");
    QTest::newRow("list of relative entries") << QByteArray("XDG_CONFIG_DIRS") << QByteArray("a:b") << QByteArray();
}

void tst_XdgFolders::relativeXdgFoldersAreDropped()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    const QByteArray saved = qgetenv(variable.constData());
    // An empty answer from qgetenv does not tell an unset variable from an empty one, so this
    // decides below between restoring and unsetting.
    const bool wasSet = qEnvironmentVariableIsSet(variable.constData());
    qputenv(variable.constData(), value);

    // Asked before the cleaning below, while the raw value is still in the environment.
    if (!variable.endsWith("_DIRS")) // a single folder
        QCOMPARE(AbsoluteXdgFolder(variable.constData()).toUtf8(), value.startsWith('/') ? value : QByteArray());
    IgnoreRelativeXdgFolders();
    // A list left with no entries must be unset, not set to nothing; the value check alone would
    // let an empty variable pass.
    QCOMPARE(qEnvironmentVariableIsSet(variable.constData()), !after.isEmpty());
    QCOMPARE(qgetenv(variable.constData()), after);

    if (wasSet)
        qputenv(variable.constData(), saved);
    else
        qunsetenv(variable.constData());
}

void tst_XdgFolders::registryFolderIgnoresARelativeRuntimeFolder_data()
{
    QTest::addColumn<QByteArray>("runtime");
    QTest::addColumn<QString>("registry");
    const QString fallback = QStringLiteral("/tmp/ovusb-%1").arg(getuid());
    QTest::newRow("absolute") << QByteArray("/run/user/1000") << QStringLiteral("/run/user/1000/ovusb");
    QTest::newRow("relative") << QByteArray("run/user") << fallback;
    QTest::newRow("dot") << QByteArray(".") << fallback;
    QTest::newRow("empty") << QByteArray("") << fallback;
}

void tst_XdgFolders::registryFolderIgnoresARelativeRuntimeFolder()
{
    QFETCH(QByteArray, runtime);
    QFETCH(QString, registry);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime);
    // The rows run in one process, so a path kept from the first row would fail the second.
    QCOMPARE(DeviceWatcher::RegistryFolder(), registry);
    qputenv("XDG_RUNTIME_DIR", saved);
}

QTEST_GUILESS_MAIN(tst_XdgFolders)
#include "tst_xdgfolders.moc"
