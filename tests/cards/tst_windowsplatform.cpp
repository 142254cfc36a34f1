// The Windows forms of what the tool stands on: whole-file saving through a
// temporary file and ReplaceFileW/MoveFileExW, in folders with Cyrillic
// names; the table-write markers under LockFileEx, a marker left by a killed
// writer waited out; where CR.ini and the card list live; the language taken
// from the system when no variable names one.
#include "cli/writeinterruption.h"
#include "files/wholefile.h"
#include "platform/datafolder.h"
#include "platform/devicewatcher.h"
#include "platform/tablewritemarker.h"
#include "platform/uilanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <windows.h>
#include <shlobj.h>

using cards::OtherTarget;

namespace {

const QByteArray OldContent = QByteArrayLiteral("old content\r\n");
const QByteArray NewContent = QByteArrayLiteral("Иванов Иван, 0A1B2C\r\nновое содержимое, длиннее старого\r\n");
const QByteArray Serial = QByteArrayLiteral("OV 00/17");

// Started as "<this test> --hold-marker <serial>": takes the reader's marker,
// says so and waits to be killed, as a reader-cli cut off in a write.
constexpr char HoldMarkerArgument[] = "--hold-marker";

QByteArray ContentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Where the markers go: the test's own local application data.
QString MarkerFolder()
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA")) + QStringLiteral("/ovusb-writes");
}

QStringList EntriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class tst_WindowsPlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void wholeFileInCyrillicFolder_data();
    void wholeFileInCyrillicFolder();
    void replaceRefusedLeavesOldFileWhole();
    void createNewFileNeverReplaces();
    void folderIsNotReplaced();

    void heldMarkerIsLeftAlone();
    void killedWriterIsWaitedOut();
    void oldMarkerIsTakenAtOnce();
    void touchRefreshesTheMarker();

    void dataFolderBesidePortableCopy();
    void dataFolderOfInstalledCopyWithItsBridge();
    void dataFolderOfInstalledCopy();

    void deviceNoticeForRegistryEntry();
    void deviceNoticeForComPort();
    void systemNoticeRescansAtOnce();

    void ctrlCDuringWriteIsTakenAsSigint();

    void languageFromTheSystem();
    void languageFromVariables_data();
    void languageFromVariables();

private:
    QTemporaryDir m_root;
    QString m_folder;
};

void tst_WindowsPlatform::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The markers go into the user's local application data: here, a folder of the test's own.
    const QString local = m_root.filePath(QStringLiteral("Локальные данные"));
    QVERIFY(QDir().mkpath(local));
    // In wide characters: the folder's name is not of the ANSI code page.
    QCOMPARE(_wputenv_s(L"LOCALAPPDATA", QDir::toNativeSeparators(local).toStdWString().c_str()), 0);
    QCOMPARE(qEnvironmentVariable("LOCALAPPDATA"), QDir::toNativeSeparators(local));
}

void tst_WindowsPlatform::init()
{
    m_folder = m_root.filePath(QStringLiteral("Папка карт ёЁ/%1 %2")
                                   .arg(QLatin1String(QTest::currentTestFunction()), QLatin1String(QTest::currentDataTag())));
    QVERIFY(QDir().mkpath(m_folder));
}

void tst_WindowsPlatform::wholeFileInCyrillicFolder_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("name");
    QTest::newRow("replaced") << true << QStringLiteral("СписокКарт.txt");
    QTest::newRow("created") << false << QStringLiteral("СписокКарт.txt");
    QTest::newRow("replaced, Latin name") << true << QStringLiteral("CardList.txt");
}

// The file is there whole, with nothing left beside it.
void tst_WindowsPlatform::wholeFileInCyrillicFolder()
{
    QFETCH(bool, existing);
    QFETCH(QString, name);
    const QString path = m_folder + QLatin1Char('/') + name;
    if (existing)
        QVERIFY(WriteFile(path, OldContent));
    const std::optional<QString> failure = cards::WriteWholeFile(path, NewContent);
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    QCOMPARE(ContentOf(path), NewContent);
    QCOMPARE(EntriesOf(m_folder).join(QLatin1Char('|')), name);
}

// Another program holding the file open without letting it be deleted (as an
// editor may) keeps it from being replaced: the old file stays as it was and
// the temporary file goes.
void tst_WindowsPlatform::replaceRefusedLeavesOldFileWhole()
{
    const QString path = m_folder + QStringLiteral("/Занят.txt");
    QVERIFY(WriteFile(path, OldContent));
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE holder = CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);
    const std::optional<QString> failure = cards::WriteWholeFile(path, NewContent);
    CloseHandle(holder);
    QVERIFY(failure);
    QVERIFY(!failure->isEmpty());
    QCOMPARE(ContentOf(path), OldContent);
    QCOMPARE(EntriesOf(m_folder).join(QLatin1Char('|')), QStringLiteral("Занят.txt"));
}

