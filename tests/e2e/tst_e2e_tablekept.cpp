// What the window asks at Exit after the table went to reader-emulator
// through the real bridge: the reader keeps card numbers and outputs once it
// acknowledged them, never surnames, whichever command wrote them.
#include "cards/cardtablemodel.h"
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "reader/readerlink.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "windowclicks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

// How long the emulated reader may take to connect.
constexpr int ConnectMs = 6000;

// Compared as a whole with the recorded entry, so the part before the bar, the wording and the
// line break must all match.
const QString CardsQuestion =
    QStringLiteral("save|Номера карт или выходы изменены и не записаны ни в считыватель, ни в файл.\n"
                   "Сохранить изменения в таблице карт?");
// Expected for a typed surname after either write command: the write settles the numbers and
// outputs but leaves the surname at risk.
const QString SurnamesQuestion =
    QStringLiteral("save|Фамилии не сохранены в файл, а считыватель их не хранит (номера карт и выходы сохранены).\n"
                   "Сохранить изменения в таблице карт?");

} // namespace

// Each data row gets its own window, emulator and folders from init(), so an unsaved edit or a
// logged line of one row cannot reach the next.
class tst_E2eTableKept : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exitAsksWhatTheReaderDoesNotKeep_data();
    void exitAsksWhatTheReaderDoesNotKeep();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<RecordingPrompts> m_prompts;
    std::unique_ptr<EmulatorProcess> m_emulator;
    // Owned by the test and deleted in cleanup(), before the objects above.
    MainWindow *m_window = nullptr;
};

// The order matters: the variable is set before the emulator starts, because a child process takes
// its environment at its start, and the prompts stand before the window that will ask.
void tst_E2eTableKept::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid() && m_data->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_prompts = std::make_unique<RecordingPrompts>();
    // "Отмена": the window stays, for the test to look at.
    m_prompts->saveChangesAnswer = UserPrompts::SaveChanges::Cancel;
    m_emulator = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_emulator->start({"--serial", "KEPT0001"}), m_emulator->errorOutput());
    // The rows that expect no question close the only window; without this the application would
    // be told to quit while rows are still to run.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window = new MainWindow({}, m_data->path());
    m_window->show();
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *write = m_window->findChild<QPushButton *>("btSort");
    // The button must be enabled as well as the link ready, since a click on a disabled button
    // does nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->session().link().hasFlag(LinkReady) && write->isEnabled(), ConnectMs);
}

void tst_E2eTableKept::cleanup()
{
    // The window goes first, while the reader and the folders it works with still exist. The null
    // keeps a later cleanup() from deleting it twice if an init() fails early.
    delete m_window;
    m_window = nullptr;
    m_emulator.reset();
    m_prompts.reset();
    m_data.reset();
    m_runtime.reset();
}

// An empty question means that Exit closes the window without asking. A command of "none" leaves
// the edit unwritten.
void tst_E2eTableKept::exitAsksWhatTheReaderDoesNotKeep_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    QTest::newRow("surname, Сохранить карты") << "surname" << "Сохранить карты" << SurnamesQuestion;
    QTest::newRow("surname, Записать и проверить") << "surname" << "Записать и проверить" << SurnamesQuestion;
    QTest::newRow("number, Сохранить карты") << "number" << "Сохранить карты" << QString();
    QTest::newRow("number, Записать и проверить") << "number" << "Записать и проверить" << QString();
    QTest::newRow("outputs, Записать и проверить") << "outputs" << "Записать и проверить" << QString();
    QTest::newRow("number, no command") << "number" << "none" << CardsQuestion;
}

// Loads two cards, makes one edit, runs the command, then chooses Exit and compares what was
// asked.
void tst_E2eTableKept::exitAsksWhatTheReaderDoesNotKeep()
{
    QFETCH(QString, edit);
    QFETCH(QString, command);
    QFETCH(QString, question);
    QFile file(QDir(m_data->path()).filePath(QStringLiteral("CardList.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Card 77 with outputs 0001 and card 88 with 0000, both without a surname, so each edit below
    // really changes row 0.
    file.write(";0001;77\r\n;0000;88\r\n");
    file.close();
    ChooseMenuItem(*m_window, "N1", QStringLiteral("Открыть CardList.txt"));
    QCOMPARE(m_window->cardTable().entryCount(), 2);

    // Only row 0 changes and no row is added, which is why the log below must still count 2 cards.
    if (edit == QLatin1String("surname"))
        RetypeCell(*m_window, 0, cards::ColumnSurname, QStringLiteral("Ivanov"));
    else if (edit == QLatin1String("number"))
        RetypeCell(*m_window, 0, cards::ColumnCardNumber, QStringLiteral("99"));
    else
        ChooseOutput(*m_window, 0, 2, cards::OutputHold);
    if (command == QStringLiteral("Сохранить карты")) {
        QTest::mouseClick(m_window->findChild<QPushButton *>("btSort"), Qt::LeftButton);
        // The log is read right after this branch, so the write started by the click has to be
        // over first.
        QVERIFY(ReaderSettled(*m_window));
    } else if (command != QLatin1String("none")) {
        ChooseMenuItem(*m_window, "N6", command);
    }
    const QString log = m_window->findChild<QTextEdit *>("mLog")->toPlainText();
    // Shows that the write took place, so that a missing question at Exit comes from a kept table
    // and not from a lost edit.
    if (command != QLatin1String("none"))
        QVERIFY2(log.contains(QStringLiteral("Записано карт - 2")), qPrintable(log));
    if (command == QStringLiteral("Записать и проверить"))
        QVERIFY2(log.contains(QStringLiteral("Проверено: таблица считывателя совпадает")), qPrintable(log));

    ChooseMenuItem(*m_window, "N1", QStringLiteral("Exit"));

    // The whole list is compared: a second question would fail as surely as a wrong one.
    QCOMPARE(m_prompts->questions, question.isEmpty() ? QStringList() : QStringList{question});
    // Every question is answered with Cancel, so the window is still visible exactly in the rows
    // where one is expected.
    QCOMPARE(m_window->isVisible(), !question.isEmpty());
}

QTEST_MAIN(tst_E2eTableKept)
#include "tst_e2e_tablekept.moc"
