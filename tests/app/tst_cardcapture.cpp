/*
 * Drives a real main window through polled card numbers, button clicks, box choices and key
 * presses, then checks the new-card list, the card table, the output boxes and the log. Every test
 * gets its own script, prompts and window, with the window's timer stopped, so a poll happens only
 * when a test asks for one. A poll queues one scripted reply and runs the session's polling at
 * once, so its effects can be compared right after the call. The last row of the table is the
 * entry row, which is why row counts here are one above the number of cards.
 */
#include "cards/cardtablemodel.h"
#include "cards/newcardcapture.h"
#include "logcolours.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"
#include "recordingprompts.h"
#include "testdatafolder.h"
#include "scriptedbridge.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

// New-card capture and card grid editing on the real main window, with a
// scripted reader.
class tst_CardCapture : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pollSequences_data();
    void pollSequences();
    void pollWithoutLibraryCallsNothing();
    void newCardListIsBounded();
    void copyRefusesNumbersInTable();
    void copyStopsAtTableLimit();
    void copyAndRemoveWithNothingSelected();
    void removeSelected();
    void outputBoxesFollowCurrentRowAndEditIt();
    void deleteButtonKeepsEntryRow();
    void deleteKeepsCurrentRowAndBoxes();
    void typedNumberCommittedWithEnter();
    void enterInMiddleMovesDown();

private:
    // The texts of the new-card list in order, with "*" appended to each selected one.
    QStringList items() const;
    QStringList logLines() const;
    void poll(const QByteArray &value);
    QListWidget *list() const { return m_window->findChild<QListWidget *>("lbReadingCard"); }
    QTableView *grid() const { return m_window->findChild<QTableView *>("Family"); }
    QComboBox *box(int output) const
    {
        // Outputs are numbered from 1, and box 1 belongs to the last character of a row's outputs
        // text.
        return m_window->findChild<QComboBox *>(QStringLiteral("cbOut%1").arg(output));
    }

    // Created in init() and deleted in cleanup(), so they are valid only while a test runs.
    ScriptedBridge *m_script = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    MainWindow *m_window = nullptr;
};

// Qt Test calls this before each test function and each data row, so no list entry, log line or
// last polled number carries over.
void tst_CardCapture::init()
{
    m_script = new ScriptedBridge;
    m_prompts = new RecordingPrompts;
    m_window = new MainWindow([this] { return m_script->table(); }, TestDataFolder());
    m_window->session().supervisor().Timer1.stop();
    // The bridge is put in place directly, so polling works without a connection being made first.
    m_window->session().link().bridge = m_script->table();
    // Whatever the window logged while being built is dropped, so that tests can compare the log
    // from its first line.
    m_window->findChild<QTextEdit *>("mLog")->clear();
}

void tst_CardCapture::cleanup()
{
    // The window goes first, since its lambda and its link refer to the script.
    delete m_window;
    delete m_prompts;
    delete m_script;
}

QStringList tst_CardCapture::items() const
{
    QStringList texts;
    for (int i = 0; i < list()->count(); ++i)
        texts << list()->item(i)->text() + (list()->item(i)->isSelected() ? "*" : "");
    return texts;
}

QStringList tst_CardCapture::logLines() const
{
    QStringList lines = m_window->findChild<QTextEdit *>("mLog")->toPlainText().split('\n');
    // Splitting an empty log gives one empty string; removing empty lines makes it compare equal
    // to an empty list.
    lines.removeAll(QString());
    return lines;
}

void tst_CardCapture::poll(const QByteArray &value)
{
    // Assigning replaces the whole queue, so a reply left over from an earlier poll cannot be
    // taken for this one.
    m_script->queuedReplies = {"CARDNUMBER=" + value + ";"};
    m_window->session().PollNow();
}

