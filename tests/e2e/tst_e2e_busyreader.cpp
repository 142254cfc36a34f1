// A window started while reader-cli holds the reader connects once reader-cli
// lets go, with no unplug and no device notice in between.
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "recordingprompts.h"
#include "testdatafolder.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

constexpr char Serial[] = "OV000123";
// Generous bounds for a loaded machine: the first check comes 500 ms after
// start, a busy reader is tried again every 2 s.
constexpr int CheckMs = 10000;

} // namespace

class tst_E2eBusyReader : public QObject
{
    Q_OBJECT
private slots:
    void connectsOnceTheOtherProgramLetsGo();
};

void tst_E2eBusyReader::connectsOnceTheOtherProgramLetsGo()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EmulatorProcess emulator;
    QVERIFY2(emulator.start({"--serial", Serial}), emulator.errorOutput());
    QProcess holder;
    holder.start(QStringLiteral(READER_CLI_PATH), {"watch"});
    QVERIFY(holder.waitForStarted());
    // reader-cli has the reader open once it polls it.
    QVERIFY(!emulator.waitForLine("CARDNUMBER=?;", CheckMs).isNull());

    RecordingPrompts prompts;
    MainWindow window({}, TestDataFolder());
    window.show();
    auto *log = window.findChild<QTextEdit *>("mLog");
    QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(QStringLiteral("занят")), CheckMs);
    QCOMPARE(window.findChild<QLabel *>("Panel1")->text(), QStringLiteral("Serial"));

    holder.terminate();
    QVERIFY(holder.waitForFinished());
    QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>("Panel1")->text(), QString::fromLatin1(Serial), CheckMs);
    QVERIFY(!log->toPlainText().contains(QStringLiteral("занят")));
    QVERIFY(prompts.boxes.isEmpty());
}

QTEST_MAIN(tst_E2eBusyReader)
#include "tst_e2e_busyreader.moc"
