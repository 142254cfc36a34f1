#include "reader/readerbridge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The loader of the bridge library, against stand-in libraries (fakebridge.cpp):
// a complete one that reports 42 devices, one planted in the current directory
// that reports 7, and one that lacks VX_SetTimeouts. A load that succeeds stays
// for the life of the process, so the refusals are tested first, in order.
class tst_BridgeLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void missingEntryPointLoadsNothing();
    void libraryInCurrentDirectoryIsNotLoaded();
    void completeLibraryBesideExecutable();

private:
    static bool IsMapped(const QString &path);
    QString m_previousDirectory;
};

void tst_BridgeLoader::initTestCase()
{
    m_previousDirectory = QDir::currentPath();
    for (const char *folder : {FAKE_BRIDGE_FULL_DIR, FAKE_BRIDGE_PARTIAL_DIR, FAKE_BRIDGE_PLANTED_DIR})
        QVERIFY2(QFile::exists(QDir(folder).filePath(BridgeLibraryFileName())), folder);
}

void tst_BridgeLoader::cleanupTestCase()
{
    QDir::setCurrent(m_previousDirectory);
}

// Whether the process has the file mapped, i.e. holds it loaded.
bool tst_BridgeLoader::IsMapped(const QString &path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QFile::encodeName(QFileInfo(path).canonicalFilePath()));
}

void tst_BridgeLoader::missingEntryPointLoadsNothing()
{
    const QString partial = QDir(FAKE_BRIDGE_PARTIAL_DIR).filePath(BridgeLibraryFileName());
    QCOMPARE(LoadReaderBridge(QStringLiteral(FAKE_BRIDGE_PARTIAL_DIR)), nullptr);
#ifdef Q_OS_LINUX
    // Unloaded again: all eight entry points or nothing.
    QVERIFY(!IsMapped(partial));
#endif
}

void tst_BridgeLoader::libraryInCurrentDirectoryIsNotLoaded()
{
    QTemporaryDir emptyExeFolder;
    QVERIFY(QDir::setCurrent(QStringLiteral(FAKE_BRIDGE_PLANTED_DIR)));
    const ReaderBridge *bridge = LoadReaderBridge(emptyExeFolder.path());
    QDir::setCurrent(m_previousDirectory);
    QCOMPARE(bridge, nullptr);
#ifdef Q_OS_LINUX
    QVERIFY(!IsMapped(QDir(FAKE_BRIDGE_PLANTED_DIR).filePath(BridgeLibraryFileName())));
#endif
}

void tst_BridgeLoader::completeLibraryBesideExecutable()
{
    // The planted copy in the current directory loses to the executable's folder.
    QVERIFY(QDir::setCurrent(QStringLiteral(FAKE_BRIDGE_PLANTED_DIR)));
    const ReaderBridge *bridge = LoadReaderBridge(QStringLiteral(FAKE_BRIDGE_FULL_DIR));
    QDir::setCurrent(m_previousDirectory);
    QVERIFY(bridge);
    QVERIFY(bridge->GetListDevices && bridge->OpenDevice && bridge->CloseDevice && bridge->Read
            && bridge->ReadNotTimeOut && bridge->Write && bridge->Purge && bridge->SetTimeouts);
    quint32 count = 0;
    QCOMPARE(bridge->GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count), 0);
    QCOMPARE(count, 42u);
#ifdef Q_OS_LINUX
    QVERIFY(IsMapped(QDir(FAKE_BRIDGE_FULL_DIR).filePath(BridgeLibraryFileName())));
#endif
    QCOMPARE(LoadReaderBridge(QStringLiteral(FAKE_BRIDGE_PARTIAL_DIR)), bridge);
}

QTEST_GUILESS_MAIN(tst_BridgeLoader)
#include "tst_bridgeloader.moc"
