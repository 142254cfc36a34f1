/*
 * Each test loads cards into the grid, sets what the scripted reader holds and what the prompts
 * will answer, then picks a command through choose(), which comes back once the reader work has
 * settled. Results are judged by the coloured log lines, the grid rows, the bytes the reader was
 * sent or now stores, and the recorded dialogs and questions. The fixture is four objects rebuilt
 * around each test, with the window marked as connected without going through a real opening.
 * Answers and stored bytes must be in place before the command is chosen, because the command uses
 * them while it runs.
 */
#include "window/cardcomparisondialog.h"
#include "cards/cardrecord.h"
#include "cards/cardtablemodel.h"
#include "fakecardreader.h"
#include "filebytes.h"
#include "pdftext.h"
#include "cards/cardfingerprint.h"
#include "logcolours.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"
#include "testdatafolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

using cards::CardRow;

// The menu "Сервис" on the real main window, chosen with the mouse as a
// person does, against a scripted reader that keeps what it is sent.
class tst_ServiceMenu : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function, and again for each data row,
    // so no grid content, log line or prompt answer carries over.
    void init();
    void cleanup();

    void menuStandsAfterChanges();
    void checkTable();
    void checkSeesTextBeingTyped();
    void writeAndVerify();
    void writeAndVerifyCatchesCorruption();
    // A slot ending in _data is not a test of its own: Qt Test calls it first to fill the rows
    // that the function of the same name then reads with QFETCH.
    void checkRunsBeforeEveryWrite_data();
    void checkRunsBeforeEveryWrite();
    void compareShowsDialogAndKeepsGrid();
    void exportThenImport();
    void importReportsRefusedLines();
    void readerCommandsWithoutAReader_data();
    void readerCommandsWithoutAReader();
    void excelExportThenImport();
    void numberTypedInTheEntryRowIsACard_data();
    void numberTypedInTheEntryRowIsACard();
    void recordExchangeTracesTheSettingsRead();
    void reportOfTheConnectedReader();

private:
    // Opens "Сервис" on the menu bar and clicks the item with that text.
    void choose(const QString &item);
    // The log's lines after the test began, each "R " or "B " and its text.
    QStringList log() const;
    void setEntries(const QList<CardRow> &entries);
    // The result includes the blank row the grid keeps below the last card for new entries.
    // Expectations therefore append an empty CardRow{}, or cut the list to the loaded size with
    // mid().
    QList<CardRow> rows() const;

    // All four are created in init() and deleted in cleanup(). The reader is built on the script,
    // and the window's loader calls into the script too, so the script must outlive both.
    ScriptedBridge *m_script = nullptr;
    FakeCardReader *m_reader = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
};

namespace {

// A menu caption as shown; the mnemonic marker only underlines a letter.
QString Shown(const QAction *action)
{
    // Works on a copy and removes each '&' in it, so "&Файл" compares as "Файл".
    return QString(action->text()).remove(QLatin1Char('&'));
}

// The fields are ordinal, surname, outputs code and card number. The numbers run 300, 100, 200 on
// purpose for these tests: the reader gets cards sorted by number, so a card's place in the grid
// differs from its place in the reader, and card 100 is in row 2 but first in the reader.
const QList<CardRow> ThreeEntries = {
    {"  1", "Иванов", "0001", "300"},
    {"  2", "Петрова; ст.", "2000", "100"},
    {"  3", "Сидоров", "0120", "200"},
};

} // namespace

