// Сервис → «История считывателя…», driven as a person does against
// reader-emulator: the snapshots of the shown reader newest first, «Вернуть»
// writing the chosen one back after a question, «Открыть» loading it into
// the grid.
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "window/readerhistorydialog.h"
#include "reader/readersession.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "files/cardlistfile.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "testdatafolder.h"
#include "windowclicks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

constexpr int ConnectMs = 15000;
constexpr char Serial[] = "WINHIST";

// The reader's state file as the emulator itself writes it after a write:
// the settings, then the table sorted by card number (77 with 0001, 2^32 with 2000).
const QByteArray HeldState = "# reader-emulator state\nmode=1\naddress=0A\nspeed=57600\n"
                             "card=77,1\ncard=4294967296,1024\n";
const QList<cards::CardRow> First{{"  1", "Иванов", "0001", "666"}, {"  2", "Петров", "2000", "555"}};
const QList<cards::CardRow> Second{{"  1", "Сидоров", "0002", "777"}};

} // namespace

class tst_E2eWindowHistory : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writeBackTheEarlierSnapshot_data();
    void writeBackTheEarlierSnapshot();
    void openLoadsTheSnapshotIntoTheGrid();
    void openNamesTheCardsAfterTheFileWritten();
    void writeBackWithoutSnapshotAsksFirst_data();
    void writeBackWithoutSnapshotAsksFirst();

private:
    void startWindow();
    void writeTable(const QList<cards::CardRow> &rows);
    ReaderHistoryDialog *openHistory();
    void chooseRow(ReaderHistoryDialog *dialog, int row);
    void click(QWidget *parent, const char *button);
    QString log() const { return m_window->findChild<QTextEdit *>("mLog")->toPlainText().trimmed(); }
    QString snapshotFolder() const { return m_runtime->filePath(QStringLiteral("snapshots")); }
    QByteArray state() const;

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EmulatorProcess> m_emulator;
    std::unique_ptr<RecordingPrompts> m_prompts;
    MainWindow *m_window = nullptr;
};

void tst_E2eWindowHistory::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_prompts = std::make_unique<RecordingPrompts>();
    m_emulator = std::make_unique<EmulatorProcess>();
}

void tst_E2eWindowHistory::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_emulator.reset();
    m_prompts.reset();
    m_runtime.reset();
}

