// Two readers on one PC: the tool stays on the reader it opened, moves to
// another only through a full disconnect and connect, and lets the user
// choose through "Сервис > Считыватель".
#include "cards/cardtablemodel.h"
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "recordingprompts.h"
#include "testdatafolder.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

// The reader that is plugged in first, and one whose name sorts before it.
constexpr char FirstSerial[] = "OV000123";
constexpr char SecondSerial[] = "AA0001";
// Long enough for a link check (500 ms after the last device notice) and a
// connect sequence on a loaded machine.
constexpr int ConnectMs = 6000;
// A stretch of several polls (one every 500 ms).
constexpr int SeveralPollsMs = 2000;

} // namespace

class tst_E2eReaderChoice : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondReaderPluggedInGetsNothing();
    void firstUnpluggedSecondIsConnected();
    void swapWithinTheSettleTime();
    void switchingThroughTheServiceMenu();

private:
    QString text(const char *label) const { return m_window->findChild<QLabel *>(label)->text(); }
    QString log() const { return m_window->findChild<QTextEdit *>("mLog")->toPlainText(); }
    QMenu *readerMenu() const;
    // The first reader plugged in and connected, one card typed into the grid.
    void connectFirst();
    bool startSecond();

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EmulatorProcess> m_first;
    std::unique_ptr<EmulatorProcess> m_second;
    std::unique_ptr<RecordingPrompts> m_prompts;
    MainWindow *m_window = nullptr;
};

void tst_E2eReaderChoice::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_prompts = std::make_unique<RecordingPrompts>();
    m_first = std::make_unique<EmulatorProcess>();
    m_second = std::make_unique<EmulatorProcess>();
    connectFirst();
}

void tst_E2eReaderChoice::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_first.reset();
    m_second.reset();
    m_prompts.reset();
    m_runtime.reset();
}

void tst_E2eReaderChoice::connectFirst()
{
    QVERIFY2(m_first->start({"--serial", FirstSerial, "--version", "1.14"}), m_first->errorOutput());
    m_window = new MainWindow({}, TestDataFolder());
    m_window->show();
    QTRY_COMPARE_WITH_TIMEOUT(text("Panel1"), QString::fromLatin1(FirstSerial), ConnectMs);
    bool polled = false;
    QTRY_VERIFY_WITH_TIMEOUT(polled = polled || !m_first->waitForLine("CARDNUMBER=?;", 100).isNull(), ConnectMs);
    m_window->cardTable().LoadRows({{"  1", "Иванов", "0000", "4242"}});
    QVERIFY(m_window->cardTable().isModified()); // in no file, not in the reader
}

bool tst_E2eReaderChoice::startSecond()
{
    return m_second->start({"--serial", SecondSerial, "--version", "2.07"});
}

QMenu *tst_E2eReaderChoice::readerMenu() const
{
    auto *service = m_window->findChild<QMenu *>("N6");
    for (QAction *action : service->actions()) {
        if (action->menu() && action->text() == QStringLiteral("С&читыватель"))
            return action->menu();
    }
    return nullptr;
}

void tst_E2eReaderChoice::secondReaderPluggedInGetsNothing()
{
    QVERIFY2(startSecond(), m_second->errorOutput());
    // The second is seen (its line in the log) and left alone.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Serial Number = AA0001")), ConnectMs);
    QTest::qWait(SeveralPollsMs);
    QVERIFY(m_second->waitForLine("", 100).isNull());
    QCOMPARE(text("Panel1"), QString::fromLatin1(FirstSerial));
    QCOMPARE(m_window->cardTable().entryCount(), 1);

    // The first keeps its polls: a card held to it is captured, one held to
    // the second is not.
    auto *newCards = m_window->findChild<QListWidget *>("lbReadingCard");
    m_second->send("present 555");
    m_first->send("present 777");
    QTRY_COMPARE_WITH_TIMEOUT(newCards->count(), 1, ConnectMs);
    QCOMPARE(newCards->item(0)->text(), QStringLiteral("777"));
    QTest::qWait(SeveralPollsMs);
    QCOMPARE(newCards->count(), 1);
    QVERIFY(m_second->waitForLine("CARDNUMBER", 100).isNull());
}

