// reader-cli allow VVVV:PPPP on Windows: the line goes into the allow-list
// that OVUSB.dll reads, below the system's ProgramData folder. Run on a
// folder that stands for the system drive (READER_CLI_TEST_ROOT), where the
// ProgramData folder the bridge names stands without its drive's colon.
#include "allowlist.h"
#include "comlisting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>

namespace {

// The output stays as raw bytes, so that the tests choose when to decode it.
struct ProgramRun
{
    int exitCode = -1; // -1: it did not start, crashed or overran its time
    QByteArray out;
    QByteArray err;
};

// Has no line end of its own; the test that compares a new list adds "\r\n" itself.
const QByteArray Header = "# USB vendor:product IDs (hexadecimal) of the card readers the bridge may open, one a line.";

// Whether the folder's rights stand alone (nothing taken from ProgramData)
// and let the Users group read but not write.
bool OnlyAdministratorsWrite(const QString &folder, QString *why)
{
    // dacl will point into the memory of descriptor, so only descriptor is freed, and not before
    // the last entry has been read.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        *why = QStringLiteral("its rights cannot be read");
        return false;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // SE_DACL_PROTECTED is set when a folder's list of rights is cut off from inheritance. Without
    // it, entries of the folder above would apply here as well.
    bool ok = (control & SE_DACL_PROTECTED) != 0;
    if (!ok)
        *why = QStringLiteral("it takes its rights from the folder above");
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                             &users);
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void *ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            continue;
        const auto *header = static_cast<ACE_HEADER *>(ace);
        // Only entries that grant rights matter here; one that denies them cannot let the group
        // write. The cast below also relies on this type.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(ace);
        // SidStart is the first part of a SID stored inside the entry, so its address serves as
        // the SID. The mask lists the rights to change the folder: the usual read and execute
        // right, 0x1200A9, shares no bit with it, while FILE_WRITE_DATA, 0x2, does.
        if (EqualSid(const_cast<DWORD *>(&allowed->SidStart), users)
            && (allowed->Mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | DELETE))) {
            ok = false;
            *why = QStringLiteral("the Users group may write in it");
        }
    }
    FreeSid(users);
    LocalFree(descriptor);
    return ok;
}

// Whether the system keeps the rights given to a folder, rather than those
// it would take from the folder above.
bool KeepsFolderRights(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // "D:P" is a protected list, and its one entry gives the Administrators group full access,
    // passed on to the files and folders inside.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;BA)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
    const bool set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    QString why;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR read = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // The && chain stops at the first failure, so control is tested only after it has been filled
    // in.
    const bool kept = set
        && GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                 nullptr, &read) == ERROR_SUCCESS
        && GetSecurityDescriptorControl(read, &control, &revision) && (control & SE_DACL_PROTECTED);
    // read is still null when the chain stopped early, and LocalFree() accepts null.
    LocalFree(read);
    return kept;
}

} // namespace

