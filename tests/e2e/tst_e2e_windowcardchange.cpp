// Сервис → «Выдать карту…» and «Забрать карту…», driven as a person does
// against reader-emulator: the menu item clicked, the number and the code
// typed, the button pressed; the emulator's state file then holds the card
// (or no longer does) beside the reader's other cards as they were, and the
// grid knows that the reader's table is no longer what it shows.
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "window/cardchangedialog.h"
#include "reader/readersession.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "testdatafolder.h"
#include "windowclicks.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

constexpr int ConnectMs = 15000;
constexpr char Serial[] = "WINGRANT";

// As the emulator writes its state: settings, then the table sorted by number.
const QByteArray HeldState = "# reader-emulator state\nmode=1\naddress=0A\nspeed=57600\n"
                             "card=77,1\ncard=4294967296,1024\n";
// Differs from the held state by one card. The code 1010 typed in the test is stored as 520, that
// is 512 for output 4 and 8 for output 2. The card stands between the others because the order is
// numeric: as text, 4294967296 would come first.
const QByteArray GrantedState = "# reader-emulator state\nmode=1\naddress=0A\nspeed=57600\n"
                                "card=77,1\ncard=5550001,520\ncard=4294967296,1024\n";

} // namespace

// Each test calls startWindow() itself, then works through openDialog(), type() and press(). The
// results are read from three places: the window's log, the grid and the emulator's state file.
class tst_E2eWindowCardChange : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void grantThenRevokeFromTheMenu();
    void typedTextThatIsNoCardSendsNothing_data();
    void typedTextThatIsNoCardSendsNothing();

private:
    void startWindow();
    CardChangeDialog *openDialog(const QString &item, const char *name);
    void type(QWidget *dialog, const char *field, const QString &text);
    void press(QWidget *dialog);
    QString log() const { return m_window->findChild<QTextEdit *>("mLog")->toPlainText().trimmed(); }
    QByteArray state() const;

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EmulatorProcess> m_emulator;
    std::unique_ptr<RecordingPrompts> m_prompts;
    // Null until startWindow() makes the window; cleanup() deletes it.
    MainWindow *m_window = nullptr;
};

// Only prepares: the emulator is created here but started in startWindow(), once its state file
// has been written.
void tst_E2eWindowCardChange::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_prompts = std::make_unique<RecordingPrompts>();
    m_emulator = std::make_unique<EmulatorProcess>();
}

void tst_E2eWindowCardChange::cleanup()
{
    // Deleted before the emulator and the prompts it works with. Deleting null is harmless, so
    // this also holds when a test ended before it made a window.
    delete m_window;
    m_window = nullptr;
    m_emulator.reset();
    m_prompts.reset();
    m_runtime.reset();
}