void tst_WindowsPlatform::createNewFileNeverReplaces()
{
    const QString path = m_folder + QStringLiteral("/Новый.csv");
    bool existed = true;
    QVERIFY(!cards::CreateNewFile(path, NewContent, &existed));
    QVERIFY(!existed);
    QCOMPARE(ContentOf(path), NewContent);

    const std::optional<QString> again = cards::CreateNewFile(path, OldContent, &existed);
    QVERIFY(again);
    QVERIFY(existed);
    QCOMPARE(ContentOf(path), NewContent);
    QCOMPARE(EntriesOf(m_folder).join(QLatin1Char('|')), QStringLiteral("Новый.csv"));
}

void tst_WindowsPlatform::folderIsNotReplaced()
{
    const QString path = m_folder + QStringLiteral("/Папка");
    QVERIFY(QDir().mkpath(path));
    QVERIFY(cards::WriteWholeFile(path, NewContent));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(cards::CreateNewFile(path, NewContent));
    QVERIFY(QFileInfo(path).isDir());
}

// While a write holds the marker, another opener leaves it alone; once the
// write is over the marker and its folder are gone.
void tst_WindowsPlatform::heldMarkerIsLeftAlone()
{
    // No folder, no marker to look for.
    QCOMPARE(TableWriteMarkerPath(Serial), QString());
    const QString path = MarkerFolder() + QStringLiteral("/serial-OV%2000%2F17.table-write");
    {
        TableWriteMarker marker(Serial);
        QVERIFY(marker.isHeld());
        QCOMPARE(TableWriteMarkerPath(Serial), path);
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(ContentOf(path), QByteArray::number(qint64(GetCurrentProcessId())) + "\r\n");
        bool removing = false;
        QVERIFY(!TakeCutOffTableWrite(Serial, [](int) {}, [&removing] { removing = true; }));
        QVERIFY(!removing);
        QVERIFY(QFileInfo(path).isFile());
        // A second writer of the same reader gets no marker of its own.
        TableWriteMarker second(Serial);
        QVERIFY(!second.isHeld());
    }
    // A serial that is a device's name marks a file, not the device.
    {
        TableWriteMarker device("COM1");
        QVERIFY(device.isHeld());
        QVERIFY(QFileInfo(TableWriteMarkerPath("COM1")).isFile());
    }
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
    QVERIFY(!TakeCutOffTableWrite(Serial, [](int) { QFAIL("nothing to wait for"); }, {}));
    QVERIFY(!TableWriteMarker(QByteArray()).isHeld());
}

// A writer killed in the middle of a write (TerminateProcess) cannot let go
// of its marker itself: the next opener finds it free, stays silent for the
// reader's quiet time after the marker's last change, and removes it.
void tst_WindowsPlatform::killedWriterIsWaitedOut()
{
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(HoldMarkerArgument), QString::fromLatin1(Serial)});
    QVERIFY(writer.waitForStarted());
    QVERIFY(writer.waitForReadyRead(10000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("held"));
    const QString path = TableWriteMarkerPath(Serial);
    QVERIFY(QFileInfo(path).isFile());
    QVERIFY(!TakeCutOffTableWrite(Serial, [](int) {}, {}));

    writer.kill();
    QVERIFY(writer.waitForFinished(10000));
    int waited = -1;
    bool removing = false;
    QVERIFY(TakeCutOffTableWrite(Serial, [&waited](int milliseconds) { waited = milliseconds; },
                                 [&removing, &path] { removing = QFileInfo(path).isFile(); }));
    QVERIFY(removing);
    QVERIFY2(waited > 0 && waited <= TableModeQuietMs, qPrintable(QString::number(waited)));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!TakeCutOffTableWrite(Serial, [](int) {}, {}));
}

