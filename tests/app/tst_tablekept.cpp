// What of the card table is kept where, as the window tells it at Exit, at
// "Открыть CardList.txt" and at "Считать карты": the reader keeps card numbers
// and outputs once it has acknowledged them, never surnames; a card list file
// keeps the whole table. Driven as a person does: cells edited with the
// keyboard, an output chosen in its box with the mouse, the commands clicked
// in the menus and on the buttons, against a scripted reader that keeps what
// it is sent.
#include "cards/cardrecord.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "fakecardreader.h"
#include "filebytes.h"
#include "logcolours.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"
#include "windowclicks.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <atomic>
#include <thread>

using cards::CardRow;

namespace {

// The questions, as the recording prompts note them.
const QString CardsQuestion =
    QStringLiteral("save|Номера карт или выходы изменены и не записаны ни в считыватель, ни в файл.\n"
                   "Сохранить изменения в таблице карт?");
const QString SurnamesQuestion =
    QStringLiteral("save|Фамилии не сохранены в файл, а считыватель их не хранит (номера карт и выходы сохранены).\n"
                   "Сохранить изменения в таблице карт?");

// Two cards; with or without surnames.
const QByteArray PlainFile = ";0001;77\r\n;0000;88\r\n";
const QByteArray SurnamedFile = "Petrov;0001;77\r\nSidorov;0000;88\r\n";

} // namespace

class tst_TableKept : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exitAsksWhatWouldBeLost_data();
    void exitAsksWhatWouldBeLost();
    void replacingTheTableAsksAsExitDoes_data();
    void replacingTheTableAsksAsExitDoes();
    void editWhileTheWriteRunsStaysUnsaved();
    void failedSaveAtExitKeepsWindowAndTable();

private:
    QTableView *grid() const { return m_window->findChild<QTableView *>("Family"); }
    cards::CardTableModel &table() const { return m_window->cardTable(); }
    QString cardListPath() const { return m_dir->filePath(QStringLiteral("CardList.txt")); }
    // Opens the menu on the menu bar and clicks the item with that text.
    void choose(const char *menuName, const QString &item);
    // Loads the file as CardList.txt with the menu.
    void openCardList(const QByteArray &content);
    // One edit of row 0: "surname", "number", "outputs" (cbOut2 chosen with
    // the mouse) or "nothing".
    void edit(const QString &kind);
    void retype(int column, const QString &text);
    // A command that writes or saves the table: "Сохранить карты",
    // "Записать и проверить", "Сохранить в CardList.txt" or "none".
    void give(const QString &command);
    QStringList redLines() const;
    QList<cards::CardRecord> storedRecords() const;

    QTemporaryDir *m_dir = nullptr;
    ScriptedBridge *m_script = nullptr;
    FakeCardReader *m_reader = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
};

void tst_TableKept::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_script = new ScriptedBridge;
    m_reader = new FakeCardReader(*m_script);
    m_prompts = new RecordingPrompts;
    // A question answered "Отмена" keeps the window, so that a test sees it.
    m_prompts->saveChangesAnswer = UserPrompts::SaveChanges::Cancel;
    QApplication::setQuitOnLastWindowClosed(false);
    m_window = new MainWindow([this] { return m_script->table(); }, m_dir->path());
    m_window->session().supervisor().Timer1.stop();
    m_window->session().link().bridge = m_script->table();
    m_window->session().link().DeviceHandle = ScriptedBridge::Handle();
    m_window->session().link().LinkFlags = LinkOpen | LinkReady; // the scripted reader is connected
    m_window->show();
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_TableKept::cleanup()
{
    delete m_window;
    delete m_prompts;
    delete m_reader;
    delete m_script;
    delete m_dir;
}

void tst_TableKept::openCardList(const QByteArray &content)
{
    WriteAll(cardListPath(), content);
    choose("N1", QStringLiteral("Открыть CardList.txt"));
    QCOMPARE(table().entryCount(), 2);
    QCOMPARE(m_prompts->questions, QStringList());
}

void tst_TableKept::choose(const char *menuName, const QString &item)
{
    ChooseMenuItem(*m_window, menuName, item);
}

void tst_TableKept::retype(int column, const QString &text)
{
    RetypeCell(*m_window, 0, column, text);
}

void tst_TableKept::edit(const QString &kind)
{
    if (kind == QLatin1String("surname")) {
        retype(cards::ColumnSurname, QStringLiteral("Ivanov"));
    } else if (kind == QLatin1String("number")) {
        retype(cards::ColumnCardNumber, QStringLiteral("99"));
    } else if (kind == QLatin1String("outputs")) {
        ChooseOutput(*m_window, 0, 2, cards::OutputHold);
        QCOMPARE(table().cell(0, cards::ColumnOutputs), QStringLiteral("0021"));
    }
}