// The window is built against the scripted table and then put by hand into the state of an open
// link. The log is cleared last, so that lines written during construction do not reach the exact
// comparisons in the tests.
void tst_ServiceMenu::init()
{
    m_script = new ScriptedBridge;
    m_reader = new FakeCardReader(*m_script);
    m_prompts = new RecordingPrompts;
    // The lambda is the loader the window uses when it looks for the reader itself;
    // recordExchangeTracesTheSettingsRead() relies on it after taking the ready-made link away.
    m_window = new MainWindow([this] { return m_script->table(); }, TestDataFolder());
    // With the timer stopped no supervisor tick falls in the middle of a test and adds calls or
    // log lines. A test that needs a tick calls Timer1Timer() directly.
    m_window->session().supervisor().Timer1.stop();
    m_window->session().link().bridge = m_script->table();
    m_window->session().link().DeviceHandle = ScriptedBridge::Handle();
    m_window->session().link().LinkFlags = LinkOpen | LinkReady; // the scripted reader is connected
    m_window->findChild<QTextEdit *>("mLog")->clear();
    m_window->show();
    // The menu is clicked by on-screen geometry, so the window has to be exposed before a test
    // starts.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// Deletes in the reverse order of creation. The window goes first because its link points at the
// script's table and its loader captures this fixture.
void tst_ServiceMenu::cleanup()
{
    delete m_window;
    delete m_prompts;
    delete m_reader;
    delete m_script;
}

// The caption must match exactly after '&' is removed, including the kind of ellipsis: "Экспорт
// CSV..." ends in three dots, "Отчёт…" in a single character. A failed check in here returns from
// this helper only; the calling test records the failure and runs on.
void tst_ServiceMenu::choose(const QString &item)
{
    QMenuBar *bar = m_window->menuBar();
    QMenu *menu = m_window->findChild<QMenu *>("N6");
    QVERIFY(menu);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // Opening and closing the popup may take a few turns of the event loop, so both are polled;
    // the item's geometry is used only once the menu is visible.
    QTRY_VERIFY(menu->isVisible());
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        if (Shown(action) == item)
            chosen = action;
    }
    QVERIFY2(chosen, qPrintable(item));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    QTRY_VERIFY(!menu->isVisible());
    // Callers read the log, the grid and the reader's bytes right after this call, so the work the
    // command started has to be finished here.
    QVERIFY(ReaderSettled(*m_window));
}

// Reads the whole log as it stands, so a test that wants only the lines of a later step clears
// mLog before that step. Empty blocks are skipped.
QStringList tst_ServiceMenu::log() const
{
    QStringList lines;
    const QTextDocument *document = m_window->findChild<QTextEdit *>("mLog")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty())
            continue;
        // Only pure red counts as "R "; a line of whatever other colour is reported as "B ".
        const bool red = LogLineColour(block) == QColor(255, 0, 0);
        lines << (red ? QStringLiteral("R ") : QStringLiteral("B ")) + block.text();
    }
    return lines;
}

void tst_ServiceMenu::setEntries(const QList<CardRow> &entries)
{
    m_window->cardTable().LoadRows(entries);
}

QList<CardRow> tst_ServiceMenu::rows() const
{
    QList<CardRow> all;
    for (int r = 0; r < m_window->cardTable().rowCount(); ++r)
        all.append(m_window->cardTable().row(r));
    return all;
}

// Pins captions, object names and order together, so adding, renaming or moving an item means
// editing this list. A separator is an action as well and would show up here as a bare "=".
void tst_ServiceMenu::menuStandsAfterChanges()
{
    QStringList bar;
    for (QAction *action : m_window->menuBar()->actions())
        bar << Shown(action);
    QCOMPARE(bar, (QStringList{"Файл", "Справка", "Изменения", "Сервис"}));
    QStringList items;
    for (QAction *action : m_window->findChild<QMenu *>("N6")->actions())
        items << action->objectName() + "=" + Shown(action);
    QCOMPARE(items, (QStringList{"WriteAndVerify1=Записать и проверить",
                                 "CompareWithReader1=Сравнить со считывателем", "CheckTable1=Проверить таблицу",
                                 "ExportCsv1=Экспорт CSV...", "ImportCsv1=Импорт CSV...",
                                 "ExportXlsx1=Экспорт в Excel...", "ImportXlsx1=Импорт из Excel...",
                                 "RecordExchange1=Записывать обмен…", "ReaderHistory1=История считывателя…",
                                 "GrantCard1=Выдать карту…", "RevokeCard1=Забрать карту…", "Report1=Отчёт…",
                                 "ReaderMenu1=Считыватель"}));
}

// Runs the check twice, first on the empty table and then on one with faults; the log keeps the
// lines of both runs.
void tst_ServiceMenu::checkTable()
{
    choose("Проверить таблицу");
    // "42" and "0042" are the same card, as numbers are compared by value and not by text. The
    // table gives two findings: one for the number repeated in rows 1 and 3, one for the zero in
    // row 2.
    setEntries({{"  1", "", "0000", "42"}, {"  2", "", "0000", "0"}, {"  3", "", "0000", "0042"}});
    choose("Проверить таблицу");

    QCOMPARE(log(), (QStringList{"B Проверка таблицы: замечаний нет (карт - 0)",
                                 "R Номер карты 42 повторяется в строках 1, 3", "R Строка 2: номер карты 0",
                                 "R Проверка таблицы: замечаний - 2"}));
    // The check works on the grid alone and sends the reader nothing.
    QVERIFY(m_script->writes.isEmpty());
}

