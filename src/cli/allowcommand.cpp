// reader-cli allow VVVV:PPPP: makes a reader model usable in one step, as
// root. The bridge opens only the USB serial ports whose IDs stand in its
// allow-list, and a port is of use only when udev gives the user access to
// it and keeps ModemManager from probing it; so the ID goes into both: a line
// of the allow-list, and a rule in udev's local folder (/etc/udev/rules.d),
// which a package upgrade never replaces, unlike the package's own rule.
//
// On Windows the bridge's allow-list lies in the system's ProgramData folder
// (OVUSB.dll finds it there by the known folder, as this does) and there is
// no udev: the line alone, written as an administrator. The folder is made
// so that only administrators may change what is in it, since ProgramData
// lets every user create files: a list planted there by anybody would widen
// the set of ports the bridge opens.
#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "cli/clitext.h"
#include "cli/console.h"
#include "files/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <windows.h>

#include <sddl.h>
#include <shlobj.h>
#else
#include <unistd.h>
#endif

namespace cli {

namespace {

// Tests point the command at a folder that stands for the system's root.
const char TestRootVariable[] = "READER_CLI_TEST_ROOT";
// Our rule file in udev's local folder: named apart from the package's
// 60-ovusb-reader.rules, which a file of the same name there would mask,
// and read before the rules that act on it (uaccess, ModemManager).
const QString LocalRulesPath = QStringLiteral("/etc/udev/rules.d/61-ovusb-reader-local.rules");
// Where the package's own rule may stand.
const QStringList PackageRulesPaths{QStringLiteral("/etc/udev/rules.d/60-ovusb-reader.rules"),
                                    QStringLiteral("/usr/lib/udev/rules.d/60-ovusb-reader.rules"),
                                    QStringLiteral("/lib/udev/rules.d/60-ovusb-reader.rules")};
// Both files are a few lines; anything much longer is not ours to rewrite.
constexpr qint64 MaxSystemFileBytes = 64 * 1024;

const QRegularExpression UsbIdPattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}")));

QString SystemPath(const QString &path)
{
    const QString root = qEnvironmentVariable(TestRootVariable);
#ifdef Q_OS_WIN
    // C:/ProgramData/... stands in the test's root as C/ProgramData/...
    return root.isEmpty() ? path : QDir::cleanPath(root + QLatin1Char('/') + QString(path).remove(QLatin1Char(':')));
#else
    return root.isEmpty() ? path : QDir::cleanPath(root + QLatin1Char('/') + path);
#endif
}

#ifdef Q_OS_WIN
// The file OVUSB.dll reads: <ProgramData>/reader-config/ovusb-allow.list,
// the folder wherever the system keeps it (never from the environment);
// empty when the system does not say.
QString WindowsAllowListPath()
{
    PWSTR folder = nullptr;
    QString path;
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder) == S_OK)
        path = QDir::fromNativeSeparators(QString::fromWCharArray(folder)) + QLatin1Char('/')
            + QStringLiteral(READER_WINDOWS_ALLOWLIST);
    CoTaskMemFree(folder);
    return path;
}

// Whether this process runs with an administrator's rights: a member of the
// Administrators group whose membership is in force (an elevated prompt; a
// prompt of an administrator not started "as administrator" has it only
// for denying).
bool RunsAsAdministrator()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                  0, 0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    FreeSid(administrators);
    return member;
}

// Whether Windows lets this user change the file: asked by an open for
// writing, before anything is written; a refusal for any other reason (a
// program that holds it) is the write's to report.
bool MayChange(const QString &path)
{
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(file);
    return true;
}

// Administrators and the system may change the folder and its files, every
// other user may read them, and nothing is taken over from ProgramData
// (whose rights let any user create files in folders below it).
bool ProtectFolder(const QString &folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;GRGX;;;BU)",
                                                              SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
    const bool done = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return done;
}
#endif

QString AllowListPath()
{
#ifdef Q_OS_WIN
    return WindowsAllowListPath();
#else
    return QStringLiteral(READER_ALLOWLIST_PATH);
#endif
}

// The path as the user's system writes it.
QString ShownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool MayWriteSystemFiles()
{
#ifdef Q_OS_WIN
    return RunsAsAdministrator() || !qEnvironmentVariableIsEmpty(TestRootVariable);
#else
    return geteuid() == 0 || !qEnvironmentVariableIsEmpty(TestRootVariable);
#endif
}

