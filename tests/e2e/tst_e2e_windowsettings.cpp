// The Settings tab against reader-emulator, driven as a person does: the
// reader's own values are shown and kept, and an address that is no
// station's is asked about before anything goes out. Also the window's card
// poll, for a reply that names no card.
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "testdatafolder.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

constexpr int ConnectMs = 15000;
const QString UnusualSpeedLine =
    QStringLiteral("ModBusSpeed: скорость 38400 не из обычных пунктов списка; она показана, пока подключён этот считыватель");

} // namespace

class tst_E2eWindowSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readerSpeedOfNoItemIsShownAndKept();
    void readerModeOfNoItemIsShownAndKept();
    void reportedItemGoesWhenTheReaderGoes();
    void addressOfNoStationIsAskedFirst_data();
    void addressOfNoStationIsAskedFirst();
    void cardReplyThatIsNoCardIsNamedOnce_data();
    void cardReplyThatIsNoCardIsNamedOnce();

private:
    // Starts the emulator on a state file with these settings and the window,
    // and waits until the window has read them.
    void startWindow(const QByteArray &state, const QStringList &arguments = {});
    // Types the address into its box, as a person does, and clicks the save.
    void typeAddressAndSave(const QString &address);
    QString log() const { return m_window->findChild<QTextEdit *>("mLog")->toPlainText(); }
    QComboBox *box(const char *name) const { return m_window->findChild<QComboBox *>(name); }
    QString stateFile() const { return m_runtime->filePath(QStringLiteral("state.txt")); }
    QByteArray state() const;

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EmulatorProcess> m_emulator;
    std::unique_ptr<RecordingPrompts> m_prompts;
    MainWindow *m_window = nullptr;
};

void tst_E2eWindowSettings::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_prompts = std::make_unique<RecordingPrompts>();
    m_emulator = std::make_unique<EmulatorProcess>();
}

void tst_E2eWindowSettings::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_emulator.reset();
    m_prompts.reset();
    m_runtime.reset();
}

void tst_E2eWindowSettings::startWindow(const QByteArray &state, const QStringList &arguments)
{
    QFile file(stateFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(state);
    file.close();
    QVERIFY2(m_emulator->start(QStringList{"--state", stateFile()} + arguments), m_emulator->errorOutput());
    m_window = new MainWindow({}, TestDataFolder());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("ModBusSpeed Ok")), ConnectMs);
    QVERIFY(ReaderSettled(*m_window));
}

void tst_E2eWindowSettings::typeAddressAndSave(const QString &address)
{
    auto *edit = m_window->findChild<QLineEdit *>("edModBusAddr");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, address);
    QCOMPARE(edit->text(), address);
    QTest::mouseClick(m_window->findChild<QPushButton *>("btSaveConfig"), Qt::LeftButton);
}

QByteArray tst_E2eWindowSettings::state() const
{
    QFile file(stateFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A reader at 38400 bit/s, which none of the speed box's items is: the box
// shows 38400, a black line says why, and a save that changed only the
// address sends the reader its own speed back.
void tst_E2eWindowSettings::readerSpeedOfNoItemIsShownAndKept()
{
    startWindow("mode=1\naddress=0A\nspeed=38400\n");
    QCOMPARE(box("cbModBusSpeed")->currentText(), QStringLiteral("38400"));
    QVERIFY2(log().contains(UnusualSpeedLine), qPrintable(log()));

    typeAddressAndSave(QStringLiteral("1B"));
    QVERIFY(!m_emulator->waitForLine("MODBUS_ADDR=1B;").isNull());
    const QByteArray speed = m_emulator->waitForLine("MODBUS_SPEED=");
    QVERIFY2(speed.startsWith("MODBUS_SPEED=38400;"), speed.constData());
    QVERIFY(!m_emulator->waitForLine("SAVECONFIG=1;").isNull());
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("SaveConfig Ok")), ConnectMs);
    QVERIFY2(state().contains("speed=38400\n") && state().contains("address=1B\n"), state().constData());
    QVERIFY(m_prompts->boxes.isEmpty());
}

