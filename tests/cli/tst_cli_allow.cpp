// reader-cli allow VVVV:PPPP, run on a folder that stands for the system's
// root (READER_CLI_TEST_ROOT), with a udevadm of the test's own on PATH.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// These paths have no leading slash because InRoot() joins them to the temporary root, and
// QTemporaryDir::filePath() does not accept absolute paths.
const QString AllowList = QStringLiteral("etc/ovusb/devices");
const QString LocalRules = QStringLiteral("etc/udev/rules.d/61-ovusb-reader-local.rules");
const QString PackageRules = QStringLiteral("usr/lib/udev/rules.d/60-ovusb-reader.rules");
// The exact bytes of one rule line, with the IDs in lower case and the line end included. The
// tests use it both as the expected result and as the content of a rules file that is already
// there.
const QByteArray Rule1a86 = "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", MODE=\"0660\", "
                            "GROUP=\"dialout\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n";

// An exit code of -1 with empty texts means that the run gave no result: the script could not be
// written, or the program did not start, crashed or ran out of time. The tests expect 0 or 2, so
// such a run fails their first check.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// udevadm as the test wants it: "ok" records its arguments and succeeds,
// "fails" says why it fails as udevadm does where udev does not run, "none"
// is no udevadm at all.
enum class Udev { Ok, Fails, None };

} // namespace