#ifdef Q_OS_WIN
// What to do when the system's files may not be written.
QString AsAdministratorText(const QString &id)
{
    return ReaderCli::tr("open a command prompt as administrator (right-click it, \"Run as administrator\") and run "
                         "reader-cli allow %1 there").arg(id);
}
#endif

// The lines of a text file, or none where nothing stands at the path.
QStringList ReadLines(const QString &path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return {};
    QByteArray data;
    if (const auto problem = cards::ReadWholeFile(path, data, MaxSystemFileBytes))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot read %1: %2").arg(path, *problem)};
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
#ifdef Q_OS_WIN
    // Written by Notepad, it ends its lines with CR LF: the lines go back so.
    data.replace("\r\n", "\n");
#endif
    return QString::fromUtf8(data).split(QLatin1Char('\n'));
}

// A line of the allow-list names the ID as the bridge reads it: blanks and a
// "# comment" around it do not count, nor does the case of the digits.
bool AllowListHolds(const QStringList &lines, const QString &id)
{
    for (const QString &line : lines) {
        if (line.section(QLatin1Char('#'), 0, 0).trimmed().compare(id, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

#ifndef Q_OS_WIN
QString RuleLine(const QString &vid, const QString &pid)
{
    return QStringLiteral("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                          "MODE=\"0660\", GROUP=\"dialout\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"")
        .arg(vid, pid);
}

// A rule that is not a comment and matches the model's IDs.
bool RulesHold(const QStringList &lines, const QString &vid, const QString &pid)
{
    const QString vendor = QStringLiteral("ATTRS{idVendor}==\"%1\"").arg(vid);
    const QString product = QStringLiteral("ATTRS{idProduct}==\"%1\"").arg(pid);
    for (const QString &line : lines) {
        if (!line.trimmed().startsWith(QLatin1Char('#')) && line.contains(vendor, Qt::CaseInsensitive)
            && line.contains(product, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
#endif

// The file's lines with one more at the end, written as a whole (never half
// a file), readable by every user: the bridge reads the allow-list in the
// user's programs.
void WriteWithLine(const QString &path, QStringList lines, const QString &header, const QString &line)
{
    const bool existed = !lines.isEmpty();
    if (!existed)
        lines << header;
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines << line << QString();
#ifdef Q_OS_WIN
    if (existed && !MayChange(path))
        throw CliFailure{ExitUsage, ReaderCli::tr("the allow-list %1 may be changed only by an administrator: %2")
                                        .arg(ShownPath(path), AsAdministratorText(line))};
    const QString folder = QFileInfo(path).path();
    const bool newFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot make the folder %1").arg(ShownPath(folder))};
    if (newFolder && !ProtectFolder(folder))
        console::Err(ReaderCli::tr("reader-cli: the rights of the folder %1 were not set: every user may add files "
                                   "to it; give only administrators the right to change it (its Properties, "
                                   "Security)")
                         .arg(ShownPath(folder)));
    if (const auto problem = cards::WriteWholeFile(path, lines.join(QStringLiteral("\r\n")).toUtf8()))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot write %1: %2").arg(ShownPath(path), *problem)};
    return;
#else
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot make the folder %1").arg(QFileInfo(path).path())};
    if (const auto problem = cards::WriteWholeFile(path, lines.join(QLatin1Char('\n')).toUtf8()))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot write %1: %2").arg(path, *problem)};
    if (!existed)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
#endif
}

#ifndef Q_OS_WIN
// Asks udev to read its rules again; what to tell the user when it cannot.
void ReloadUdev()
{
    console::OutFlushed(); // what was done stands before what udev did not
    QProcess udevadm;
    udevadm.setProcessChannelMode(QProcess::SeparateChannels);
    udevadm.start(QStringLiteral("udevadm"), {QStringLiteral("control"), QStringLiteral("--reload")});
    if (!udevadm.waitForStarted()) {
        console::Err(ReaderCli::tr("reader-cli: udevadm is not found: udev is not installed or not running here. The rule "
                        "takes effect when udev runs; then unplug the reader and plug it in again."));
        return;
    }
    udevadm.closeWriteChannel();
    constexpr int UdevadmTimeoutMs = 30000;
    const bool finished = udevadm.waitForFinished(UdevadmTimeoutMs);
    if (!finished || udevadm.exitStatus() != QProcess::NormalExit || udevadm.exitCode() != 0) {
        if (!finished)
            udevadm.kill();
        const QString said = QString::fromLocal8Bit(udevadm.readAllStandardError()).trimmed();
        console::Err(ReaderCli::tr("reader-cli: udev did not reload its rules (udevadm control --reload: %1). The rule takes "
                        "effect when udev runs again (sudo udevadm control --reload, or a restart); then unplug "
                        "the reader and plug it in again.")
                         .arg(said.isEmpty() ? ReaderCli::tr("no reason given") : said.left(300)));
        return;
    }
    console::Out(ReaderCli::tr("udev has read its rules again. Unplug the reader and plug it in again; reader-cli list "
                    "shows it."));
}
#endif

// The allow-list's line for the ID, unless it stands there already.
void AllowInList(const QString &id)
{
    const QString allowPath = SystemPath(AllowListPath());
    const QStringList allowLines = ReadLines(allowPath);
    if (AllowListHolds(allowLines, id)) {
        console::Out(ReaderCli::tr("%1 stands in the allow-list %2 already").arg(id, ShownPath(allowPath)));
    } else {
        WriteWithLine(allowPath, allowLines,
                      QStringLiteral("# USB vendor:product IDs (hexadecimal) of the card readers the bridge may "
                                     "open, one a line."),
                      id);
        console::Out(ReaderCli::tr("%1 added to the allow-list %2").arg(id, ShownPath(allowPath)));
    }
}

} // namespace

QString ParseUsbId(const QString &text)
{
    if (!UsbIdPattern.match(text).hasMatch())
        return QString();
    return text.toLower();
}

int RunAllow(const CliRequest &request)
{
    const QString id = request.usbId;
#ifdef Q_OS_WIN
    if (AllowListPath().isEmpty())
        throw CliFailure{ExitUsage, ReaderCli::tr("the system does not say where its ProgramData folder is: the "
                                                  "allow-list has no place")};
    if (!MayWriteSystemFiles())
        throw CliFailure{ExitUsage, ReaderCli::tr("allow writes the system's allow-list (%1), which only an "
                                                  "administrator may change: %2")
                                        .arg(ShownPath(AllowListPath()), AsAdministratorText(id))};
    AllowInList(id);
    console::Out(ReaderCli::tr("Unplug the reader and plug it in again; reader-cli list shows it."));
    return ExitDone;
#else
    if (!MayWriteSystemFiles())
        throw CliFailure{ExitUsage, ReaderCli::tr("allow writes the system's allow-list (%1) and a udev rule (%2): run it "
                                       "as root, for instance: sudo reader-cli allow %3")
                                        .arg(QStringLiteral(READER_ALLOWLIST_PATH), LocalRulesPath, id)};
    const QString vid = id.section(QLatin1Char(':'), 0, 0);
    const QString pid = id.section(QLatin1Char(':'), 1, 1);

    AllowInList(id);

    const QString rulesPath = SystemPath(LocalRulesPath);
    const QStringList ruleLines = ReadLines(rulesPath);
    QString ruleHolder;
    const QStringList rulesPaths = QStringList(PackageRulesPaths) << LocalRulesPath;
    for (const QString &path : rulesPaths) {
        if (RulesHold(path == LocalRulesPath ? ruleLines : ReadLines(SystemPath(path)), vid, pid)) {
            ruleHolder = SystemPath(path);
            break;
        }
    }
    if (!ruleHolder.isEmpty()) {
        console::Out(ReaderCli::tr("the udev rule %1 names %2 already").arg(ruleHolder, id));
    } else {
        WriteWithLine(rulesPath, ruleLines,
                      QStringLiteral("# Card reader models added by \"reader-cli allow\": access for the "
                                     "logged-in user, and no probing by ModemManager."),
                      RuleLine(vid, pid));
        console::Out(ReaderCli::tr("udev rule for %1 added to %2").arg(id, rulesPath));
    }
    ReloadUdev();
    return ExitDone;
#endif
}

} // namespace cli