void tst_E2eWindowHistory::startWindow()
{
    QFile file(m_runtime->filePath(QStringLiteral("state.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(HeldState);
    file.close();
    QVERIFY2(m_emulator->start(QStringList{"--serial", Serial, "--state", file.fileName()}), m_emulator->errorOutput());
    m_window = new MainWindow({}, TestDataFolder());
    m_window->session().SetSnapshotFolder(snapshotFolder());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("ModBusSpeed Ok")), ConnectMs);
    QVERIFY(ReaderSettled(*m_window));
}

QByteArray tst_E2eWindowHistory::state() const
{
    QFile file(m_runtime->filePath(QStringLiteral("state.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_E2eWindowHistory::click(QWidget *parent, const char *button)
{
    auto *pushed = parent->findChild<QPushButton *>(button);
    QVERIFY2(pushed, button);
    QVERIFY2(pushed->isEnabled(), button);
    QTest::mouseClick(pushed, Qt::LeftButton);
    QVERIFY(ReaderSettled(*m_window));
}

// «Сохранить карты» with the rows in the grid.
void tst_E2eWindowHistory::writeTable(const QList<cards::CardRow> &rows)
{
    m_window->cardTable().LoadRows(rows);
    click(m_window, "btSort");
    QVERIFY2(log().contains(QStringLiteral("Записано карт - %1").arg(rows.size())), qPrintable(log()));
}

ReaderHistoryDialog *tst_E2eWindowHistory::openHistory()
{
    ChooseMenuItem(*m_window, "N6", QStringLiteral("История считывателя…"));
    ReaderHistoryDialog *dialog = nullptr;
    [&] { QTRY_VERIFY((dialog = m_window->findChild<ReaderHistoryDialog *>()) && dialog->isVisible()); }();
    return dialog;
}

void tst_E2eWindowHistory::chooseRow(ReaderHistoryDialog *dialog, int row)
{
    auto *view = dialog->findChild<QTableWidget *>("twHistory");
    QVERIFY(view);
    const QRect cell = view->visualItemRect(view->item(row, ReaderHistoryDialog::ColumnCause));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(dialog->chosen(), &dialog->history().at(row));
}

// Two writes, two snapshots; the earlier chosen and written back with «Да»:
// the reader holds its first table byte for byte and its settings. «Нет»
// leaves it as the last write left it.
void tst_E2eWindowHistory::writeBackTheEarlierSnapshot_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Да") << true;
    QTest::newRow("Нет") << false;
}

void tst_E2eWindowHistory::writeBackTheEarlierSnapshot()
{
    QFETCH(bool, answer);
    startWindow();
    writeTable(First);
    writeTable(Second);
    const QByteArray afterWrites = state();
    QVERIFY(afterWrites != HeldState);

    ReaderHistoryDialog *dialog = openHistory();
    QVERIFY(dialog);
    auto *view = dialog->findChild<QTableWidget *>("twHistory");
    QCOMPARE(view->rowCount(), 2);
    // Newest first: the table of the first write, and what the second changed.
    QCOMPARE(view->item(0, ReaderHistoryDialog::ColumnCause)->text(), QStringLiteral("Сохранить карты"));
    QCOMPARE(view->item(0, ReaderHistoryDialog::ColumnCards)->text(), QStringLiteral("2"));
    QCOMPARE(view->item(0, ReaderHistoryDialog::ColumnChange)->text(),
             QStringLiteral("добавлено 1, удалено 2, с другими выходами 0"));
    QCOMPARE(view->item(1, ReaderHistoryDialog::ColumnChange)->text(),
             QStringLiteral("добавлено 2, удалено 2, с другими выходами 0"));

    chooseRow(dialog, 1);
    m_prompts->questionAnswer = answer;
    QByteArray stateWhenAsked;
    m_prompts->onQuestion = [&] { stateWhenAsked = state(); };
    click(dialog, "btHistoryWriteBack");
    QCOMPARE(m_prompts->boxes.size(), 1);
    QCOMPARE(m_prompts->boxes[0].kind, QStringLiteral("question"));
    QVERIFY2(m_prompts->boxes[0].text.startsWith(QStringLiteral("Вернуть в считыватель снимок от ")),
             qPrintable(m_prompts->boxes[0].text));
    QCOMPARE(stateWhenAsked, afterWrites);
    if (!answer) {
        QVERIFY2(log().endsWith(QStringLiteral("Возврат снимка отменён: считыватель не изменён")), qPrintable(log()));
        QCOMPARE(state(), afterWrites);
        return;
    }
    QTRY_VERIFY2(log().contains(QStringLiteral("Снимок возвращён: ")), qPrintable(log()));
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(state(), HeldState);
    // The grid's cards are no longer the reader's: closing it now asks.
    QCOMPARE(m_window->cardTable().Unkept(), cards::UnkeptPart::Cards);
    // What the reader held before the undo is a snapshot of its own, at the top.
    QTRY_COMPARE(view->rowCount(), 3);
    QCOMPARE(view->item(0, ReaderHistoryDialog::ColumnCause)->text(), QStringLiteral("Вернуть снимок"));
    QCOMPARE(view->item(0, ReaderHistoryDialog::ColumnCards)->text(), QStringLiteral("1"));
}

// «Открыть»: the snapshot's cards in the grid, surnames kept for the cards
// the grid holds; the reader untouched.
void tst_E2eWindowHistory::openLoadsTheSnapshotIntoTheGrid()
{
    startWindow();
    writeTable(First);
    writeTable(Second);
    const QByteArray afterWrites = state();
    m_window->cardTable().LoadRows({{"  1", "Кузнецов", "0001", "77"}});
    ReaderHistoryDialog *dialog = openHistory();
    chooseRow(dialog, 1);
    click(dialog, "btHistoryOpen");
    const QList<cards::CardRow> rows = cards::EntryRows(m_window->cardTable());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][cards::ColumnCardNumber], QStringLiteral("77"));
    QCOMPARE(rows[0][cards::ColumnSurname], QStringLiteral("Кузнецов"));
    QCOMPARE(rows[0][cards::ColumnOutputs], QStringLiteral("0001"));
    QCOMPARE(rows[1][cards::ColumnCardNumber], QStringLiteral("4294967296"));
    QCOMPARE(rows[1][cards::ColumnOutputs], QStringLiteral("2000"));
    QVERIFY2(log().contains(QStringLiteral("Открыт снимок от ")), qPrintable(log()));
    QCOMPARE(state(), afterWrites);
}

// A table written from a card file opened with «Открыть...»: its snapshot,
// opened later, names the cards as that file does, whatever the grid holds.
void tst_E2eWindowHistory::openNamesTheCardsAfterTheFileWritten()
{
    startWindow();
    const QString file = m_runtime->filePath(QStringLiteral("staff.txt"));
    {
        cards::CardTableModel table;
        table.LoadRows(First);
        QVERIFY(cards::WriteCardListFile(file, table).ok);
    }
    m_prompts->openAnswer = file;
    ChooseMenuItem(*m_window, "N1", QStringLiteral("Открыть..."));
    QCOMPARE(cards::EntryRows(m_window->cardTable()).size(), First.size());
    click(m_window, "btSort");
    QVERIFY2(log().contains(QStringLiteral("Записано карт - 2")), qPrintable(log()));
    writeTable(Second);
    m_window->cardTable().LoadRows({{"  1", "Кузнецов", "0001", "666"}});

    ReaderHistoryDialog *dialog = openHistory();
    chooseRow(dialog, 0); // before the second write: the file's table
    m_prompts->questionAnswer = true; // the grid's unsaved cards may go
    click(dialog, "btHistoryOpen");
    const QList<cards::CardRow> rows = cards::EntryRows(m_window->cardTable());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][cards::ColumnCardNumber], QStringLiteral("555"));
    QCOMPARE(rows[0][cards::ColumnSurname], QStringLiteral("Петров"));
    QCOMPARE(rows[1][cards::ColumnCardNumber], QStringLiteral("666"));
    QCOMPARE(rows[1][cards::ColumnSurname], QStringLiteral("Иванов"));
}