void tst_WindowsPlatform::oldMarkerIsTakenAtOnce()
{
    QVERIFY(QDir().mkpath(MarkerFolder()));
    const QString path = TableWriteMarkerPath(Serial);
    QVERIFY(!path.isEmpty());
    QVERIFY(WriteFile(path, "4242\r\n"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    bool paused = false;
    QVERIFY(TakeCutOffTableWrite(Serial, [&paused](int) { paused = true; }, {}));
    QVERIFY(!paused);
    QVERIFY(!QFileInfo::exists(path));
}

void tst_WindowsPlatform::touchRefreshesTheMarker()
{
    TableWriteMarker marker(Serial);
    QVERIFY(marker.isHeld());
    const QString path = TableWriteMarkerPath(Serial);
    // Made old through a handle of its own, which the marker's lock does not keep from its time.
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE other = CreateFileW(native.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(other != INVALID_HANDLE_VALUE);
    FILETIME old{};
    GetSystemTimeAsFileTime(&old);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = old.dwLowDateTime;
    ticks.HighPart = old.dwHighDateTime;
    ticks.QuadPart -= 3600ULL * 10000000ULL;
    old.dwLowDateTime = ticks.LowPart;
    old.dwHighDateTime = ticks.HighPart;
    QVERIFY(SetFileTime(other, nullptr, nullptr, &old));
    CloseHandle(other);
    QVERIFY(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) > 3000);
    marker.Touch();
    QVERIFY(qAbs(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime())) < 60);
}

// A portable copy (its bridge beside it) on a folder it can write keeps its
// files there.
void tst_WindowsPlatform::dataFolderBesidePortableCopy()
{
    QVERIFY(WriteFile(m_folder + QStringLiteral("/OVUSB.dll"), "MZ"));
    QCOMPARE(DataFolder(QDir::toNativeSeparators(m_folder)), m_folder + QLatin1Char('/'));
    QCOMPARE(EntriesOf(m_folder).join(QLatin1Char('|')), QStringLiteral("OVUSB.dll"));
}

// The installer puts the bridge beside the tool as well, with its
// uninstaller: that copy is installed, and keeps nothing in its own folder
// even where it may write there (an administrator's).
void tst_WindowsPlatform::dataFolderOfInstalledCopyWithItsBridge()
{
    QCoreApplication::setApplicationName(QStringLiteral("reader-config"));
    QVERIFY(WriteFile(m_folder + QStringLiteral("/OVUSB.dll"), "MZ"));
    QVERIFY(WriteFile(m_folder + QStringLiteral("/uninstall.exe"), "MZ"));
    const QString folder = DataFolder(QDir::toNativeSeparators(m_folder));
    QVERIFY2(folder.endsWith(QStringLiteral("/reader-config/")), qPrintable(folder));
    QVERIFY(folder != m_folder + QLatin1Char('/'));
    QCOMPARE(EntriesOf(m_folder).join(QLatin1Char('|')), QStringLiteral("OVUSB.dll|uninstall.exe"));
}

// An installed copy keeps them in the user's roaming application data.
void tst_WindowsPlatform::dataFolderOfInstalledCopy()
{
    QCoreApplication::setApplicationName(QStringLiteral("reader-config"));
    const QString folder = DataFolder(m_folder);
    QVERIFY(folder != m_folder + QLatin1Char('/'));
    QVERIFY2(folder.endsWith(QStringLiteral("/reader-config/")), qPrintable(folder));
    // The roaming folder, not the local one that Qt's configuration location is on Windows.
    wchar_t *roaming = nullptr;
    QVERIFY(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)));
    const QString expected = QDir::fromNativeSeparators(QString::fromWCharArray(roaming)) + QStringLiteral("/reader-config/");
    CoTaskMemFree(roaming);
    QCOMPARE(folder.toLower(), expected.toLower());
    QVERIFY(QFileInfo(folder).isDir());
}

// An emulator or a reader announcing itself in the registry folder, and
// leaving again, is noticed within a poll or two; a quiet folder gives no notice.
void tst_WindowsPlatform::deviceNoticeForRegistryEntry()
{
    const QString registry = m_folder + QStringLiteral("/ovusb");
    QVERIFY(QDir().mkpath(registry));
    DeviceWatcher watcher(nullptr, QStringLiteral("/dev"), registry);
    QVERIFY(watcher.StartFailure().isEmpty());
    QSignalSpy changes(&watcher, &DeviceWatcher::devicesChanged);
    QVERIFY(!changes.wait(2 * DeviceWatcher::WindowsPollIntervalMs + 500));
    QVERIFY(WriteFile(registry + QStringLiteral("/emulator-1"), "COM9\r\n"));
    QVERIFY(changes.wait(3 * DeviceWatcher::WindowsPollIntervalMs));
    changes.clear();
    QVERIFY(QFile::remove(registry + QStringLiteral("/emulator-1")));
    QVERIFY(changes.wait(3 * DeviceWatcher::WindowsPollIntervalMs));
}