// The command has to take over the text of an open editor before it checks. Otherwise the model
// would still hold 7 in the second row and no repetition would be found.
void tst_ServiceMenu::checkSeesTextBeingTyped()
{
    setEntries({{"  1", "", "0000", "42"}, {"  2", "", "0000", "7"}});
    auto *grid = m_window->findChild<QTableView *>("Family");
    grid->setFocus();
    grid->setCurrentIndex(m_window->cardTable().index(1, cards::ColumnCardNumber));
    // The second number is retyped as 42 and the command chosen while the
    // cell's editor is still open.
    QTest::keyClick(grid, '4');
    // The first key goes to the grid and opens the editor, which takes the focus. keyClicks()
    // delivers to the widget it is given, so the remaining digits must be sent to the editor
    // itself.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    QTest::keyClicks(editor, "2");
    QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), QStringLiteral("42"));

    choose("Проверить таблицу");

    QCOMPARE(log(), (QStringList{"R Номер карты 42 повторяется в строках 1, 2", "R Проверка таблицы: замечаний - 1"}));
}

void tst_ServiceMenu::writeAndVerify()
{
    QList<CardRow> entries;
    // A full table with numbers falling from 5000 to 4751, the reverse of the order the reader
    // stores. The write has to sort all 250 cards while the grid keeps its own order, which the
    // comparison with "before" checks.
    for (int i = 0; i < cards::MaxCards; ++i)
        entries.append({cards::OrdinalText(i), QStringLiteral("Фамилия %1").arg(i), "2101", QString::number(5000 - i)});
    setEntries(entries);
    const QList<CardRow> before = rows();

    choose("Записать и проверить");

    const QStringList lines = log();
    // Progress lines come earlier in the log, so only the last two lines are compared.
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{"B Записано карт - 250", "B Проверено: таблица считывателя совпадает (250 карт)"}));
    QCOMPARE(rows(), before);
    // 250 cards at 12 bytes a record make 3000 bytes.
    QCOMPARE(m_reader->stored.size(), 3000);
}

void tst_ServiceMenu::writeAndVerifyCatchesCorruption()
{
    setEntries(ThreeEntries);
    // Flips the lowest bit of the first stored byte. The first record after sorting is card 100,
    // and 100 ^ 1 = 101, so the read-back shows card 101 with its outputs unchanged. The report
    // names row 2 because that is where card 100 stands in the grid.
    m_reader->corrupt = [](QByteArray &table) { table[0] = char(table[0] ^ 1); };

    choose("Записать и проверить");

    const QStringList lines = log();
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{"R Проверка не пройдена: таблица считывателя отличается от записанной, различий - 1",
                          "R Карта 100 (строка 2): записано карта 100, выходы 2000; в считывателе карта 101, выходы 2000"}));
}

void tst_ServiceMenu::checkRunsBeforeEveryWrite_data()
{
    QTest::addColumn<QString>("command"); // "btSort" for the button, or an item of "Сервис"
    QTest::addColumn<QString>("number");  // the third entry's card number
    QTest::addColumn<bool>("answer");     // to the question, when one comes
    // Two commands with four cases each make eight rows. In the "numbers only" case the answer is
    // "Нет" although no question is expected: if one did come, the write would be cancelled and
    // the test would fail.
    for (const char *command : {"btSort", "Записать и проверить"}) {
        QTest::addRow("%s, not a number, Нет", command) << command << "abc" << false;
        QTest::addRow("%s, not a number, Да", command) << command << "abc" << true;
        QTest::addRow("%s, no number, Нет", command) << command << "" << false;
        QTest::addRow("%s, numbers only", command) << command << "8" << false;
    }
}