void tst_CardCapture::pollSequences_data()
{
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("log");

    const QString fresh = QStringLiteral("Новая карта считана");
    const QString again = QStringLiteral("Карта уже есть в списке новых карт");
    // A card lying on the reader is reported by every poll but acted on once, so three equal
    // replies give one item and one line.
    QTest::newRow("same card held") << QByteArrayList{"555", "555", "555"} << QStringList{"555*"}
                                    << QStringList{fresh};
    // The 0 in between means the card was taken away, so the second 555 is a new event. It is
    // still in the list, hence the second message and no second item.
    QTest::newRow("A, 0, A") << QByteArrayList{"555", "0", "555"} << QStringList{"555*"}
                             << QStringList{fresh, again};
    // A newly added card is selected without deselecting the earlier ones, so both carry the star.
    QTest::newRow("A, B, A") << QByteArrayList{"555", "777", "555"} << QStringList{"555*", "777*"}
                             << QStringList{fresh, fresh, again};
    // Numbers are compared by value: 0042 is the card 42 still being held, so nothing is logged.
    // In the next row a 0 separates the two, and 0042 is then found in the list as 42.
    QTest::newRow("0042 right after 42") << QByteArrayList{"42", "0042"} << QStringList{"42*"}
                                         << QStringList{fresh};
    QTest::newRow("0042 after 42 and 0") << QByteArrayList{"42", "0", "0042"} << QStringList{"42*"}
                                         << QStringList{fresh, again};
    QTest::newRow("no card, empty") << QByteArrayList{"0", ""} << QStringList{} << QStringList{};
    // A reply that names no card number is neither a card nor "no card": a
    // red line names it, once while it stays, and nothing is taken.
    const auto notACard = [](const char *reply) {
        // The reply is quoted exactly as it was sent, so the expected line is built from the same
        // text.
        return QStringLiteral("Считыватель сообщил номер карты «%1»: это не номер карты (целое от 0 до "
                              "18446744073709551615); карта не взята")
            .arg(QLatin1String(reply));
    };
    QTest::newRow("not a number") << QByteArrayList{"12ab"} << QStringList{} << QStringList{notACard("12ab")};
    QTest::newRow("negative, said once while it stays") << QByteArrayList{"-5", "-5", "-5"} << QStringList{}
                                                       << QStringList{notACard("-5")};
    QTest::newRow("23 digits") << QByteArrayList{"12345678901234567890123"} << QStringList{}
                               << QStringList{notACard("12345678901234567890123")};
    // This is 2 to the power of 64, the first value that no longer fits 64 unsigned bits; the last
    // row of this table holds the largest one that does.
    QTest::newRow("one above the unsigned range") << QByteArrayList{"18446744073709551616"} << QStringList{}
                                                  << QStringList{notACard("18446744073709551616")};
    // A good card in between ends the silence about a repeated bad reply, so -5 is named a second
    // time.
    QTest::newRow("said again after a card") << QByteArrayList{"-5", "555", "-5"} << QStringList{"555*"}
                                             << QStringList{notACard("-5"), fresh, notACard("-5")};
    QTest::newRow("card after a bad reply is taken") << QByteArrayList{"555", "-5", "777"}
                                                     << QStringList{"555*", "777*"}
                                                     << QStringList{fresh, notACard("-5"), fresh};
    // Only comparison goes by value; the list keeps the text itself, with its leading space and
    // zeros.
    QTest::newRow("number kept as sent") << QByteArrayList{" 0099"} << QStringList{" 0099*"}
                                         << QStringList{fresh};
    QTest::newRow("above the signed range") << QByteArrayList{"18446744073709551615"}
                                            << QStringList{"18446744073709551615*"} << QStringList{fresh};
}

void tst_CardCapture::pollSequences()
{
    QFETCH(QByteArrayList, values);
    QFETCH(QStringList, items);
    QFETCH(QStringList, log);
    for (const QByteArray &value : values)
        poll(value);
    // The fetched variable hides the member function of the same name, so the call needs "this".
    QCOMPARE(this->items(), items);
    QCOMPARE(logLines(), log);
    // Each poll sends exactly one question, even when its reply is a repeat or is refused.
    QCOMPARE(m_script->callsStartingWith("Write"), QStringList(values.size(), "Write CARDNUMBER=?;"));
}