void tst_TableKept::give(const QString &command)
{
    if (command == QStringLiteral("Сохранить карты")) {
        QTest::mouseClick(m_window->findChild<QPushButton *>("btSort"), Qt::LeftButton);
        QVERIFY(ReaderSettled(*m_window));
    } else if (command == QStringLiteral("Записать и проверить")) {
        choose("N6", command);
    } else if (command == QStringLiteral("Сохранить в CardList.txt")) {
        choose("N1", command);
    }
}

QStringList tst_TableKept::redLines() const
{
    QStringList lines;
    const QTextDocument *document = m_window->findChild<QTextEdit *>("mLog")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty() && LogLineColour(block) == QColor(255, 0, 0))
            lines << block.text();
    }
    return lines;
}

QList<cards::CardRecord> tst_TableKept::storedRecords() const
{
    QList<cards::CardRecord> records;
    for (qsizetype at = 0; at + cards::CardRecordSize <= m_reader->stored.size(); at += cards::CardRecordSize)
        records << cards::DecodeCardRecord(std::span<const quint8, cards::CardRecordSize>(
            reinterpret_cast<const quint8 *>(m_reader->stored.constData() + at), cards::CardRecordSize));
    return records;
}

void tst_TableKept::exitAsksWhatWouldBeLost_data()
{
    QTest::addColumn<QByteArray>("file");  // CardList.txt, loaded first
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question"); // at Exit, or empty for none

    const QString none;
    const QString writeCards = QStringLiteral("Сохранить карты");
    const QString verify = QStringLiteral("Записать и проверить");
    const QString save = QStringLiteral("Сохранить в CardList.txt");
    const QString noCommand = QStringLiteral("none");
    // A table without surnames: the reader alone can keep all of it.
    const struct
    {
        const char *edit;
        QString afterNothing; // the question after the edit alone
        QString afterWrite;   // after either reader write
    } plain[] = {
        {"nothing", none, none},
        {"surname", SurnamesQuestion, SurnamesQuestion},
        {"number", CardsQuestion, none},
        {"outputs", CardsQuestion, none},
    };
    for (const auto &row : plain) {
        QTest::addRow("%s, no command", row.edit) << PlainFile << row.edit << noCommand << row.afterNothing;
        QTest::addRow("%s, Сохранить карты", row.edit) << PlainFile << row.edit << writeCards << row.afterWrite;
        QTest::addRow("%s, Записать и проверить", row.edit) << PlainFile << row.edit << verify << row.afterWrite;
        QTest::addRow("%s, Сохранить в CardList.txt", row.edit) << PlainFile << row.edit << save << none;
    }
    // With surnames, a card changed and written to the reader leaves its
    // surname in no file: the file still pairs it with the old card.
    for (const char *edit : {"number", "outputs"}) {
        QTest::addRow("surnames in the table, %s, Сохранить карты", edit)
            << SurnamedFile << edit << writeCards << SurnamesQuestion;
        QTest::addRow("surnames in the table, %s, Записать и проверить", edit)
            << SurnamedFile << edit << verify << SurnamesQuestion;
        QTest::addRow("surnames in the table, %s, no command", edit)
            << SurnamedFile << edit << noCommand << CardsQuestion;
    }
    QTest::addRow("surnames in the table, nothing, Сохранить карты")
        << SurnamedFile << "nothing" << writeCards << none;
}

void tst_TableKept::exitAsksWhatWouldBeLost()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, edit);
    QFETCH(QString, command);
    QFETCH(QString, question);
    openCardList(file);
    this->edit(edit);
    give(command);
    QVERIFY2(redLines().isEmpty(), qPrintable(redLines().join('\n')));
    if (command != QLatin1String("none") && !command.startsWith(QStringLiteral("Сохранить в")))
        QCOMPARE(storedRecords().size(), 2);

    choose("N1", QStringLiteral("Exit"));

    QCOMPARE(m_prompts->questions, question.isEmpty() ? QStringList() : QStringList{question});
    // Asked and answered "Отмена": the window stays; else it has closed.
    QCOMPARE(m_window->isVisible(), !question.isEmpty());
}

void tst_TableKept::replacingTheTableAsksAsExitDoes_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("replacing"); // "Открыть CardList.txt", "Открыть..." or "Считать карты"
    QTest::addColumn<QString>("question");
    for (const char *replacing : {"Открыть CardList.txt", "Открыть...", "Считать карты"}) {
        const QString by = QString::fromUtf8(replacing);
        QTest::addRow("surname, Сохранить карты, %s", replacing) << "surname" << "Сохранить карты" << by
                                                                 << SurnamesQuestion;
        QTest::addRow("number, no command, %s", replacing) << "number" << "none" << by << CardsQuestion;
        QTest::addRow("number, Записать и проверить, %s", replacing) << "number" << "Записать и проверить" << by
                                                                     << QString();
    }
}