// A test puts the files it needs below m_root, has RunAllow() start the real program there, then
// compares the exit code, the texts, the files and what the fake udevadm recorded. Only m_bin
// lives on from one row to the next, and RunAllow() clears its two files itself.
class tst_CliAllow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void refusesBadIds_data();
    void refusesBadIds();
    void addsLineAndRule();
    void addsNothingTwice_data();
    void addsNothingTwice();
    void udevMissingOrDown_data();
    void udevMissingOrDown();
    void refusesWhenNotRoot();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QTemporaryDir m_bin;

    QString InRoot(const QString &path) const { return m_root->filePath(path); }
    // A file that is missing or cannot be read gives "(none)", so a comparison that fails tells it
    // apart from an empty file.
    QByteArray Bytes(const QString &path) const
    {
        QFile file(InRoot(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // Makes the parent folders first, since the root starts empty, and replaces a file that is
    // there. A short write counts as a failure.
    bool Write(const QString &path, const QByteArray &bytes) const
    {
        if (!QDir().mkpath(QFileInfo(InRoot(path)).path()))
            return false;
        QFile file(InRoot(path));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // With testRoot false the program works on the real system's files, so only the test that
    // expects a refusal passes it.
    Run RunAllow(const QStringList &arguments, Udev udev = Udev::Ok, bool testRoot = true);
};

// Qt Test calls this before each test function and again for each data row, so a row never sees
// files left by another. Assigning the new folder deletes the previous one with its content.
void tst_CliAllow::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
}

Run tst_CliAllow::RunAllow(const QStringList &arguments, Udev udev, bool testRoot)
{
    const QString udevadm = m_bin.filePath(QStringLiteral("udevadm"));
    // m_bin outlives a single run. A script left behind would be found by a Udev::None run, and an
    // old record would grow, because the script appends to it.
    QFile::remove(udevadm);
    QFile::remove(m_bin.filePath(QStringLiteral("udevadm.args")));
    if (udev != Udev::None) {
        QFile script(udevadm);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        // PATH holds this folder alone: the script uses shell built-ins only.
        script.write(udev == Udev::Ok
                         ? "#!/bin/sh\necho \"$@\" >> '" + m_bin.filePath(QStringLiteral("udevadm.args")).toUtf8() + "'\n"
                         : QByteArray("#!/bin/sh\necho 'Failed to send reload request: No such file or directory' >&2\n"
                                      "exit 1\n"));
        // Closing writes the buffered text out, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces PATH rather than extending it, so that a real udevadm on the machine can neither be
    // found nor reload the machine's rules.
    environment.insert(QStringLiteral("PATH"), m_bin.path());
    if (testRoot)
        environment.insert(QStringLiteral("READER_CLI_TEST_ROOT"), m_root->path());
    else
        environment.remove(QStringLiteral("READER_CLI_TEST_ROOT"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // A root shell's careful umask: what reader-cli writes must still be
    // readable by every user's programs and by udev.
    process.setChildProcessModifier([] { umask(077); });
    process.start(QStringLiteral(READER_CLI_PATH), QStringList{QStringLiteral("allow")} + arguments);
    Run run;
    // waitForFinished() also returns false when the program could not be started. A run that takes
    // longer than 20 seconds is killed when process goes out of scope.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void tst_CliAllow::refusesBadIds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("vendor only") << QStringList{"1a86"};
    QTest::newRow("three digits") << QStringList{"1a86:752"};
    QTest::newRow("five digits") << QStringList{"1a86:75233"};
    QTest::newRow("not hexadecimal") << QStringList{"1g86:7523"};
    QTest::newRow("dash") << QStringList{"1a86-7523"};
    QTest::newRow("blank before") << QStringList{" 1a86:7523"};
    // In many regular expressions "$" also matches just before a final line feed, so a check
    // anchored that way would let this one through.
    QTest::newRow("line break after") << QStringList{"1a86:7523\n"};
    // The quote would close the ATTRS value in the rule, and the rest would become a key of its
    // own that runs a command.
    QTest::newRow("a rule smuggled in") << QStringList{"1a86:7523\", RUN+=\"/bin/sh"};
    // Each ID is well formed by itself; it is the number of arguments that is refused.
    QTest::newRow("two IDs") << QStringList{"1a86:7523", "1209:0001"};
}

void tst_CliAllow::refusesBadIds()
{
    QFETCH(QStringList, arguments);
    const Run run = RunAllow(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("reader-cli --help")), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY2(QDir(m_root->path()).isEmpty(), "nothing is written");
    // The fake udevadm of this run would have succeeded and left a record, so no record means that
    // it was not called.
    QVERIFY(!QFile::exists(m_bin.filePath(QStringLiteral("udevadm.args"))));
}

void tst_CliAllow::addsLineAndRule()
{
    QVERIFY(Write(AllowList, "# readers\n1209:0001"));  // no line end after the last line
    // Sets mode 0644 whatever the umask of the test's own process, so that the check for ReadOther
    // below starts from a list that others can read.
    QVERIFY(QFile::setPermissions(InRoot(AllowList), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const Run run = RunAllow({"1A86:7523"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // The unfinished last line gets its line end before the ID is added; otherwise the two would
    // merge into "1209:00011a86:7523". The ID typed as 1A86 is stored as 1a86.
    QCOMPARE(Bytes(AllowList), QByteArray("# readers\n1209:0001\n1a86:7523\n"));
    const QByteArray rules = Bytes(LocalRules);
    QVERIFY2(rules.startsWith("# ") && rules.endsWith("\n" + Rule1a86), rules);
    // Two line ends are one comment line and one rule, so the new file holds nothing else.
    QCOMPARE(rules.count('\n'), 2);
    // Both are read by every user's programs and udev.
    for (const QString &path : {AllowList, LocalRules})
        QVERIFY(QFileInfo(InRoot(path)).permissions().testFlag(QFileDevice::ReadOther));
    QFile record(m_bin.filePath(QStringLiteral("udevadm.args")));
    QVERIFY(record.open(QIODevice::ReadOnly));
    // The script appends one line for each call, so this also proves that udevadm was called just
    // once.
    QCOMPARE(record.readAll(), QByteArray("control --reload\n"));
    QVERIFY2(run.out.contains(QStringLiteral("Unplug the reader and plug it in again")), qPrintable(run.out));
}

void tst_CliAllow::addsNothingTwice_data()
{
    QTest::addColumn<QByteArray>("allowList");
    QTest::addColumn<QString>("rulesPath");
    QTest::addColumn<QByteArray>("rules");
    QTest::newRow("both there from an earlier run") << QByteArray("1a86:7523\n") << LocalRules << Rule1a86;
    QTest::newRow("upper case, comment, byte-order mark") << QByteArray("\xEF\xBB\xBF 1A86:7523  # the reader\n")
                                                          << LocalRules << Rule1a86;
    // Here the rule stands only in the package's file, and the test also checks that no local
    // rules file appears beside it.
    QTest::newRow("the package's rule names it") << QByteArray("1a86:7523\n") << PackageRules << Rule1a86;
}

void tst_CliAllow::addsNothingTwice()
{
    QFETCH(QByteArray, allowList);
    QFETCH(QString, rulesPath);
    QFETCH(QByteArray, rules);
    QVERIFY(Write(AllowList, allowList));
    QVERIFY(Write(rulesPath, rules));
    // The second round runs on what the first one left, so a change that shows only on a repeated
    // call is caught too.
    for (int round = 0; round < 2; ++round) {
        const Run run = RunAllow({"1a86:7523"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(Bytes(AllowList), allowList);
        QCOMPARE(Bytes(rulesPath), rules);
        if (rulesPath != LocalRules)
            QVERIFY(!QFileInfo::exists(InRoot(LocalRules)));
        QVERIFY2(run.out.contains(QStringLiteral("already")), qPrintable(run.out));
    }
}

void tst_CliAllow::udevMissingOrDown_data()
{
    QTest::addColumn<int>("udev");
    QTest::addColumn<QString>("said");
    QTest::newRow("no udevadm") << int(Udev::None) << QStringLiteral("udevadm is not found");
    // The text in brackets is what the fake script writes to standard error, without its line end:
    // the closing bracket follows directly.
    QTest::newRow("udev not running")
        << int(Udev::Fails)
        << QStringLiteral("udev did not reload its rules (udevadm control --reload: Failed to send reload request: "
                          "No such file or directory)");
}

void tst_CliAllow::udevMissingOrDown()
{
    QFETCH(int, udev);
    QFETCH(QString, said);
    const Run run = RunAllow({"1a86:7523"}, Udev(udev));
    // The files are in place and stay: the rule works once udev runs.
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("unplug the reader and plug it in again")), qPrintable(run.err));
    // The ID and its line end are 10 bytes. Only the end is compared, so whatever stands above it
    // in a new list is left open.
    QCOMPARE(Bytes(AllowList).right(10), QByteArray("1a86:7523\n"));
    QVERIFY(Bytes(LocalRules).endsWith(Rule1a86));
}

void tst_CliAllow::refusesWhenNotRoot()
{
    // Without the test root, a run as root would change the allow-list and the rules of the
    // machine itself.
    if (geteuid() == 0)
        QSKIP("runs as a normal user only: root may write the system's files");
    const Run run = RunAllow({"1a86:7523"}, Udev::Ok, false);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("run it as root, for instance: sudo reader-cli allow 1a86:7523")),
             qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(m_bin.filePath(QStringLiteral("udevadm.args"))));
}

QTEST_GUILESS_MAIN(tst_CliAllow)
#include "tst_cli_allow.moc"