// init() works out where the bridge would look for its list and maps that path into a fresh root.
// The tests then prepare that file or leave it missing, run the real program, and compare its exit
// code, its words and the bytes of the list.
class tst_CliAllowWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesWhereTheBridgeReads();
    void newFolderOnlyAdministratorsChange();
    void keepsTheLinesThere_data();
    void keepsTheLinesThere();
    void refusedWriteSaysAdministrator();
    void refusesWhenNotAdministrator();
    void helpInWindowsWords_data();
    void helpInWindowsWords();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_listPath; // the bridge's allow-list, inside the test's root

    ProgramRun RunAllow(const QStringList &arguments, bool testRoot = true)
    {
        return Run(QStringList{QStringLiteral("allow")} + arguments, testRoot);
    }
    // Starts the program with the arguments as they are; RunAllow() puts "allow" in front. With
    // testRoot false the variable is removed, even if the caller's environment has it, and the
    // program works on the real system.
    ProgramRun Run(const QStringList &arguments, bool testRoot = true)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (testRoot)
            environment.insert(QStringLiteral("READER_CLI_TEST_ROOT"), m_root->path());
        else
            environment.remove(QStringLiteral("READER_CLI_TEST_ROOT"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(READER_CLI_PATH), arguments);
        ProgramRun run;
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }
    // "(none)" stands for a list that is missing or cannot be read, so that it differs from an
    // empty one.
    QByteArray ListBytes() const
    {
        QFile file(m_listPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
};

void tst_CliAllowWindows::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The bridge's own answer: C:\ProgramData\reader-config\ovusb-allow.list.
    const QString bridgePath = QString::fromStdString(ovusb::allowListPath());
    // Checks the end only, because the drive and the ProgramData folder depend on the machine.
    QVERIFY2(bridgePath.endsWith(QStringLiteral("\\reader-config\\ovusb-allow.list")), qPrintable(bridgePath));
    // A colon cannot be part of a folder name, so the drive becomes a plain folder:
    // C:\ProgramData\reader-config\ovusb-allow.list turns into
    // C/ProgramData/reader-config/ovusb-allow.list below the root.
    m_listPath = QDir::cleanPath(m_root->path() + QLatin1Char('/')
                                 + QDir::fromNativeSeparators(bridgePath).remove(QLatin1Char(':')));
}

void tst_CliAllowWindows::writesWhereTheBridgeReads()
{
    const ProgramRun run = RunAllow({"1A86:7523"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    // A new list with its heading, the ID in small letters, Windows' line ends.
    QCOMPARE(ListBytes(), Header + "\r\n1a86:7523\r\n");
    // Reads the file with the bridge's own parser: the heading must not count as an entry, and the
    // one ID must come out as the numbers 0x1a86 and 0x7523.
    const std::vector<ovusb::VidPid> allowed = ovusb::parseAllowList(ListBytes().toStdString());
    QCOMPARE(allowed.size(), std::size_t(1));
    QCOMPARE(allowed.front(), (ovusb::VidPid{0x1a86, 0x7523}));
    // It says where, in the system's way; no udev, no /etc.
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.contains(QDir::toNativeSeparators(m_listPath)), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Unplug the reader and plug it in again")), qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("udev")) && !out.contains(QStringLiteral("/etc")), qPrintable(out));
    // Besides the words, no etc folder may appear in the root, as the Linux way of working would
    // create.
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("etc"))));
}

void tst_CliAllowWindows::newFolderOnlyAdministratorsChange()
{
    // The probe uses a folder of its own, so that the list's folder does not exist yet and the
    // program has to create it with its rights.
    if (!KeepsFolderRights(m_root->filePath(QStringLiteral("probe"))))
        QSKIP("this system keeps no rights of a folder of its own (Wine)");
    const ProgramRun run = RunAllow({"1a86:7523"});
    QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), run.err.constData());
    QString why;
    QVERIFY2(OnlyAdministratorsWrite(QFileInfo(m_listPath).path(), &why), qPrintable(why));
}

void tst_CliAllowWindows::keepsTheLinesThere_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // The last line has no line end, so one must be added before the new ID.
    QTest::newRow("Notepad's line ends, no end after the last")
        << QByteArray("# readers\r\n1209:0001") << QByteArray("# readers\r\n1209:0001\r\n1a86:7523\r\n");
    // The whole file is brought to Windows' line ends, and the empty line at the end is dropped
    // before the ID is added.
    QTest::newRow("Unix line ends") << QByteArray("1209:0001\n\n") << QByteArray("1209:0001\r\n1a86:7523\r\n");
    // before and after are the same: an ID that is already there leaves the file untouched,
    // byte-order mark and upper case included.
    QTest::newRow("there already, byte-order mark, upper case, comment")
        << QByteArray("\xEF\xBB\xBF 1A86:7523  # the reader\r\n") << QByteArray("\xEF\xBB\xBF 1A86:7523  # the reader\r\n");
}

