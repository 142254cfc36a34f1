// A changed card table is never dropped without a word: closing the window,
// loading a file over it or importing a CSV asks "Сохранить изменения в
// таблице карт?" first, saying what would be lost, and exporting onto an existing file asks before
// replacing it. Driven as a person does: the table typed with the keyboard,
// the commands chosen with the mouse from the menus, and the real message
// box answered with a click or a key.
#include "app/cardlistcommands.h"
#include "cards/cardtablemodel.h"
#include "filebytes.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "recordingprompts.h"
#include "windowclicks.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Answers the next message box that comes up, with a click on the button of
// that caption or with a key, and keeps its text.
class BoxAnswer : public QObject
{
public:
    // answer: a button's caption, "Escape" or "Return".
    explicit BoxAnswer(QString answer) : m_answer(std::move(answer))
    {
        connect(&m_poll, &QTimer::timeout, this, &BoxAnswer::poll);
        m_poll.start(PollMs);
    }

    QString text;       // the box's text, once it came
    QStringList buttons; // its buttons' captions
    bool answered = false;

private:
    static constexpr int PollMs = 20;

    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_poll.stop();
        text = box->text();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        answered = true;
        if (m_answer == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        if (m_answer == QLatin1String("Return")) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == m_answer) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QTest::keyClick(box, Qt::Key_Escape); // no such button: the test fails on the result
    }

    QString m_answer;
    QTimer m_poll;
};

// The question names what would be lost.
const QString CardsQuestion = QStringLiteral(
    "Номера карт или выходы изменены и не записаны ни в считыватель, ни в файл.\nСохранить изменения в таблице карт?");
const QString SurnamesQuestion =
    QStringLiteral("Фамилии не сохранены в файл, а считыватель их не хранит (номера карт и выходы сохранены).\n"
                   "Сохранить изменения в таблице карт?");

} // namespace

class tst_TableQuestion : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void changedTableAsksFirst_data();
    void changedTableAsksFirst();
    void unchangedTableGoesOnWithoutAQuestion_data();
    void unchangedTableGoesOnWithoutAQuestion();
    void exportOntoAnExistingFileAsks_data();
    void exportOntoAnExistingFileAsks();

private:
    void typeCard(const QString &number, const QString &surname);
    QString cardListPath() const { return m_dir->filePath(QStringLiteral("CardList.txt")); }

    QTemporaryDir *m_dir = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
};

void tst_TableQuestion::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_prompts = new RecordingPrompts;
    m_prompts->realQuestions = true;
    // The window under test is closed by some rows; the test goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window = new MainWindow([]() -> const ReaderBridge * { return nullptr; }, m_dir->path());
    m_window->session().supervisor().Timer1.stop();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_TableQuestion::cleanup()
{
    delete m_window;
    delete m_prompts;
    delete m_dir;
}

// Types a card number into the entry row, Enter, then a surname into the new
// entry, Enter.
void tst_TableQuestion::typeCard(const QString &number, const QString &surname)
{
    auto *grid = m_window->findChild<QTableView *>("Family");
    cards::CardTableModel &table = m_window->cardTable();
    const int row = table.entryRow();
    const auto typeInto = [&](int column, const QString &text) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(table.index(row, column)).center());
        // The first key opens the cell's editor, which takes the rest.
        QTest::keyClick(grid, text.at(0).toLatin1());
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    typeInto(cards::ColumnCardNumber, number);
    if (!surname.isEmpty())
        typeInto(cards::ColumnSurname, surname);
}

void tst_TableQuestion::changedTableAsksFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("change"); // "typed": a card typed; "surname": only a surname of a loaded table
    const QStringList commands{QStringLiteral("close box"), QStringLiteral("Exit"), QStringLiteral("Открыть..."),
                               QStringLiteral("Открыть CardList.txt"), QStringLiteral("Импорт CSV..."),
                               QStringLiteral("Импорт из Excel...")};
    for (const QString &command : commands) {
        for (const char *answer : {"Отмена", "Escape", "Не сохранять", "Сохранить", "Return"}) {
            QTest::addRow("%s, %s", qPrintable(command), answer) << command << QString::fromUtf8(answer)
                                                                << QStringLiteral("typed");
        }
    }
    QTest::newRow("close box, only a surname changed, Отмена") << "close box" << "Отмена" << "surname";
    QTest::newRow("Открыть..., only a surname changed, Сохранить") << "Открыть..." << "Сохранить" << "surname";
}