// A reader whose mode is none of the mode box's items: shown as it is, said
// in red, and sent back as it is by a save.
void tst_E2eWindowSettings::readerModeOfNoItemIsShownAndKept()
{
    startWindow("mode=1\naddress=0A\nspeed=19200\n", {"--answer", "DEVICE_MODE=2"});
    QCOMPARE(box("cbDevMode")->currentText(), QStringLiteral("Режим 2"));
    QVERIFY2(log().contains(QStringLiteral("DevMode: считыватель сообщил режим 2, а режимы считывателя — 0 и 1")),
             qPrintable(log()));

    typeAddressAndSave(QStringLiteral("1C"));
    QVERIFY(!m_emulator->waitForLine("DEVICE_MODE=2;").isNull());
    QVERIFY(!m_emulator->waitForLine("MODBUS_SPEED=19200;").isNull());

    // Once the user picks a mode of the box's own, that one goes.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("SaveConfig Ok")), ConnectMs);
    QVERIFY(ReaderSettled(*m_window));
    QComboBox *modeBox = box("cbDevMode");
    modeBox->setFocus();
    QTest::keyClick(modeBox, Qt::Key_Up);
    QCOMPARE(modeBox->currentIndex(), 1);
    QTest::mouseClick(m_window->findChild<QPushButton *>("btSaveConfig"), Qt::LeftButton);
    QVERIFY(!m_emulator->waitForLine("DEVICE_MODE=1;").isNull());
}

void tst_E2eWindowSettings::reportedItemGoesWhenTheReaderGoes()
{
    startWindow("mode=0\naddress=0A\nspeed=38400\n");
    QCOMPARE(box("cbModBusSpeed")->count(), 5);
    m_emulator->send("unplug");
    QTRY_COMPARE_WITH_TIMEOUT(box("cbModBusSpeed")->currentText(), QStringLiteral("-----"), ConnectMs);
    QCOMPARE(box("cbModBusSpeed")->count(), 4);
    // The layout's selection, from before the reader came.
    QCOMPARE(box("cbModBusSpeed")->currentIndex(), 1);
}

void tst_E2eWindowSettings::addressOfNoStationIsAskedFirst_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QByteArray>("sent"); // the address command, empty: nothing sent

    QTest::newRow("station, no question") << "2A" << false << false << QByteArray("MODBUS_ADDR=2A;");
    QTest::newRow("cut to a station") << "1A3" << false << false << QByteArray("MODBUS_ADDR=1A;");
    QTest::newRow("broadcast, no") << "00" << true << false << QByteArray();
    QTest::newRow("broadcast, yes") << "00" << true << true << QByteArray("MODBUS_ADDR=00;");
    QTest::newRow("reserved, no") << "F9" << true << false << QByteArray();
    QTest::newRow("not hexadecimal, no") << "ZZ" << true << false << QByteArray();
    QTest::newRow("cut to broadcast, yes") << "001" << true << true << QByteArray("MODBUS_ADDR=00;");
}

void tst_E2eWindowSettings::addressOfNoStationIsAskedFirst()
{
    QFETCH(QString, typed);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(QByteArray, sent);

    startWindow("mode=0\naddress=0A\nspeed=19200\n");
    m_prompts->questionAnswer = answer;
    typeAddressAndSave(typed);

    QCOMPARE(m_prompts->boxes.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_prompts->boxes.first().kind, QStringLiteral("question"));
        QVERIFY2(m_prompts->boxes.first().text.contains(QStringLiteral("Адрес станции Modbus — от 01 до F7")),
                 qPrintable(m_prompts->boxes.first().text));
    }
    if (sent.isEmpty()) {
        // "Нет" sends nothing of the save, not even the mode before the address.
        QVERIFY(log().contains(QStringLiteral("Настройки не отправлены: адрес оставлен для исправления")));
        QVERIFY(ReaderSettled(*m_window));
        QVERIFY(m_emulator->waitForLine("DEVICE_MODE=0;", 1000).isNull());
        QVERIFY(!log().contains(QStringLiteral("Запись DevMode")));
    } else {
        QVERIFY(!m_emulator->waitForLine(sent).isNull());
        QVERIFY(!m_emulator->waitForLine("SAVECONFIG=1;").isNull());
    }
}

void tst_E2eWindowSettings::cardReplyThatIsNoCardIsNamedOnce_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("negative") << "-5";
    QTest::newRow("23 digits") << "12345678901234567890123";
}

void tst_E2eWindowSettings::cardReplyThatIsNoCardIsNamedOnce()
{
    QFETCH(QString, reply);

    startWindow("mode=0\naddress=0A\nspeed=19200\n", {"--answer", "CARDNUMBER=" + reply});
    // Several polls, each answered so.
    for (int i = 0; i < 3; ++i)
        QVERIFY(QTest::qWaitFor([&] { return !m_emulator->waitForLine("CARDNUMBER=?;", 10).isNull(); }, ConnectMs));
    const QString line = QStringLiteral("Считыватель сообщил номер карты «%1»: это не номер карты (целое от 0 до "
                                        "18446744073709551615); карта не взята")
                             .arg(reply);
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(line), ConnectMs);
    QCOMPARE(log().count(line), 1);
    QCOMPARE(m_window->findChild<QListWidget *>("lbReadingCard")->count(), 0);
}

QTEST_MAIN(tst_E2eWindowSettings)
#include "tst_e2e_windowsettings.moc"