// A snapshot of what the reader holds cannot be kept (a file stands where
// the snapshots go): the undo waits for a second answer, "Да" writes it back
// without one, "Нет" leaves the reader as it was.
void tst_E2eWindowHistory::writeBackWithoutSnapshotAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Да") << true;
    QTest::newRow("Нет") << false;
}

void tst_E2eWindowHistory::writeBackWithoutSnapshotAsksFirst()
{
    QFETCH(bool, answer);
    startWindow();
    writeTable(First);
    const QByteArray afterWrite = state();
    ReaderHistoryDialog *dialog = openHistory();
    QVERIFY(dialog);
    QCOMPARE(dialog->history().size(), 1);
    QVERIFY(QDir(snapshotFolder()).removeRecursively());
    QFile blocking(snapshotFolder());
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    blocking.close();

    chooseRow(dialog, 0);
    m_prompts->questionAnswer = true;
    QByteArray stateWhenAsked;
    m_prompts->onQuestion = [&] {
        if (m_prompts->boxes.size() == 2) {
            stateWhenAsked = state();
            m_prompts->questionAnswer = answer;
        }
    };
    click(dialog, "btHistoryWriteBack");
    QTRY_COMPARE(m_prompts->boxes.size(), 2);
    QVERIFY(ReaderSettled(*m_window));
    QVERIFY2(m_prompts->boxes[1].text.startsWith(QStringLiteral("Снимок считывателя перед записью не сделан: ")),
             qPrintable(m_prompts->boxes[1].text));
    QCOMPARE(stateWhenAsked, afterWrite);
    if (answer) {
        QTRY_VERIFY2(log().contains(QStringLiteral("Снимок возвращён: ")), qPrintable(log()));
        QVERIFY(ReaderSettled(*m_window));
        QCOMPARE(state(), HeldState);
    } else {
        QVERIFY2(log().endsWith(QStringLiteral("Запись отменена: считыватель не изменён")), qPrintable(log()));
        QCOMPARE(state(), afterWrite);
    }
    QVERIFY(QFileInfo(snapshotFolder()).isFile());
}

QTEST_MAIN(tst_E2eWindowHistory)
#include "tst_e2e_windowhistory.moc"