// The table's findings are in the log before anything is sent; a card number
// that is not a number, which the reader would get as card 0, is asked about
// first, and "Нет" leaves the reader's table as it was.
void tst_ServiceMenu::checkRunsBeforeEveryWrite()
{
    QFETCH(QString, command);
    QFETCH(QString, number);
    QFETCH(bool, answer);
    setEntries({{"  1", "", "0001", "7"}, {"  2", "", "0001", "7"}, {"  3", "", "0001", number}});
    // The reader starts with a card 5 that is not in the grid, so a table left alone can be told
    // from one that was written.
    const QByteArray before = CardRecordStream({{5, 0}});
    m_reader->stored = before;
    m_prompts->questionAnswer = answer;
    // Stays -1 if no question comes. The expected 0 shows both that the question was asked and
    // that nothing had been sent by then.
    qsizetype sentWhenAsked = -1;
    m_prompts->onQuestion = [&] { sentWhenAsked = m_script->writes.size(); };

    if (command == QLatin1String("btSort")) {
        QTest::mouseClick(m_window->findChild<QPushButton *>("btSort"), Qt::LeftButton);
        QVERIFY(ReaderSettled(*m_window));
    } else {
        choose(command);
    }

    const bool readable = number == QLatin1String("8");
    QStringList findings{"R Номер карты 7 повторяется в строках 1, 2"};
    if (!readable) {
        findings << (number.isEmpty() ? QStringLiteral("R Строка 3: нет номера карты")
                                      : QStringLiteral("R Строка 3: номер карты «abc» не читается как число"));
        QCOMPARE(m_prompts->boxes.size(), 1);
        QCOMPARE(m_prompts->boxes[0].kind, QStringLiteral("question"));
        QCOMPARE(m_prompts->boxes[0].text,
                 QStringLiteral("Строки, в которых номер карты не читается как число: 3. Считыватель получит эти "
                                "карты с номером 0.\nЗаписать таблицу в считыватель?"));
        QCOMPARE(sentWhenAsked, 0);
    } else {
        QCOMPARE(m_prompts->boxes.size(), 0);
    }
    const QStringList lines = log();
    QCOMPARE(lines.mid(0, findings.size()), findings);
    // A refusal leaves one more line after the findings, in the ordinary colour, and neither the
    // writes nor the stored bytes change.
    if (!readable && !answer) {
        QCOMPARE(lines.mid(findings.size()),
                 QStringList{"B Запись карт отменена: таблица карт в считывателе не изменена"});
        QVERIFY(m_script->writes.isEmpty());
        QCOMPARE(m_reader->stored, before);
        return;
    }
    QCOMPARE(lines.value(findings.size()), QStringLiteral("B Ждите ... 0 "));
    // The findings once, before the write; none after it.
    QCOMPARE(lines.filter(QStringLiteral("повторяется")).size(), 1);
    // Only the button ends its log with the count of written cards; the menu command goes on to
    // verify, so its last line is a different one.
    if (command == QLatin1String("btSort"))
        QCOMPARE(lines.last(), readable ? QStringLiteral("B Записано карт - 3")
                                        : QStringLiteral("R Записано карт - 3, из них с номером 0: 1"));
    // Three records of 12 bytes: both cards numbered 7 are kept, and the unreadable number still
    // takes a record, as card 0.
    QCOMPARE(m_reader->stored.size(), 36);
}

void tst_ServiceMenu::compareShowsDialogAndKeepsGrid()
{
    setEntries(ThreeEntries);
    // Against the grid, card 100 matches, card 200 has outputs 0002 instead of 0120, card 400 is
    // only in the reader and card 300 only in the grid: one card for each of the four outcomes.
    m_reader->stored = CardRecordStream({{100, cards::PackOutputsCode(u"2000")},
                                         {200, cards::PackOutputsCode(u"0002")},
                                         {400, 0}});
    const QList<CardRow> before = rows();

    choose("Сравнить со считывателем");

    auto *dialog = m_window->findChild<CardComparisonDialog *>("CompareDialog");
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QAbstractItemModel *model = dialog->findChild<QTableView *>("tvCompare")->model();
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        shown << cells.join('|');
    }
    // The columns are the kind of difference, card number, outputs in the grid, outputs in the
    // reader and surname. A side that lacks the card leaves its outputs blank, and a card known
    // only to the reader has no surname. The matching card 100 gets no row and is only counted in
    // the summary.
    QCOMPARE(shown, (QStringList{"Только в таблице|300|0001||Иванов", "Только в считывателе|400||0000|",
                                 "Выходы различаются|200|0120|0002|Сидоров"}));
    QCOMPARE(dialog->findChild<QLabel *>("lbCompareSummary")->text(),
             QStringLiteral("Только в таблице: 1. Только в считывателе: 1. Выходы различаются: 1. Совпадают: 1."));
    QCOMPARE(log(), (QStringList{"B Сравнение со считывателем: только в таблице - 1, только в считывателе - 1, "
                                 "выходы различаются - 1, совпадают - 1"}));
    QCOMPARE(rows(), before);

    // A second comparison updates the same dialog.
    m_reader->stored = CardRecordStream({{100, cards::PackOutputsCode(u"2000")},
                                         {200, cards::PackOutputsCode(u"0120")},
                                         {300, cards::PackOutputsCode(u"0001")}});
    choose("Сравнить со считывателем");
    QCOMPARE(m_window->findChildren<CardComparisonDialog *>().size(), 1);
    // "model" was taken during the first comparison, so this also requires the dialog to refill
    // that same model and not replace it.
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(log().last(), QStringLiteral("B Сравнение со считывателем: таблицы совпадают (карт - 3)"));
}