void tst_CliAllowWindows::keepsTheLinesThere()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QVERIFY(QDir().mkpath(QFileInfo(m_listPath).path()));
    QFile file(m_listPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    // Writes the buffered bytes out and releases the file before another process opens it.
    file.close();
    for (int round = 0; round < 2; ++round) {
        const ProgramRun run = RunAllow({"1a86:7523"});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(ListBytes(), after);
        // "already" is expected in the second round, when the first has added the ID, and in both
        // rounds for the row whose list names it from the start. In the first round of the other
        // rows it must be missing.
        QCOMPARE(run.out.contains("already"), round == 1 || before == after);
    }
}

void tst_CliAllowWindows::refusedWriteSaysAdministrator()
{
    // A list the user may not change, as an administrator's is to the others.
    QVERIFY(QDir().mkpath(QFileInfo(m_listPath).path()));
    QFile file(m_listPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("1209:0001\r\n") > 0);
    file.close();
    const std::wstring path = QDir::toNativeSeparators(m_listPath).toStdWString();
    QVERIFY(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // Tries what the program will be refused. OPEN_EXISTING opens the file without emptying it, so
    // the probe leaves the content alone.
    const HANDLE probe = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        // Takes the attribute off again before skipping, as Windows does not delete a read-only
        // file and the temporary folder has to go.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        QSKIP("this system lets this user write a read-only file (Wine run by root)");
    }
    const ProgramRun run = RunAllow({"1a86:7523"});
    // Done before the checks, because a failed one leaves the function at once and the file would
    // stay read-only.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    QCOMPARE(run.exitCode, 2);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(QStringLiteral("the allow-list ") + QDir::toNativeSeparators(m_listPath)
                          + QStringLiteral(" may be changed only by an administrator")),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("open a command prompt as administrator (right-click it, \"Run as "
                                         "administrator\") and run reader-cli allow 1a86:7523 there")),
             qPrintable(err));
    // The refused run must leave the list as it was, neither emptied nor half written.
    QCOMPARE(ListBytes(), QByteArray("1209:0001\r\n"));
}

void tst_CliAllowWindows::refusesWhenNotAdministrator()
{
    // The run below has no test root, so with an administrator's rights it would change the list
    // of the machine itself.
    if (IsUserAnAdmin())
        QSKIP("runs without an administrator's rights only (Wine's user has them)");
    const ProgramRun run = RunAllow({"1a86:7523"}, false);
    QCOMPARE(run.exitCode, 2);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(QStringLiteral("which only an administrator may change")), qPrintable(err));
    QVERIFY(run.out.isEmpty());
}

// What reader-cli says of allow names Windows' means, none of Linux's.
void tst_CliAllowWindows::helpInWindowsWords_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Asking for help succeeds, while a missing ID is a usage error with code 2; both texts must
    // pass the same checks on words.
    QTest::newRow("--help") << QStringList{"--help"} << 0;
    QTest::newRow("allow without an ID") << QStringList{"allow"} << 2;
}

void tst_CliAllowWindows::helpInWindowsWords()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const ProgramRun run = Run(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Both streams are joined, so the test does not depend on which of them carries the help text.
    const QString said = QString::fromUtf8(run.out + run.err);
    // This is the form in which Windows shows a USB device's hardware ID, so users can find their
    // reader's numbers by it.
    QVERIFY2(said.contains(QStringLiteral("VID_VVVV&PID_PPPP")), qPrintable(said));
    // Plain search that minds upper and lower case: a longer word that contains one of these, such
    // as "udevadm", fails as well.
    for (const char *linuxWord : {"lsusb", "udev", "root", "sudo", "/etc"})
        QVERIFY2(!said.contains(QLatin1String(linuxWord)), qPrintable(said));
}

QTEST_GUILESS_MAIN(tst_CliAllowWindows)
#include "tst_cli_allowwindows.moc"