void tst_E2eReaderChoice::firstUnpluggedSecondIsConnected()
{
    QVERIFY2(startSecond(), m_second->errorOutput());
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Serial Number = AA0001")), ConnectMs);
    m_window->findChild<QListWidget *>("lbReadingCard")->addItem("999");

    m_first->send("unplug");
    QTRY_COMPARE_WITH_TIMEOUT(text("Panel1"), QString::fromLatin1(SecondSerial), ConnectMs);
    QCOMPARE(text("Panel2"), QStringLiteral("2.07"));
    // The full disconnect went first: the grid and the new-card list emptied,
    // the typed table kept in a file.
    QCOMPARE(m_window->cardTable().entryCount(), 0);
    QCOMPARE(m_window->findChild<QListWidget *>("lbReadingCard")->count(), 0);
    QVERIFY2(log().contains(QStringLiteral("Считыватель отключён: несохранённый список карт (1 ")), qPrintable(log()));
    // Then the connect sequence of the second, to the end of its settings read.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("ModBusSpeed Ok")), ConnectMs);
    QVERIFY(!m_second->waitForLine("NUMBER=?;").isNull());
    QVERIFY(!m_second->waitForLine("VERSION=?;").isNull());
    QVERIFY(!m_second->waitForLine("MODBUS_SPEED=?;").isNull());
}

void tst_E2eReaderChoice::swapWithinTheSettleTime()
{
    m_first->send("unplug");
    QTest::qWait(100);
    QVERIFY2(startSecond(), m_second->errorOutput());
    QTRY_COMPARE_WITH_TIMEOUT(text("Panel1"), QString::fromLatin1(SecondSerial), ConnectMs);
    QCOMPARE(text("Panel2"), QStringLiteral("2.07"));
    QCOMPARE(m_window->cardTable().entryCount(), 0);
    QVERIFY(log().contains(QStringLiteral("Считыватель отключён")));
}

void tst_E2eReaderChoice::switchingThroughTheServiceMenu()
{
    QVERIFY2(startSecond(), m_second->errorOutput());
    // The two readers, then a separator and the names of the one in use.
    QTRY_VERIFY_WITH_TIMEOUT(readerMenu() && readerMenu()->actions().size() == 4, ConnectMs);
    QMenu *menu = readerMenu();
    QStringList listed;
    QStringList ticked;
    for (QAction *action : menu->actions()) {
        listed << action->text();
        if (action->isChecked())
            ticked << action->text();
    }
    QCOMPARE(listed, QStringList({SecondSerial, FirstSerial, QString(), QStringLiteral("Имя…")}));
    QCOMPARE(ticked, QStringList{FirstSerial});

    // As a person does it: "Сервис", then "Считыватель", then the other reader.
    auto *service = m_window->findChild<QMenu *>("N6");
    QMenuBar *bar = m_window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(service->menuAction()).center());
    QTRY_VERIFY(service->isVisible());
    QTest::mouseClick(service, Qt::LeftButton, {}, service->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(0)).center());

    QTRY_COMPARE_WITH_TIMEOUT(text("Panel1"), QString::fromLatin1(SecondSerial), ConnectMs);
    QCOMPARE(m_window->cardTable().entryCount(), 0);
    QVERIFY(log().contains(QStringLiteral("Считыватель отключён")));
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("ModBusSpeed Ok")), ConnectMs);
    QTRY_VERIFY_WITH_TIMEOUT(readerMenu()->actions().size() == 4 && readerMenu()->actions().at(0)->isChecked(),
                             ConnectMs);
    QVERIFY(!readerMenu()->actions().at(1)->isChecked());

    // The first, still attached, is left alone from now on.
    m_first->waitForLine("\x01", 100); // drains what it printed up to the switch
    QTest::qWait(SeveralPollsMs);
    QVERIFY(m_first->waitForLine("", 100).isNull());
    QVERIFY(!m_second->waitForLine("CARDNUMBER", 100).isNull());
}

QTEST_MAIN(tst_E2eReaderChoice)
#include "tst_e2e_readerchoice.moc"
