#include "fakeporttree.h"
#include "logcolours.h"
#include "mainwindow.h"
#include "readerbridge.h"
#include "recordingprompts.h"
#include "testdatafolder.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

// The tool as the user runs it, with a copy of the bridge library that looks
// at a fake tree: a reader's port that another program holds locked, and an
// adapter that is not in the allow-list. The event log says why no reader
// opened, in red, naming the program that holds the port.
namespace {

constexpr FakePort kAdapter = {"ttyUSB0", "1-1", "1a86", "7523", nullptr, "USB Serial"};
constexpr FakePort kReader = {"ttyACM0", "1-2", "1209", "0001", "FAKEACM1", "Reader"};
// Long enough for a helper process to start and take its lock, and for the
// tool's first link check to run.
constexpr int kStartMs = 5000;

} // namespace

class tst_E2eDiagnosis : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void busyPortShowsItsHolderInRed();

private:
    QStringList redLines() const;

    QTemporaryDir m_runtime;
    FakePortTree m_tree{QStringLiteral(TESTROOTS_DIR)};
    QProcess m_holder;
    RecordingPrompts m_prompts;
    MainWindow *m_window = nullptr;
};

void tst_E2eDiagnosis::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(m_tree.create());
    QVERIFY(m_tree.addPort(kAdapter));
    QVERIFY(m_tree.addPort(kReader));
    QVERIFY(m_tree.setAllowList("1209:0001\n"));
    m_holder.start(QStringLiteral(PORTHOLDER_PATH), {m_tree.devicePath(kReader.tty)});
    QVERIFY(m_holder.waitForReadyRead(kStartMs));

    // Loaded by file name from its folder, as the tool loads the bridge
    // beside its executable.
    m_window = new MainWindow([] { return LoadReaderBridge(QStringLiteral(TEST_BRIDGE_DIR)); }, TestDataFolder());
    m_window->show();
}

void tst_E2eDiagnosis::cleanupTestCase()
{
    delete m_window;
    m_holder.closeWriteChannel();
    m_holder.waitForFinished(kStartMs);
}

QStringList tst_E2eDiagnosis::redLines() const
{
    return RedLogLines(*m_window->findChild<QTextEdit *>("mLog"));
}

void tst_E2eDiagnosis::busyPortShowsItsHolderInRed()
{
    QTextEdit *log = m_window->findChild<QTextEdit *>("mLog");
    QTRY_VERIFY_WITH_TIMEOUT(!redLines().isEmpty(), kStartMs);
    qInfo().noquote() << "The event log:\n" + log->toPlainText();

    const QString busy = QStringLiteral("Порт %1 (считыватель 1209:0001) занят программой portholder (pid %2): "
                                        "закройте её и переподключите считыватель")
                             .arg(m_tree.devicePath(kReader.tty))
                             .arg(m_holder.processId());
    const QString notAllowed =
        QStringLiteral("Порт %1 (устройство 1a86:7523 «USB Serial») не открыт: его нет в списке разрешённых "
                       "устройств %2; если это считыватель, добавьте в %2 строку «1a86:7523» и переподключите его")
            .arg(m_tree.devicePath(kAdapter.tty), m_tree.allowListPath());
    QCOMPARE(log->toPlainText(),
             "VID = 1209, PID = 0001, Serial Number = FAKEACM1\nСчитыватель не подключён\n" + busy + '\n' + notAllowed
                 + '\n');
    QCOMPARE(redLines(), (QStringList{busy, notAllowed}));
    QCOMPARE(m_window->findChild<QLabel *>("Panel1")->text(), QStringLiteral("Serial"));
    QVERIFY(m_prompts.boxes.isEmpty());
}

QTEST_MAIN(tst_E2eDiagnosis)
#include "tst_e2e_diagnosis.moc"
