#include "fakeporttree.h"
#include "logcolours.h"
#include "window/mainwindow.h"
#include "reader/readerbridge.h"
#include "recordingprompts.h"
#include "platform/showntext.h"
#include "testdatafolder.h"

#include <QDir>
#include <QFile>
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
    void controlCharactersFromOutsideAreEscaped();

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
                       "устройств %2; если это считыватель, выполните «sudo reader-cli allow 1a86:7523» "
                       "(строка в %2 и правило udev) и переподключите его")
            .arg(m_tree.devicePath(kAdapter.tty), m_tree.allowListPath());
    QCOMPARE(log->toPlainText(),
             "VID = 1209, PID = 0001, Serial Number = FAKEACM1\nСчитыватель не подключён\n" + busy + '\n' + notAllowed
                 + '\n');
    QCOMPARE(redLines(), (QStringList{busy, notAllowed}));
    QCOMPARE(m_window->findChild<QLabel *>("Panel1")->text(), QStringLiteral("Serial"));
    QVERIFY(m_prompts.boxes.isEmpty());
}

// A reader whose USB serial number carries terminal commands, held by a
// program whose name carries a C1 control and a bidi override: the event log
// and events.log show every one of them escaped, none raw.
void tst_E2eDiagnosis::controlCharactersFromOutsideAreEscaped()
{
    delete m_window;
    m_window = nullptr;
    m_holder.closeWriteChannel();
    QVERIFY(m_holder.waitForFinished(kStartMs));

    constexpr FakePort oddReader = {"ttyACM0", "1-2", "1209", "0001", "\x1b]2;PWNED\x07\x1b[1;31mX", "Reader"};
    QVERIFY(m_tree.create());
    QVERIFY(m_tree.addPort(oddReader));
    QVERIFY(m_tree.setAllowList("1209:0001\n"));
    const QString oddName = QString::fromUtf8("hold\xe2\x80\xae\xc2\x85");
    const QString holderPath = m_runtime.filePath(oddName);
    QVERIFY(QFile::link(QStringLiteral(PORTHOLDER_PATH), holderPath));
    QProcess holder;
    holder.start(holderPath, {m_tree.devicePath(oddReader.tty)});
    QVERIFY(holder.waitForReadyRead(kStartMs));

    QTemporaryDir state;
    m_window = new MainWindow([] { return LoadReaderBridge(QStringLiteral(TEST_BRIDGE_DIR)); }, TestDataFolder(),
                              state.path());
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(!redLines().isEmpty(), kStartMs);
    const QString log = m_window->findChild<QTextEdit *>("mLog")->toPlainText();
    QFile file(QDir(state.path()).filePath(QStringLiteral("events.log")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());

    const QString serialLine = QStringLiteral("VID = 1209, PID = 0001, Serial Number = \\x1b]2;PWNED\\x07\\x1b[1;31mX");
    const QString holderText = QStringLiteral("занят программой hold\\u202e\\u0085 (pid %1)").arg(holder.processId());
    for (const QString &text : {log, saved}) {
        QVERIFY2(text.contains(serialLine), qPrintable(text));
        QVERIFY2(text.contains(holderText), qPrintable(text));
        for (const QChar c : text)
            QVERIFY2(c == QLatin1Char('\n') || !NeedsEscaping(QStringView(&c, 1)), qPrintable(ShownText(text)));
    }
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(kStartMs));
}

QTEST_MAIN(tst_E2eDiagnosis)
#include "tst_e2e_diagnosis.moc"
