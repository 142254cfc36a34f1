#include "cards/cardtablemodel.h"
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "reader/readerlink.h"
#include "recordingprompts.h"
#include "testdatafolder.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// The tool as the user runs it: the bridge library loaded from beside the
// executable, the reader found through the registry folder and the device
// watcher, the emulator as the reader.
class tst_E2eTool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectsUnplugsAndPlugs();
    void capturesPresentedCard();

private:
    QString text(const char *label) const { return m_window->findChild<QLabel *>(label)->text(); }
    QString log() const { return m_window->findChild<QTextEdit *>("mLog")->toPlainText(); }

    // Declared before the emulator and so destroyed after it: the folder outlasts the process that
    // uses it.
    QTemporaryDir m_runtime;
    EmulatorProcess m_emulator;
    RecordingPrompts m_prompts;
    MainWindow *m_window = nullptr;
};

void tst_E2eTool::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The emulator, the bridge and the window's device watcher all find the
    // registry folder through this variable.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY2(m_emulator.start({"--serial", "E2E00042", "--version", "2.07"}), m_emulator.errorOutput());
    m_window = new MainWindow({}, TestDataFolder());
    m_window->show();
}

void tst_E2eTool::cleanupTestCase()
{
    // Still null if initTestCase stopped before creating the window; deleting null does nothing.
    delete m_window;
    m_emulator.quit();
}

void tst_E2eTool::connectsUnplugsAndPlugs()
{
    QTRY_COMPARE_WITH_TIMEOUT(text("Panel1"), QStringLiteral("E2E00042"), 3000);
    QCOMPARE(text("Panel2"), QStringLiteral("2.07"));
    QVERIFY(log().contains("VID = 1209, PID = 0001, Serial Number = E2E00042"));
    QVERIFY(m_prompts.boxes.isEmpty());

    // Every text the log showed, also what a later check cleared away.
    auto *mLog = m_window->findChild<QTextEdit *>("mLog");
    QStringList shown;
    const QMetaObject::Connection watch =
        connect(mLog, &QTextEdit::textChanged, this, [&] { shown << mLog->toPlainText(); });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    for (int round = 0; round < 3; ++round) {
        shown.clear();
        m_emulator.send("unplug");
        QTRY_COMPARE_WITH_TIMEOUT(text("Panel1"), QStringLiteral("-----"), 1500);
        QCOMPARE(text("Panel2"), QStringLiteral("-----"));
        // An unplug reads as one: the reader is gone, not silent.
        QVERIFY(log().contains(QStringLiteral("Считыватель не подключён")));
        QVERIFY2(!shown.join('\n').contains(QStringLiteral("не отвечает")), qPrintable(shown.join("\n--\n")));

        QVERIFY(m_emulator.command("plug", "ready"));
        QTRY_COMPARE_WITH_TIMEOUT(text("Panel1"), QStringLiteral("E2E00042"), 1500);
        QCOMPARE(text("Panel2"), QStringLiteral("2.07"));
        // Long enough for polls to run on the reader again.
        QTest::qWait(700);
    }
}

void tst_E2eTool::capturesPresentedCard()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_window->session().link().hasFlag(LinkReady), 3000);
    auto *newCards = m_window->findChild<QListWidget *>("lbReadingCard");
    m_emulator.send("present 1234567890123");
    QTRY_COMPARE_WITH_TIMEOUT(newCards->count(), 1, 1500);
    QCOMPARE(newCards->item(0)->text(), QStringLiteral("1234567890123"));
    QVERIFY(newCards->item(0)->isSelected());

    m_window->findChild<QPushButton *>("Button1")->click();
    const cards::CardTableModel &table = m_window->cardTable();
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.row(0), (cards::CardRow{"  1", "", "0000", "1234567890123"}));

    m_emulator.send("remove");
    QTest::qWait(700);
    m_emulator.send("present 1234567890123");
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("Карта уже есть в списке новых карт"), 1500);
    QCOMPARE(newCards->count(), 1);
}

QTEST_MAIN(tst_E2eTool)
#include "tst_e2e_tool.moc"