void tst_TableQuestion::changedTableAsksFirst()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QString, change);
    cards::CardTableModel &table = m_window->cardTable();
    QByteArray savedBefore;
    if (change == QLatin1String("surname")) {
        savedBefore = "Petrov;0001;4242\r\n";
        WriteAll(cardListPath(), savedBefore);
        ChooseMenuItem(*m_window, "N1", QStringLiteral("Открыть CardList.txt"));
        QCOMPARE(table.entryCount(), 1);
        QVERIFY(!table.isModified());
        auto *grid = m_window->findChild<QTableView *>("Family");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(table.index(0, cards::ColumnSurname)).center());
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ivanov"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        typeCard(QStringLiteral("4242"), QStringLiteral("Ivanov"));
    }
    const cards::CardRow typed = table.row(0);
    QCOMPARE(typed[cards::ColumnSurname], QStringLiteral("Ivanov"));
    QCOMPARE(typed[cards::ColumnCardNumber], QStringLiteral("4242"));
    QVERIFY(table.isModified());
    // The file dialogs of "Открыть..." and the imports are answered with a
    // cancel: that one came up shows that the command went on.
    m_prompts->openAnswer.clear();

    BoxAnswer box(answer);
    if (command == QLatin1String("close box"))
        m_window->close();
    else if (command.startsWith(QStringLiteral("Импорт")))
        ChooseMenuItem(*m_window, "N6", command);
    else
        ChooseMenuItem(*m_window, "N1", command);
    QTRY_VERIFY(box.answered);

    QCOMPARE(box.text, change == QLatin1String("surname") ? SurnamesQuestion : CardsQuestion);
    QCOMPARE(box.buttons.size(), 3);
    for (const char *caption : {"Сохранить", "Не сохранять", "Отмена"})
        QVERIFY2(box.buttons.contains(QString::fromUtf8(caption)), qPrintable(box.buttons.join('|')));
    const bool save = answer == QStringLiteral("Сохранить") || answer == QLatin1String("Return");
    const bool goOn = save || answer == QStringLiteral("Не сохранять");
    const bool closing = command == QLatin1String("close box") || command == QLatin1String("Exit");
    const bool reloads = command == QStringLiteral("Открыть CardList.txt");

    // "Сохранить" is "Сохранить в CardList.txt"; the others leave the file alone.
    const QByteArray saved = ReadAll(cardListPath());
    const QByteArray outputs = change == QLatin1String("surname") ? "0001" : "0000";
    QCOMPARE(saved, save ? "Ivanov;" + outputs + ";4242\r\n" : savedBefore);
    if (closing)
        QCOMPARE(m_window->isVisible(), !goOn);
    const bool dialogShown = !m_prompts->dialogs.isEmpty();
    QCOMPARE(dialogShown, goOn && !closing && !reloads);
    if (!goOn || closing || !reloads) {
        // Kept in the grid: after Отмена, and after any answer where nothing
        // replaced it (a closed window still holds it, a dialog cancelled).
        QCOMPARE(table.row(0), typed);
    } else {
        // Loaded from the file that was (or was not) saved.
        QCOMPARE(table.entryCount(), save ? 1 : (savedBefore.isEmpty() ? 0 : 1));
        if (!savedBefore.isEmpty() && !save)
            QCOMPARE(table.row(0)[cards::ColumnSurname], QStringLiteral("Petrov"));
    }
    QCOMPARE(table.isModified(), !save && !(goOn && reloads));
}

void tst_TableQuestion::unchangedTableGoesOnWithoutAQuestion_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("nothing typed") << "empty";
    QTest::newRow("saved after typing") << "saved";
}

void tst_TableQuestion::unchangedTableGoesOnWithoutAQuestion()
{
    QFETCH(QString, state);
    if (state == QLatin1String("saved")) {
        typeCard(QStringLiteral("4242"), QStringLiteral("Ivanov"));
        ChooseMenuItem(*m_window, "N1", QStringLiteral("Сохранить в CardList.txt"));
    }
    m_window->close();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_prompts->questions, QStringList());
}

void tst_TableQuestion::exportOntoAnExistingFileAsks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("written");
    for (const char *command : {"Экспорт CSV...", "Экспорт в Excel..."}) {
        const QString name = QString::fromUtf8(command);
        QTest::addRow("%s, new file: no question", command) << name << false << QString() << true;
        QTest::addRow("%s, existing, Заменить", command) << name << true << "Заменить" << true;
        QTest::addRow("%s, existing, Отмена", command) << name << true << "Отмена" << false;
        QTest::addRow("%s, existing, Escape", command) << name << true << "Escape" << false;
        QTest::addRow("%s, existing, Return keeps it", command) << name << true << "Return" << false;
    }
}

void tst_TableQuestion::exportOntoAnExistingFileAsks()
{
    QFETCH(QString, command);
    QFETCH(bool, exists);
    QFETCH(QString, answer);
    QFETCH(bool, written);
    typeCard(QStringLiteral("4242"), QStringLiteral("Ivanov"));
    const bool excel = command.contains(QStringLiteral("Excel"));
    const QString path = m_dir->filePath(excel ? QStringLiteral("staff.xlsx") : QStringLiteral("staff.csv"));
    const QByteArray old = "old;content\r\n";
    if (exists)
        WriteAll(path, old);
    m_prompts->saveAnswer = path;

    std::unique_ptr<BoxAnswer> box;
    if (exists)
        box = std::make_unique<BoxAnswer>(answer);
    ChooseMenuItem(*m_window, "N6", command);
    if (box) {
        QTRY_VERIFY(box->answered);
        QVERIFY2(box->text.contains(QDir::toNativeSeparators(path)), qPrintable(box->text));
    }
    QCOMPARE(m_prompts->questions.size(), exists ? 1 : 0);
    const QByteArray content = ReadAll(path);
    if (!written)
        QCOMPARE(content, old);
    else if (excel)
        QVERIFY2(content.startsWith("PK\x03\x04"), content.left(16).toHex().constData()); // a zip package
    else
        QVERIFY2(content.contains("Ivanov;") && content.contains("4242"), content.constData());
}

QTEST_MAIN(tst_TableQuestion)
#include "tst_tablequestion.moc"