// Starts the emulator on a file with two cards, then the window, and returns when the start-up
// exchange is over. The tests compare the log's end or its whole text, so a late start-up line
// would spoil them.
void tst_E2eWindowCardChange::startWindow()
{
    QFile file(m_runtime->filePath(QStringLiteral("state.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(HeldState);
    file.close();
    QVERIFY2(m_emulator->start(QStringList{"--serial", Serial, "--state", file.fileName()}), m_emulator->errorOutput());
    m_window = new MainWindow({}, TestDataFolder());
    // Snapshots go into the temporary folder and disappear with it.
    m_window->session().SetSnapshotFolder(m_runtime->filePath(QStringLiteral("snapshots")));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("ModBusSpeed Ok")), ConnectMs);
    QVERIFY(ReaderSettled(*m_window));
}

// Gives an empty array when the file cannot be opened. That equals neither expected state, so a
// retried comparison simply tries again.
QByteArray tst_E2eWindowCardChange::state() const
{
    QFile file(m_runtime->filePath(QStringLiteral("state.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both menu items open the same dialog class, so the object name tells granting from revoking.
// After a time-out the last pointer found is returned, null if there was no such dialog.
CardChangeDialog *tst_E2eWindowCardChange::openDialog(const QString &item, const char *name)
{
    ChooseMenuItem(*m_window, "N6", item);
    CardChangeDialog *dialog = nullptr;
    // QTRY_VERIFY leaves its function with a plain return on failure, which a function returning a
    // pointer does not allow; the lambda gives it a void one.
    [&] { QTRY_VERIFY((dialog = m_window->findChild<CardChangeDialog *>(name)) && dialog->isVisible()); }();
    return dialog;
}

void tst_E2eWindowCardChange::type(QWidget *dialog, const char *field, const QString &text)
{
    auto *edit = dialog->findChild<QLineEdit *>(field);
    QVERIFY2(edit && edit->isVisible(), field);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, text);
    // Proves that the field was empty before and took every key: text left from an earlier use, or
    // a refused letter in "55a", would show here.
    QCOMPARE(edit->text(), text);
}

void tst_E2eWindowCardChange::press(QWidget *dialog)
{
    auto *button = dialog->findChild<QPushButton *>("btCardChange");
    QVERIFY(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits whether the press sent something or was refused, so the caller can look at the log and
    // the dialog at once.
    QVERIFY(ReaderSettled(*m_window));
}

// Grants a card, grants it again, then revokes it, and ends with the reader's table as it began.
void tst_E2eWindowCardChange::grantThenRevokeFromTheMenu()
{
    startWindow();
    // The grid shows what the reader holds.
    QTest::mouseClick(m_window->findChild<QPushButton *>("Button4"), Qt::LeftButton);
    QVERIFY(ReaderSettled(*m_window));
    // Kept as a copy, to show after the grant that the grid's rows did not change.
    const QList<cards::CardRow> shown = cards::EntryRows(m_window->cardTable());
    QCOMPARE(shown.size(), 2);
    // The starting point for the later checks: just read, the grid and the reader agree.
    QCOMPARE(m_window->cardTable().Unkept(), cards::UnkeptPart::None);

    CardChangeDialog *grant = openDialog(QStringLiteral("Выдать карту…"), "GrantCardDialog");
    QVERIFY(grant);
    type(grant, "edCardNumber", QStringLiteral("5550001"));
    type(grant, "edCardOutputs", QStringLiteral("1010"));
    press(grant);
    QVERIFY(!grant->isVisible());
    // The emulator is another process and writes its file in its own time, so the comparison is
    // retried.
    QTRY_COMPARE(state(), GrantedState);
    QVERIFY2(log().endsWith(QStringLiteral("Карта 5550001 выдана, выходы 1010")), qPrintable(log()));
    // The grid's rows stay the operator's, but they are no longer what the
    // reader holds: closing now would ask.
    QCOMPARE(cards::EntryRows(m_window->cardTable()), shown);
    // The grid has 2 cards and the reader now 3.
    QCOMPARE(m_window->cardTable().Unkept(), cards::UnkeptPart::Cards);

    // The same again is no change: nothing sent, said so.
    grant = openDialog(QStringLiteral("Выдать карту…"), "GrantCardDialog");
    type(grant, "edCardNumber", QStringLiteral("5550001"));
    type(grant, "edCardOutputs", QStringLiteral("1010"));
    press(grant);
    QVERIFY2(log().endsWith(QStringLiteral("Карта 5550001 уже есть в считывателе с выходами 1010: ничего не отправлено")),
             qPrintable(log()));

    CardChangeDialog *revoke = openDialog(QStringLiteral("Забрать карту…"), "RevokeCardDialog");
    QVERIFY(revoke);
    // A card is revoked by its number alone.
    QVERIFY(!revoke->findChild<QLineEdit *>("edCardOutputs"));
    type(revoke, "edCardNumber", QStringLiteral("5550001"));
    press(revoke);
    // Byte for byte the starting file: cards 77 and 4294967296 and the settings came through both
    // changes.
    QTRY_COMPARE(state(), HeldState);
    QVERIFY2(log().endsWith(QStringLiteral("Карта 5550001 забрана")), qPrintable(log()));
    // The reader holds the grid's cards again.
    QCOMPARE(m_window->cardTable().Unkept(), cards::UnkeptPart::None);
    // Neither the grant, the repeat nor the revoke put up a message box.
    QCOMPARE(m_prompts->boxes.size(), 0);
}

// The problem is the exact text of the dialog's label. Each row has one fault only, so the message
// can come from nothing else.
void tst_E2eWindowCardChange::typedTextThatIsNoCardSendsNothing_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<QString>("problem");
    QTest::newRow("letters") << "55a" << "0001" << "номер карты «55a» не читается как число";
    // Read as hexadecimal this would be card 16; it is refused, and the message names that 16.
    QTest::newRow("hexadecimal") << "0x10" << "0001"
                                 << "номер карты «0x10» записан не десятичными цифрами (читается как 16)";
    // A proper decimal number, yet refused, because 0 stands for no card.
    QTest::newRow("card 0") << "0" << "0001" << "номер карты 0 означает «нет карты»";
    // Four digits, as required, but the 3 lies outside 0 to 2.
    QTest::newRow("code with a 3") << "55" << "0301"
                                   << "код выходов «0301» не годится: четыре цифры 0, 1 или 2 (выходы 4 3 2 1)";
    QTest::newRow("no code") << "55" << ""
                             << "код выходов «» не годится: четыре цифры 0, 1 или 2 (выходы 4 3 2 1)";
}

void tst_E2eWindowCardChange::typedTextThatIsNoCardSendsNothing()
{
    QFETCH(QString, number);
    QFETCH(QString, outputs);
    QFETCH(QString, problem);
    startWindow();
    // Taken after start-up has settled, so any line added later comes from the dialog.
    const QString before = log();
    CardChangeDialog *grant = openDialog(QStringLiteral("Выдать карту…"), "GrantCardDialog");
    QVERIFY(grant);
    type(grant, "edCardNumber", number);
    // With no code the field is left as the dialog opened it; the «» in the expected message shows
    // that it opens empty.
    if (!outputs.isEmpty())
        type(grant, "edCardOutputs", outputs);
    press(grant);
    // The dialog stays open and says why; the reader is not touched.
    QVERIFY(grant->isVisible());
    auto *shown = grant->findChild<QLabel *>("lbCardChangeProblem");
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->text(), problem);
    // Not a single line was added: the refusal is told in the dialog, not in the log.
    QCOMPARE(log(), before);
    QCOMPARE(state(), HeldState);
}

QTEST_MAIN(tst_E2eWindowCardChange)
#include "tst_e2e_windowcardchange.moc"