// A COM port that the system gains or loses is a notice.
void tst_WindowsPlatform::deviceNoticeForComPort()
{
    DeviceWatcher watcher(nullptr, QStringLiteral("/dev"), m_folder + QStringLiteral("/ovusb"));
    QSignalSpy changes(&watcher, &DeviceWatcher::devicesChanged);
    const wchar_t *const name = L"COM42";
    const wchar_t *const device = L"Z:\\dev\\null";
    wchar_t target[256] = {};
    if (!DefineDosDeviceW(0, name, device) || QueryDosDeviceW(name, target, 256) == 0)
        QSKIP("the system lists no COM port named here");
    QVERIFY(changes.wait(3 * DeviceWatcher::WindowsPollIntervalMs));
    changes.clear();
    QVERIFY(DefineDosDeviceW(DDD_REMOVE_DEFINITION, name, nullptr));
    QVERIFY(changes.wait(3 * DeviceWatcher::WindowsPollIntervalMs));
}

// The system's notice of a device that came or went (WM_DEVICECHANGE, to the
// watcher's message-only window) is looked into at once, not at the next
// poll: here the poll is all but off, and a change made before the notice is
// seen only through it.
void tst_WindowsPlatform::systemNoticeRescansAtOnce()
{
    const QString registry = m_folder + QStringLiteral("/ovusb");
    QVERIFY(QDir().mkpath(registry));
    DeviceWatcher watcher(nullptr, QStringLiteral("/dev"), registry);
    watcher.SetRescanInterval(3600 * 1000);
    QSignalSpy changes(&watcher, &DeviceWatcher::devicesChanged);
    QVERIFY(WriteFile(registry + QStringLiteral("/emulator-1"), "COM9\r\n"));
    QVERIFY(!changes.wait(2 * DeviceWatcher::WindowsPollIntervalMs));
    const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, DeviceWatcher::NoticeWindowClass, nullptr);
    QVERIFY(window);
    QVERIFY(PostMessageW(window, WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0));
    QVERIFY(changes.wait(5000));
    QCOMPARE(changes.count(), 1);
    // A notice with nothing changed is no signal.
    changes.clear();
    QVERIFY(PostMessageW(window, WM_DEVICECHANGE, 0x0007, 0));
    QVERIFY(!changes.wait(1000));
}

// Ctrl-C in reader-cli's console during a table write only raises the flag
// that stops the write, as SIGINT does on Linux; the program goes on.
void tst_WindowsPlatform::ctrlCDuringWriteIsTakenAsSigint()
{
    cli::interruption::Install();
    {
        const cli::interruption::WriteScope write;
        // A console of its own where the test has none (started from a pipe).
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) && !(AllocConsole() && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)))
            QSKIP("no console to send Ctrl-C in");
        QTRY_VERIFY_WITH_TIMEOUT(cli::interruption::Requested(), 5000);
    }
    QCOMPARE(cli::interruption::ExitStatus(), 128 + SIGINT);
}

// Windows sets no LANG-style variable: the system's display language
// decides, English for any but Russian, for the window as for reader-cli.
void tst_WindowsPlatform::languageFromTheSystem()
{
    const QString system = QLocale::system().uiLanguages().value(0);
    QVERIFY(!system.isEmpty());
    const UiLanguage expected = system.startsWith(QLatin1String("ru")) ? UiLanguage::Russian : UiLanguage::English;
    const QProcessEnvironment none;
    QCOMPARE(UiLanguageOf(none), expected);
    QCOMPARE(CommandLineLanguageOf(none), expected);
    qInfo("system language %s", qPrintable(system));
}

// A variable that is set still decides, as elsewhere.
void tst_WindowsPlatform::languageFromVariables_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<UiLanguage>("window");
    QTest::addColumn<UiLanguage>("cli");
    QTest::newRow("LANG=C") << QStringLiteral("LANG") << QStringLiteral("C.UTF-8") << UiLanguage::Russian << UiLanguage::English;
    QTest::newRow("LANG=en") << QStringLiteral("LANG") << QStringLiteral("en_GB.UTF-8") << UiLanguage::English << UiLanguage::English;
    QTest::newRow("LC_ALL=ru") << QStringLiteral("LC_ALL") << QStringLiteral("ru_RU.UTF-8") << UiLanguage::Russian << UiLanguage::Russian;
    QTest::newRow("LANGUAGE=en:ru") << QStringLiteral("LANGUAGE") << QStringLiteral("en:ru") << UiLanguage::English << UiLanguage::English;
}

void tst_WindowsPlatform::languageFromVariables()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(UiLanguage, window);
    QFETCH(UiLanguage, cli);
    QProcessEnvironment environment;
    environment.insert(name, value);
    QCOMPARE(UiLanguageOf(environment), window);
    QCOMPARE(CommandLineLanguageOf(environment), cli);
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], HoldMarkerArgument) == 0) {
        QCoreApplication app(argc, argv);
        TableWriteMarker marker(argv[2]);
        if (!marker.isHeld())
            return 1;
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    QCoreApplication app(argc, argv);
    tst_WindowsPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsplatform.moc"
