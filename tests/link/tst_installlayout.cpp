/*
 * Tests how paths are derived from the executable's folder: the places tried for the bridge
 * library, the help folder and the folder for the tool's state. The first cases compare paths for
 * folders that need not exist; the later ones build temporary folders and look at the disk.
 * initTestCase runs before them and points the configuration location into m_config, where
 * dataFolder expects the fallback. The last case loads a real library, the file BRIDGE_FILE names,
 * and is skipped when the system loader finds a bridge by itself.
 */
#include "platform/datafolder.h"
#include "filebytes.h"
#include "platform/installlayout.h"
#include "reader/readerbridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Where the tool looks for its bridge and help and keeps its state, for a
// portable copy and for copies installed under different prefixes.
class tst_InstallLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bridgeSearchPlaces_data();
    void bridgeSearchPlaces();
    void installedHelpFolder();
    void dataFolder_data();
    void dataFolder();
    void loadsFromPrivateFolderOnly();

private:
    QTemporaryDir m_config;
};

void tst_InstallLayout::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Qt reads this variable on Linux when asked for the configuration location, so the fallback
    // lands in m_config and not in the real home folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QCoreApplication::setApplicationName(QStringLiteral("reader-config"));
}

void tst_InstallLayout::bridgeSearchPlaces_data()
{
    QTest::addColumn<QString>("exeFolder");
    QTest::addColumn<QString>("privateFromBin");
    QTest::addColumn<QStringList>("places");
    const QString lib = BridgeLibraryFileName();

    // The order matters: beside the executable, then the private folder, then the bare name for
    // the system loader. Here /opt/rc/bin/ with ../lib/reader-config is cleaned to
    // /opt/rc/lib/reader-config.
    QTest::newRow("installed under /opt/rc")
        << "/opt/rc/bin/" << "../lib/reader-config"
        << QStringList{"/opt/rc/bin/" + lib, "/opt/rc/lib/reader-config/" + lib, lib};
    QTest::newRow("multiarch library folder, no trailing separator")
        << "/usr/bin" << "../lib/x86_64-linux-gnu/reader-config"
        << QStringList{"/usr/bin/" + lib, "/usr/lib/x86_64-linux-gnu/reader-config/" + lib, lib};
    // The private folder resolves to /x/bin itself, so that place is listed once and two entries
    // remain.
    QTest::newRow("private folder is the bin folder") << "/x/bin/" << "." << QStringList{"/x/bin/" + lib, lib};
    // A relative folder would make the result hang on the current directory, so neither folder is
    // listed.
    QTest::newRow("relative folder: only the loader's path") << "bin/" << "../lib/reader-config" << QStringList{lib};
    QTest::newRow("no folder: only the loader's path") << "" << "../lib/reader-config" << QStringList{lib};
}

void tst_InstallLayout::bridgeSearchPlaces()
{
    QFETCH(QString, exeFolder);
    QFETCH(QString, privateFromBin);
    QFETCH(QStringList, places);
    QCOMPARE(BridgeSearchPlaces(exeFolder, privateFromBin), places);
}

void tst_InstallLayout::installedHelpFolder()
{
    QCOMPARE(InstalledHelpFolder("/home/u/.local/bin/", "../share/reader-config/help"),
             QStringLiteral("/home/u/.local/share/reader-config/help"));
    // No absolute folder to start from gives an empty string, not a relative path.
    QCOMPARE(InstalledHelpFolder("bin", "../share/reader-config/help"), QString());
    // As built: the help and the bridge's folder are both found from bin.
    QVERIFY2(HelpFolderFromBin().startsWith(QStringLiteral("../")), qPrintable(HelpFolderFromBin()));
    QVERIFY2(HelpFolderFromBin().endsWith(QStringLiteral("/reader-config/help")), qPrintable(HelpFolderFromBin()));
    QVERIFY2(PrivateLibraryFolderFromBin().endsWith(QStringLiteral("/reader-config")),
             qPrintable(PrivateLibraryFolderFromBin()));
}

void tst_InstallLayout::dataFolder_data()
{
    QTest::addColumn<bool>("bridgeBeside");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("besideExecutable");
    QTest::newRow("portable: bridge beside the executable") << true << true << true;
    QTest::newRow("installed: no bridge beside the executable") << false << true << false;
    QTest::newRow("executable's folder unusable") << false << false << false;
}

void tst_InstallLayout::dataFolder()
{
    QFETCH(bool, bridgeBeside);
    QFETCH(bool, isFolder);
    QFETCH(bool, besideExecutable);
    QTemporaryDir dir;
    WriteAll(dir.filePath(QStringLiteral("blocker")), "x");
    if (bridgeBeside)
        WriteAll(dir.filePath(BridgeLibraryFileName()), "x");
    // The second form leads through a plain file, so nothing can be created below it, whatever the
    // user's rights.
    const QString exeFolder = isFolder ? dir.path() + QLatin1Char('/') : dir.filePath(QStringLiteral("blocker/"));
    const QString config = m_config.filePath(QStringLiteral("reader-config/"));
    // Clears what an earlier row left, so that in the fallback rows the isDir check below shows
    // that DataFolder made the folder.
    QDir(config).removeRecursively();

    // The file holds only "x", so a copy counts as portable by the library's name being there,
    // without loading it.
    QCOMPARE(IsPortableCopy(exeFolder), bridgeBeside);
    const QString folder = DataFolder(exeFolder);
    QCOMPARE(folder, besideExecutable ? exeFolder : config);
    QVERIFY(QFileInfo(folder).isDir());
    // The write test leaves nothing behind.
    QStringList expected{QStringLiteral("blocker")};
    if (bridgeBeside)
        expected.append(BridgeLibraryFileName());
    expected.sort();
    // Hidden entries are listed too, so a leftover probe file with a leading dot would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             expected);
}

void tst_InstallLayout::loadsFromPrivateFolderOnly()
{
    if (QLibrary(BridgeLibraryFileName()).load())
        QSKIP("a bridge library is in the system loader's path; its fallback would hide the result");
    QTemporaryDir prefix;
    const QString bin = prefix.filePath(QStringLiteral("bin/"));
    // Cleaned of its "..", the path can be compared as text with the one the search reports.
    const QString privateFolder = QDir::cleanPath(bin + PrivateLibraryFolderFromBin());
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(privateFolder));
    const QString beside = bin + BridgeLibraryFileName();
    const QString installed = privateFolder + QLatin1Char('/') + BridgeLibraryFileName();

    // Nothing installed yet: every place is named, the bare name last.
    QStringList tried;
    QVERIFY(!LoadReaderBridge(bin, &tried));
    QCOMPARE(tried, (QStringList{beside, installed, BridgeLibraryFileName()}));
    const QString line = BridgeNotLoadedText(tried);
    for (const QString &place : std::as_const(tried))
        QVERIFY2(line.contains(place), qPrintable(line));

    QVERIFY(QFile::copy(QStringLiteral(BRIDGE_FILE), installed));
    const ReaderBridge *bridge = LoadReaderBridge(bin, &tried);
    QVERIFY(bridge);
    // The list starts afresh on each call and stops at the place that loaded, so the bare name is
    // gone.
    QCOMPARE(tried, (QStringList{beside, installed}));
    QVERIFY(bridge->GetListDevices && bridge->SetTimeouts);
}

QTEST_MAIN(tst_InstallLayout)
#include "tst_installlayout.moc"