void tst_ServiceMenu::exportThenImport()
{
    QTemporaryDir folder;
    // The surnames hold what CSV has to quote: the separator, double quotes and a line break. The
    // number 0042 must come back with its leading zeros, so it has to travel as text.
    const QList<CardRow> entries = {
        {"  1", "Иванов; \"Ваня\"", "0001", "300"},
        {"  2", "Петрова\nмл.", "2000", "0042"},
    };
    setEntries(entries);

    // An empty answer stands for a cancelled dialog. It is still recorded among the dialogs, which
    // is why "save" appears twice below, but it adds no line to the log.
    m_prompts->saveAnswer.clear();
    choose("Экспорт CSV...");  // cancelled
    // The name is given without an extension, and the export is expected to add ".csv".
    m_prompts->saveAnswer = folder.filePath("staff");
    choose("Экспорт CSV...");
    QVERIFY(QFile::exists(folder.filePath("staff.csv")));

    // Emptied first, so that the rows compared below can only have come from the file.
    m_window->cardTable().ClearCardTable();
    m_prompts->openAnswer = folder.filePath("staff.csv");
    choose("Импорт CSV...");

    QCOMPARE(rows(), entries + QList<CardRow>{CardRow{}});
    QCOMPARE(m_prompts->dialogs,
             (QStringList{"save|Экспорт списка карт в CSV|CSV (*.csv *.CSV *.txt *.TXT)|CardList.csv",
                          "save|Экспорт списка карт в CSV|CSV (*.csv *.CSV *.txt *.TXT)|CardList.csv",
                          "open|Импорт списка карт из CSV|CSV (*.csv *.CSV *.txt *.TXT)|"}));
    QCOMPARE(log(), (QStringList{"B Экспорт CSV: записано карт - 2",
                                 "B Импорт CSV: загружено карт - 2, отклонено строк - 0 (разделитель «;», UTF-8)"}));
}

void tst_ServiceMenu::importReportsRefusedLines()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("hr.csv");
    WriteAll(path, "Card,Номер карты,Фамилия\r\nx,0,Ноль\r\ny,77,Семёнов\r\n");
    setEntries(ThreeEntries);
    m_prompts->openAnswer = path;

    // "Нет": the table stays as it was.
    m_prompts->questionAnswer = false;
    choose("Импорт CSV...");
    QCOMPARE(rows(), ThreeEntries + QList<CardRow>{CardRow{}});
    // "Да": the cards that were taken replace it.
    m_prompts->questionAnswer = true;
    choose("Импорт CSV...");

    // The card taken is numbered afresh as "  1", though it was the second data line, and gets the
    // outputs 0000 because the file has no column for them.
    QCOMPARE(rows(), (QList<CardRow>{{"  1", "Семёнов", "0000", "77"}, CardRow{}}));
    QCOMPARE(log(), (QStringList{"R Строка 2 файла не загружена: номер карты 0",
                                 "B Импорт CSV отменён: таблица не изменена",
                                 "R Строка 2 файла не загружена: номер карты 0",
                                 "B Импорт CSV: загружено карт - 1, отклонено строк - 1 (разделитель «,», UTF-8)"}));
    QCOMPARE(m_prompts->boxes.size(), 2);
    QCOMPARE(m_prompts->boxes[0].kind, QStringLiteral("question"));
    QCOMPARE(m_prompts->boxes[0].text,
             QStringLiteral("Строк файла не загружено: 1 (причины - в журнале).\nЗаменить таблицу остальными картами (1)?"));
}