// Whatever replaces the table asks first, the same question as Exit.
void tst_TableKept::replacingTheTableAsksAsExitDoes()
{
    QFETCH(QString, edit);
    QFETCH(QString, command);
    QFETCH(QString, replacing);
    QFETCH(QString, question);
    openCardList(PlainFile);
    this->edit(edit);
    give(command);
    const QList<CardRow> edited = cards::EntryRows(table());
    // "Открыть...": the dialog is answered with a cancel, so that it coming
    // up shows that the command went on.
    m_prompts->openAnswer.clear();

    if (replacing == QStringLiteral("Считать карты")) {
        QTest::mouseClick(m_window->findChild<QPushButton *>("Button4"), Qt::LeftButton);
        QVERIFY(ReaderSettled(*m_window));
    } else {
        choose("N1", replacing);
    }

    QCOMPARE(m_prompts->questions, question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty()) {
        // "Отмена": the table stays as edited.
        QCOMPARE(cards::EntryRows(table()), edited);
        QVERIFY(m_prompts->dialogs.isEmpty());
        return;
    }
    if (replacing == QStringLiteral("Открыть...")) {
        QCOMPARE(m_prompts->dialogs.size(), 1);
        return;
    }
    // Replaced: by the file as it was, or by what the reader holds.
    QCOMPARE(table().entryCount(), 2);
    QCOMPARE(table().cell(0, cards::ColumnCardNumber),
             replacing == QStringLiteral("Считать карты") ? QStringLiteral("88") : QStringLiteral("77"));
}

// The reader is sent the table as it was when the command was given; an edit
// made while the write runs is in neither the reader nor a file.
void tst_TableKept::editWhileTheWriteRunsStaysUnsaved()
{
    openCardList(PlainFile);
    std::atomic<bool> writing = false;
    std::atomic<bool> goOn = false;
    const auto reader = m_script->onWrite;
    m_script->onWrite = [&](const QByteArray &bytes) {
        if (bytes.startsWith("WRITECARD")) {
            writing = true;
            while (!goOn)
                std::this_thread::yield();
        }
        reader(bytes);
    };
    edit(QStringLiteral("number"));
    QTest::mouseClick(m_window->findChild<QPushButton *>("btSort"), Qt::LeftButton);
    QTRY_VERIFY(writing);
    // The button that had the focus is disabled while the write runs; with
    // no window manager offscreen, the window is made active again by hand.
    QApplication::setActiveWindow(m_window);
    QTRY_COMPARE(QApplication::activeWindow(), m_window);
    retype(cards::ColumnCardNumber, QStringLiteral("555"));
    goOn = true;
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(storedRecords().size(), 2);
    QCOMPARE(storedRecords().at(1).CardNumber, cards::CardNumber(99));

    choose("N1", QStringLiteral("Exit"));

    QCOMPARE(m_prompts->questions, QStringList{CardsQuestion});
    QVERIFY(m_window->isVisible());
    QCOMPARE(table().cell(0, cards::ColumnCardNumber), QStringLiteral("555"));
}

// "Сохранить" at Exit, and the save fails: the window stays with the table.
void tst_TableKept::failedSaveAtExitKeepsWindowAndTable()
{
    openCardList(PlainFile);
    edit(QStringLiteral("number"));
    const QList<CardRow> edited = cards::EntryRows(table());
    // A folder stands where CardList.txt goes.
    QVERIFY(QFile::remove(cardListPath()));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("CardList.txt")));
    m_prompts->saveChangesAnswer = UserPrompts::SaveChanges::Save;

    choose("N1", QStringLiteral("Exit"));

    QCOMPARE(m_prompts->questions, QStringList{CardsQuestion});
    QVERIFY(m_window->isVisible());
    QCOMPARE(cards::EntryRows(table()), edited);
    QCOMPARE(redLines().size(), 1);
    QVERIFY2(redLines().first().contains(QDir::toNativeSeparators(cardListPath())), qPrintable(redLines().first()));
    // Asked again at the next Exit: the table is still not kept.
    m_prompts->saveChangesAnswer = UserPrompts::SaveChanges::Cancel;
    choose("N1", QStringLiteral("Exit"));
    QCOMPARE(m_prompts->questions, (QStringList{CardsQuestion, CardsQuestion}));
    QVERIFY(m_window->isVisible());
}

QTEST_MAIN(tst_TableKept)
#include "tst_tablekept.moc"