// However long the tool runs, the list holds no more numbers than the table
// takes; a further card is refused with a red line, and one deleted makes room.
void tst_CardCapture::newCardListIsBounded()
{
    // The numbers start at 1001 and are all different, so each poll adds an item and none is taken
    // for a repeat.
    for (int i = 1; i <= cards::MaxNewCards; ++i)
        poll(QByteArray::number(1000 + i));
    QCOMPARE(list()->count(), cards::MaxNewCards);
    m_window->findChild<QTextEdit *>("mLog")->clear();

    poll("99999");
    QCOMPARE(list()->count(), cards::MaxNewCards);
    QCOMPARE(logLines(), QStringList{QStringLiteral("Список новых карт заполнен (250): карта 99999 не добавлена")});
    QCOMPARE(RedLogLines(*m_window->findChild<QTextEdit *>("mLog")), logLines());

    // Every polled card was added selected, so without this the button would empty the whole list
    // instead of removing one item.
    list()->clearSelection();
    list()->item(0)->setSelected(true);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTest::mouseClick(m_window->findChild<QPushButton *>("DelButton2"), Qt::LeftButton);
    // The refused 99999 was the last number polled. Reporting no card first makes the next 99999 a
    // new event rather than the same card still held.
    poll("0");
    poll("99999");
    QCOMPARE(list()->count(), cards::MaxNewCards);
    QCOMPARE(list()->item(list()->count() - 1)->text(), QStringLiteral("99999"));
}

void tst_CardCapture::pollWithoutLibraryCallsNothing()
{
    // With no bridge set, a poll has to return before it reaches any library call.
    m_window->session().link().bridge = nullptr;
    m_window->session().PollNow();
    QVERIFY(m_script->calls.isEmpty());

    // Right after a connection the marker number counts as a repeat; the
    // first real card after it is acted on, even one seen before.
    m_window->session().link().bridge = m_script->table();
    poll("555");
    m_window->session().link().LastPolledCard = ConnectedPollMarker;
    poll("1099511627775");
    poll("555");
    // 555 was polled twice and logged twice, because the last polled number was overwritten in
    // between. The marker number itself left neither an item nor a log line.
    QCOMPARE(items(), QStringList{"555*"});
    QCOMPARE(logLines(), QStringList({"Новая карта считана", "Карта уже есть в списке новых карт"}));
}

void tst_CardCapture::copyRefusesNumbersInTable()
{
    cards::CardTableModel &table = m_window->cardTable();
    // Three rows mean two cards and the entry row, which already holds a surname but no number.
    table.setRowCount(3);
    table.setCell(0, cards::ColumnCardNumber, "100");
    table.setCell(0, cards::ColumnOutputs, "0000");
    table.setCell(1, cards::ColumnCardNumber, "200");
    table.setCell(1, cards::ColumnOutputs, "1202");
    table.setCell(2, cards::ColumnSurname, "Иванов"); // typed into the entry row
    for (const char *value : {"300", "0200", "400"})
        poll(value);

    m_window->findChild<QPushButton *>("Button1")->click();

    // Of the three selected numbers 0200 is refused, as it equals 200 in the table, so two rows
    // are added to three. The first copied card fills the entry row and keeps the surname typed
    // there, the next gets a row of its own, and an empty entry row follows.
    QCOMPARE(table.rowCount(), 5);
    QCOMPARE(table.row(2), (cards::CardRow{"  3", "Иванов", "0000", "300"}));
    QCOMPARE(table.row(3), (cards::CardRow{"  4", "", "0000", "400"}));
    QCOMPARE(table.row(4), (cards::CardRow{}));
    // The first three lines come from the three polls and are skipped.
    QCOMPARE(logLines().mid(3), QStringList({"Копирование новых карт в список", "Номер 200 уже есть в списке"}));
    // The row found became current and the output boxes show its outputs.
    QCOMPARE(grid()->currentIndex().row(), 1);
    // The outputs text "1202" is read from the right: output 1 is 2, output 2 is 0, output 3 is 2
    // and output 4 is 1.
    QCOMPARE(box(1)->currentIndex(), 2);
    QCOMPARE(box(2)->currentIndex(), 0);
    QCOMPARE(box(3)->currentIndex(), 2);
    QCOMPARE(box(4)->currentIndex(), 1);
    // Copying leaves the new-card list as it was, including the number refused.
    QCOMPARE(items(), QStringList({"300", "0200", "400"}));
}