void tst_ServiceMenu::excelExportThenImport()
{
    QTemporaryDir folder;
    // Values a spreadsheet would readily alter: a leading plus sign, text that looks like a
    // formula, leading zeros, and a 20-digit number that a double cannot hold exactly. They
    // survive only if the cells are stored as text.
    const QList<CardRow> entries = {
        {"  1", "+79161234567", "0001", "12345678901234567890"},
        {"  2", "=1+2", "2000", "00123"},
    };
    setEntries(entries);
    m_prompts->saveAnswer = folder.filePath("staff");
    choose("Экспорт в Excel...");
    QVERIFY(QFile::exists(folder.filePath("staff.xlsx")));

    m_window->cardTable().ClearCardTable();
    m_prompts->openAnswer = folder.filePath("staff.xlsx");
    choose("Импорт из Excel...");

    QCOMPARE(rows(), entries + QList<CardRow>{CardRow{}});
    QCOMPARE(m_prompts->dialogs,
             (QStringList{"save|Экспорт списка карт в Excel|Excel (*.xlsx *.XLSX)|CardList.xlsx",
                          "open|Импорт списка карт из Excel|Excel (*.xlsx *.XLSX)|"}));
    QCOMPARE(log(), (QStringList{"B Экспорт в Excel: записано карт - 2",
                                 "B Импорт из Excel: загружено карт - 2, отклонено строк - 0"}));
}

// The blanks around 777 and 888 check that a number is read despite them. None of the cases
// presses Enter, so each command has to finish the open edit by itself.
void tst_ServiceMenu::numberTypedInTheEntryRowIsACard_data()
{
    QTest::addColumn<QString>("command");  // a menu item, or "btSort" for the button
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedLine");

    QTest::newRow("write and verify") << "Записать и проверить" << "31337"
                                      << "B Проверено: таблица считывателя совпадает (4 карты)";
    QTest::newRow("write and verify, a blank after the number") << "Записать и проверить" << "777 "
                                                                << "B Проверено: таблица считывателя совпадает (4 карты)";
    QTest::newRow("the write button, a blank before the number") << "btSort" << " 888" << "B Записано карт - 4";
    QTest::newRow("check") << "Проверить таблицу" << "31337" << "B Проверка таблицы: замечаний нет (карт - 4)";
    QTest::newRow("compare") << "Сравнить со считывателем" << "31337"
                             << "B Сравнение со считывателем: только в таблице - 4, только в считывателе - 0, "
                                "выходы различаются - 0, совпадают - 0";
}

void tst_ServiceMenu::numberTypedInTheEntryRowIsACard()
{
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(QString, expectedLine);
    setEntries(ThreeEntries);
    QApplication::setActiveWindow(m_window);
    // QApplication::focusWidget() reports a widget only while the application has an active
    // window, and the editor is found through it below.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *grid = m_window->findChild<QTableView *>("Family");
    grid->setFocus();
    // Row index 3 is the blank entry row, since the three cards take rows 0 to 2.
    const QModelIndex entryCell = m_window->cardTable().index(3, cards::ColumnCardNumber);
    // visualRect() is in viewport coordinates, so the click must go to the viewport and not to the
    // grid.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(entryCell).center());
    QCOMPARE(grid->currentIndex(), entryCell);
    // Typed, and no Enter.
    QTest::keyClicks(grid, typed.left(1));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, typed.mid(1));
    QCOMPARE(editor->text(), typed);

    if (command == QLatin1String("btSort")) {
        QTest::mouseClick(m_window->findChild<QPushButton *>("btSort"), Qt::LeftButton);
        QVERIFY(ReaderSettled(*m_window));
    } else {
        choose(command);
    }

    // The grid keeps the text as typed, blanks included. The entry row has become card 4 with
    // outputs 0000, and a new blank row follows it.
    QCOMPARE(rows(), (ThreeEntries + QList<CardRow>{{"  4", "", "0000", typed}, CardRow{}}));
    QVERIFY2(log().contains(expectedLine), qPrintable(log().join('\n')));
    QVERIFY2(log().filter(QRegularExpression("^R ")).isEmpty(), qPrintable(log().join('\n')));
    if (command.startsWith(QLatin1String("Записать")) || command == QLatin1String("btSort")) {
        // The reader got the number, sorted among the others.
        QList<cards::CardRecord> records;
        // Walks the stored bytes one record at a time; the bound keeps an incomplete record at the
        // end from being read.
        for (qsizetype at = 0; at + cards::CardRecordSize <= m_reader->stored.size(); at += cards::CardRecordSize)
            records << cards::DecodeCardRecord(std::span<const quint8, cards::CardRecordSize>(
                reinterpret_cast<const quint8 *>(m_reader->stored.constData() + at), cards::CardRecordSize));
        QCOMPARE(records.size(), 4);
        // The typed numbers 31337, 777 and 888 are all above 300, so after sorting the new card
        // must be the last record.
        QCOMPARE(records.last().CardNumber, typed.trimmed().toULongLong());
    }
}

void tst_ServiceMenu::readerCommandsWithoutAReader_data()
{
    QTest::addColumn<QString>("command"); // a button's name, or an item of "Сервис"
    QTest::newRow("Сохранить карты") << "btSort";
    QTest::newRow("Считать карты") << "Button4";
    QTest::newRow("Сохранить настройки") << "btSaveConfig";
    QTest::newRow("Записать и проверить") << "Записать и проверить";
    QTest::newRow("Сравнить со считывателем") << "Сравнить со считывателем";
    QTest::newRow("Отчёт") << "Отчёт…";
}

// With no reader open a command that needs one says so at once in one red
// line, sends nothing and leaves the grid alone.
void tst_ServiceMenu::readerCommandsWithoutAReader()
{
    QFETCH(QString, command);
    setEntries(ThreeEntries);
    // Clearing the flags alone is enough to count as disconnected, although init() has left a
    // bridge and a handle in the link.
    m_window->session().link().LinkFlags = 0;
    m_script->calls.clear();

    // The value is looked up as a button's object name first; if there is none, it is taken for a
    // menu caption.
    if (auto *button = m_window->findChild<QPushButton *>(command)) {
        auto *tabs = m_window->findChild<QTabWidget *>("pcCardControl");
        // A click does not reach a button on a hidden tab, so its page is brought to the front
        // first. This needs the button to be a direct child of the page.
        tabs->setCurrentWidget(button->parentWidget());
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        choose(command);
    }

    QCOMPARE(log(), QStringList{"R Считыватель не подключён"});
    QCOMPARE(m_script->calls, QStringList{});
    QCOMPARE(rows().mid(0, ThreeEntries.size()), ThreeEntries);
    QVERIFY(m_prompts->boxes.isEmpty());
}

// "Записывать обмен…": off at first; ticked, the exchange of the next
// connection, its settings read among it, goes line by line into a file of
// the data folder that the log names; unticked, the file is closed.
void tst_ServiceMenu::recordExchangeTracesTheSettingsRead()
{
    QAction *record = m_window->findChild<QAction *>("RecordExchange1");
    QVERIFY(record);
    QVERIFY(record->isCheckable());
    QVERIFY(!record->isChecked());

    // The window finds and opens the reader itself, through its loader.
    m_window->session().link().bridge = nullptr;
    m_window->session().link().DeviceHandle = nullptr;
    m_window->session().link().LinkFlags = 0;
    m_script->devices = {{0x1209, 0x0001, "TRACED1"}};
    m_script->replies.insert("NUMBER=?;", "NUMBER=TRACED1;");
    m_script->replies.insert("VERSION=?;", "VERSION=1.14;");
    m_script->replies.insert("DEVICE_MODE=?;", "DEVICE_MODE=1;");
    m_script->replies.insert("MODBUS_ADDR=?;", "MODBUS_ADDR=3C;");
    m_script->replies.insert("MODBUS_SPEED=?;", "MODBUS_SPEED=57600;");

    choose(QStringLiteral("Записывать обмен…"));
    QVERIFY(record->isChecked());
    const QStringList started = log();
    QCOMPARE(started.size(), 1);
    const QString prefix = QStringLiteral("B Обмен со считывателем записывается в файл ");
    QVERIFY2(started.first().startsWith(prefix), qPrintable(started.first()));
    // The log shows the path with native separators; they are turned back into slashes to compare
    // it with Qt's own paths.
    const QString path = QDir::fromNativeSeparators(started.first().mid(prefix.size()));
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(TestDataFolder()).absoluteFilePath());
    QVERIFY2(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral("^exchange-\\d{8}-\\d{6}(-\\d+)?\\.jsonl$"))),
             qPrintable(path));

    // One tick, called by hand as the timer is stopped, connects to the scripted device. The
    // address 3C in the edit box shows that the settings were really read.
    m_window->session().supervisor().Timer1Timer();
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(m_window->findChild<QLineEdit *>("edModBusAddr")->text(), QStringLiteral("3C"));

    m_window->findChild<QTextEdit *>("mLog")->clear();
    choose(QStringLiteral("Записывать обмен…"));
    QVERIFY(!record->isChecked());
    QCOMPARE(log(), QStringList{QStringLiteral("B Запись обмена закончена: ") + QDir::toNativeSeparators(path)});

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList exchange;
    // The file holds one JSON object per line, and splitting after the final line break leaves an
    // empty piece to skip. Events become "event serial" and traffic becomes "dir text"; the
    // opening "start " ends in a blank because it has no serial.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        QVERIFY2(!object.isEmpty(), line.constData());
        if (object.contains("event"))
            exchange << object["event"].toString() + " " + object["serial"].toString();
        else
            exchange << object["dir"].toString() + " " + object["text"].toString();
    }
    QCOMPARE(exchange, (QStringList{"start ", "open TRACED1", "tx NUMBER=?;", "rx NUMBER=TRACED1;",
                                    "tx VERSION=?;", "rx VERSION=1.14;", "tx DEVICE_MODE=?;", "rx DEVICE_MODE=1;",
                                    "tx MODBUS_ADDR=?;", "rx MODBUS_ADDR=3C;", "tx MODBUS_SPEED=?;",
                                    "rx MODBUS_SPEED=57600;"}));
    // Unticked, nothing more lands in it.
    const qint64 size = file.size();
    m_window->session().supervisor().Timer1Timer();
    QVERIFY(ReaderSettled(*m_window));
    // QFileInfo caches what it has read, so a new one is made to get the size after the second
    // tick.
    QCOMPARE(QFileInfo(path).size(), size);
}