void tst_CardCapture::copyStopsAtTableLimit()
{
    cards::CardTableModel &table = m_window->cardTable();
    // The last of these rows is the entry row, so the table holds one card less than the limit and
    // there is room for just one more.
    table.setRowCount(cards::MaxCards);
    for (int row = 0; row < cards::MaxCards - 1; ++row)
        table.setCell(row, cards::ColumnCardNumber, QString::number(row + 1000));
    poll("1");
    poll("2");
    m_window->findChild<QPushButton *>("Button1")->click();

    // Card 1 took the last free place, and the row above the limit is the new entry row. Card 2
    // was refused with the message checked below.
    QCOMPARE(table.rowCount(), cards::MaxCards + 1);
    QCOMPARE(table.cell(cards::MaxCards - 1, cards::ColumnCardNumber), QStringLiteral("1"));
    QCOMPARE(table.cell(cards::MaxCards - 1, cards::ColumnOrdinal), QStringLiteral("250"));
    QCOMPARE(logLines().last(), QStringLiteral("Число карт больше 250"));
    QCOMPARE(items(), QStringList({"1", "2"}));
}

void tst_CardCapture::copyAndRemoveWithNothingSelected()
{
    poll("5");
    list()->clearSelection();
    m_window->findChild<QPushButton *>("Button1")->click();
    m_window->findChild<QPushButton *>("DelButton2")->click();
    // The first line belongs to the poll; each button then explains itself and changes nothing.
    QCOMPARE(logLines().mid(1), QStringList({"Карты не выделены", "Новые карты не выделены"}));
    QCOMPARE(m_window->cardTable().rowCount(), 1);
    QCOMPARE(items(), QStringList{"5"});
}

void tst_CardCapture::removeSelected()
{
    for (const char *value : {"1", "2", "3"})
        poll(value);
    // All three items are selected after polling, so deselecting the first leaves 2 and 3 to be
    // removed.
    list()->item(0)->setSelected(false);
    m_window->findChild<QPushButton *>("DelButton2")->click();
    QCOMPARE(items(), QStringList{"1"});
    QCOMPARE(logLines().last(), QStringLiteral("Карты удалены"));
}

void tst_CardCapture::outputBoxesFollowCurrentRowAndEditIt()
{
    cards::CardTableModel &table = m_window->cardTable();
    table.setRowCount(3);
    table.setCell(0, cards::ColumnOutputs, "2222");
    table.setCell(1, cards::ColumnOutputs, "abc");
    m_window->show();

    grid()->setCurrentIndex(table.index(0, 1));
    QCOMPARE(box(3)->currentIndex(), 2);
    // The user picks "pulse" for output 3: only its character changes.
    box(3)->activated(1);
    QCOMPARE(table.cell(0, cards::ColumnOutputs), QStringLiteral("2122"));

    // Moving to a row sets the boxes without writing to the table.
    grid()->setCurrentIndex(table.index(1, 1));
    QCOMPARE(table.cell(1, cards::ColumnOutputs), QStringLiteral("abc"));
    // "abc" is no valid outputs text, so the box shows 0 while the cell keeps its text. The first
    // choice then starts from 0000 and gives 0100.
    QCOMPARE(box(3)->currentIndex(), 0);
    box(3)->activated(1);
    QCOMPARE(table.cell(1, cards::ColumnOutputs), QStringLiteral("0100"));

    // Typing an item's text into a box counts as choosing it.
    QTest::keyClicks(box(1)->lineEdit(), "x");
    QCOMPARE(table.cell(1, cards::ColumnOutputs), QStringLiteral("0100"));
    box(1)->lineEdit()->setText(QStringLiteral("2 - удерживать"));
    // setText() does not emit textEdited(), which Qt sends only for edits by the user, so the
    // signal is emitted by hand.
    emit box(1)->lineEdit()->textEdited(box(1)->lineEdit()->text());
    QCOMPARE(table.cell(1, cards::ColumnOutputs), QStringLiteral("0102"));
}

void tst_CardCapture::deleteButtonKeepsEntryRow()
{
    cards::CardTableModel &table = m_window->cardTable();
    table.setRowCount(2);
    table.setCell(0, cards::ColumnCardNumber, "7");
    table.setCell(1, cards::ColumnCardNumber, "typed");
    // Row 1 is the last one and so the entry row; the button leaves it alone even though something
    // is typed in it.
    grid()->setCurrentIndex(table.index(1, 3));
    m_window->findChild<QPushButton *>("btDel")->click();
    QCOMPARE(table.rowCount(), 2);

    grid()->setCurrentIndex(table.index(0, 3));
    m_window->findChild<QPushButton *>("btDel")->click();
    QCOMPARE(table.rowCount(), 1);
    // With the only card gone, the entry row moves up to row 0 with its typed text and still has
    // no ordinal.
    QCOMPARE(table.row(0), (cards::CardRow{"", "", "", "typed"}));
}

void tst_CardCapture::deleteKeepsCurrentRowAndBoxes()
{
    cards::CardTableModel &table = m_window->cardTable();
    table.setRowCount(4);
    // The neighbouring rows have outputs other than 0000, so boxes refreshed from either of them
    // would show up in the last check. Row 2, for instance, would put 2 in box 1 and 1 in box 2.
    table.setCell(0, cards::ColumnOutputs, "2001");
    table.setCell(1, cards::ColumnOutputs, "0000");
    table.setCell(1, cards::ColumnCardNumber, "777");
    table.setCell(2, cards::ColumnOutputs, "0012");
    table.setCell(2, cards::ColumnCardNumber, "888");
    m_window->show();
    grid()->setCurrentIndex(table.index(1, cards::ColumnCardNumber));
    QCOMPARE(box(1)->currentIndex(), 0);

    m_window->findChild<QPushButton *>("btDel")->click();

    // The current row keeps its index and now shows the next entry; the
    // boxes still show the deleted row's outputs, as no move took place.
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.cell(1, cards::ColumnCardNumber), QStringLiteral("888"));
    // The row that moved up is renumbered, from 3 to 2.
    QCOMPARE(table.cell(1, cards::ColumnOrdinal), QStringLiteral("  2"));
    QCOMPARE(grid()->currentIndex(), table.index(1, cards::ColumnCardNumber));
    for (int output = 1; output <= 4; ++output)
        QCOMPARE(box(output)->currentIndex(), 0);
}

void tst_CardCapture::typedNumberCommittedWithEnter()
{
    m_window->show();
    // Keyboard focus is needed here, as the editor is found through the application's focus
    // widget, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    cards::CardTableModel &table = m_window->cardTable();
    grid()->setFocus();
    grid()->setCurrentIndex(table.index(0, cards::ColumnCardNumber));

    // Typing opens the in-place editor; Enter ends the edit with the text
    // kept and commits the entry row. The keys go where the keyboard sends
    // them: the first to the grid, the rest to the editor it opened.
    QTest::keyClick(grid(), '1');
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    QTest::keyClicks(editor, "2345");
    QTest::keyClick(editor, Qt::Key_Return);

    // Committing the entry row gives it an ordinal and the outputs 0000, appends a new empty entry
    // row and makes that one current.
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.row(0), (cards::CardRow{"  1", "", "0000", "12345"}));
    QCOMPARE(grid()->currentIndex().row(), 1);
    QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));

    // A second Enter, with no cell being edited, commits the new entry row
    // as it stands, as Enter on the entry row always does.
    QTest::keyClick(grid(), Qt::Key_Enter, Qt::ShiftModifier);
    QCOMPARE(table.rowCount(), 3);
    // Even a row without a number is accepted, and it gets the same ordinal and default outputs.
    QCOMPARE(table.row(1), (cards::CardRow{"  2", "", "0000", ""}));
    QCOMPARE(table.row(0), (cards::CardRow{"  1", "", "0000", "12345"}));
}

void tst_CardCapture::enterInMiddleMovesDown()
{
    cards::CardTableModel &table = m_window->cardTable();
    table.setRowCount(3);
    table.setCell(0, cards::ColumnOutputs, "12");
    table.setCell(1, cards::ColumnOutputs, "0021");
    m_window->show();
    grid()->setFocus();
    grid()->setCurrentIndex(table.index(0, cards::ColumnOutputs));
    QTest::keyClick(grid(), Qt::Key_Return);
    // Leaving the row pads its outputs on the left to four characters, so "12" becomes "0012" and
    // keeps its meaning for outputs 1 and 2.
    QCOMPARE(table.cell(0, cards::ColumnOutputs), QStringLiteral("0012"));
    QCOMPARE(grid()->currentIndex().row(), 1);
    // The boxes now follow row 1: "0021" gives 1 for output 1 and 2 for output 2, the reverse of
    // what row 0 would show.
    QCOMPARE(box(1)->currentIndex(), 1);
    QCOMPARE(box(2)->currentIndex(), 2);
    // Enter adds a row only when pressed on the entry row; here it just moves down.
    QCOMPARE(table.rowCount(), 3);
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included at
// the end of the same file.
QTEST_MAIN(tst_CardCapture)
#include "tst_cardcapture.moc"