// "Отчёт…": the file asked for (cancelled, nothing happens), the connected
// reader read, and its page, with the fingerprint of what it holds and the
// verify just made, written as a PDF that the log names.
void tst_ServiceMenu::reportOfTheConnectedReader()
{
    QTemporaryDir folder;
    // The link was set up by hand in init(), so the serial number is given here too; the report is
    // searched for it below.
    m_window->session().link().ReaderSerial = "OVWIN1";
    setEntries(ThreeEntries);
    // Puts the three cards into the reader and leaves a verify result, both of which the report is
    // expected to show.
    choose("Записать и проверить");
    m_window->findChild<QTextEdit *>("mLog")->clear();

    m_prompts->saveAnswer.clear();
    m_script->calls.clear();
    choose("Отчёт…");
    // No calls after a cancelled dialog means the file name is asked for before the reader is
    // read.
    QCOMPARE(m_script->calls, QStringList{});
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());

#ifdef Q_OS_WIN
    // Windows has no pdftotext to read the PDF back: the same page as HTML.
    m_prompts->saveAnswer = folder.filePath("site.html");
    const QString path = folder.filePath("site.html");
#else
    // No extension given: a PDF.
    m_prompts->saveAnswer = folder.filePath("site");
    const QString path = folder.filePath("site.pdf");
#endif
    choose("Отчёт…");
    QTRY_VERIFY(QFile::exists(path));
    QCOMPARE(m_prompts->dialogs.last(),
             QStringLiteral("save|Отчёт о считывателе|Документ PDF (*.pdf);;Страница HTML (*.html *.htm)|Отчёт.pdf"));
    QCOMPARE(log(), QStringList{"B Отчёт сохранён: " + QDir::toNativeSeparators(path)});
#ifdef Q_OS_WIN
    QFile html(path);
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
#else
    const QString text = PdfText(path);
#endif
    // The entries are passed in grid order, 300, 100, 200, while the reader holds them sorted, so
    // the fingerprint must not depend on the order of the cards.
    QVERIFY2(text.contains(cards::TableFingerprint(ThreeEntries)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("OVWIN1")));
    QVERIFY(text.contains(QStringLiteral("Карт в таблице")));
    QVERIFY(text.contains(QStringLiteral("совпало, ")));
    QVERIFY(text.contains(QStringLiteral("Сводка объекта")));
    // The grid is left as it was.
    QCOMPARE(rows().mid(0, ThreeEntries.size()), ThreeEntries);
}

// Supplies main() with a QApplication. The class with Q_OBJECT is declared in a .cpp file, so its
// generated moc code has to be included after it.
QTEST_MAIN(tst_ServiceMenu)
#include "tst_servicemenu.moc"
