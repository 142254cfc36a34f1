// The window under Wine with our OVUSB.dll against reader-emulator on a COM
// port, driven as a person does: the reader comes up in the window with the
// settings it holds, new settings are typed and saved, a table of 250 cards
// is imported from a CSV file through the "Сервис" menu, written with
// "Сохранить карты" and read back with "Считать карты"; what the reader
// keeps is checked in the emulator's state file, record by record.
//
// wine-e2e.sh starts the emulator and maps the port; it tells this program,
// by the environment:
//   READER_WINE_SERIAL      the emulated reader's serial number
//   READER_WINE_STATE       the emulator's state file (a Windows path)
//   READER_WINE_SETTINGS    the settings the reader holds at the start:
//                           "mode,address,speed", e.g. "1,2A,19200"
//   READER_WINE_SCREENSHOT  optional: a PNG file for a picture of the window
//                           with the table it has just written
#include "cards/cardtablemodel.h"
#include "offscreenscreen.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "testdatafolder.h"
#include "window/mainwindow.h"
#include "windowclicks.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace {

// A COM port under Wine answers more slowly than a pseudo-terminal on Linux.
constexpr int ConnectMs = 30000;
constexpr int TransferMs = 60000;
constexpr int TableSize = 250;

// What the window saves: the mode box's item 0, a station address and a
// speed of the box's own, each unlike what the reader holds at the start.
constexpr int SavedMode = 0;
const QString SavedAddress = QStringLiteral("3C");
const QString SavedSpeed = QStringLiteral("57600");

struct Card
{
    QString surname;
    quint64 number;
    QString outputs; // "4321": outputs 4 to 1, each 0, 1 or 2
};

// 250 cards in no order, numbers from small to the largest a reader keeps,
// every output action at every output.
QList<Card> CardsToWrite()
{
    const QStringList surnames{QStringLiteral("Иванов"),   QStringLiteral("Петрова"),  QStringLiteral("Смирнов"),
                               QStringLiteral("Кузнецова"), QStringLiteral("Попов"),    QStringLiteral("Соколова"),
                               QStringLiteral("Лебедев"),  QStringLiteral("Козлова"), QStringLiteral("Новиков"),
                               QStringLiteral("Морозова")};
    const QString initials = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЭЮЯ");
    QList<Card> cards;
    for (int i = 0; i < TableSize; ++i) {
        const quint64 number = 700000000000ull + quint64((i * 97) % TableSize) * 7919ull;
        QString outputs;
        for (int output = 0; output < 4; ++output)
            outputs += QChar(u'0' + (i / (output + 1)) % 3);
        cards.append({surnames.at(i % surnames.size()) + QLatin1Char(' ') + initials.at(i / surnames.size()) + QLatin1Char('.'),
                      number, outputs});
    }
    cards[3].number = 18446744073709551615ull;
    cards[4].number = 4294967296ull;
    cards[5].number = 1;
    return cards;
}

// The reader's 12-byte record of a card, worked out here rather than by the
// tool's own code: the number as 8 bytes, then the outputs as 4, both least
// significant byte first; 3 bits an output, output 1 lowest.
QByteArray Record(quint64 number, quint32 packedOutputs)
{
    QByteArray bytes;
    for (int i = 0; i < 8; ++i)
        bytes.append(char(number >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        bytes.append(char(packedOutputs >> (8 * i)));
    return bytes;
}

quint32 Packed(const QString &outputs)
{
    quint32 packed = 0;
    for (int output = 0; output < 4; ++output)
        packed |= quint32(outputs.at(3 - output).digitValue()) << (3 * output);
    return packed;
}

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

class tst_WineWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void readerComesUpWithItsSettings();
    void savedSettingsReachTheReader();
    void cardTableWrittenAndReadBack();

private:
    QString log() const { return m_window->findChild<QTextEdit *>("mLog")->toPlainText(); }
    template<typename T>
    T *child(const char *name) const
    {
        T *found = m_window->findChild<T *>(name);
        if (!found)
            qFatal("the window has no %s", name);
        return found;
    }
    QByteArray stateFile() const;
    // The emulator's state lines "key=value" named key, in their order.
    QStringList stateValues(const QString &key) const;

    QString m_serial;
    QString m_statePath;
    QStringList m_startSettings;
    std::unique_ptr<RecordingPrompts> m_prompts;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_files;
};

void tst_WineWindow::initTestCase()
{
    m_serial = Env("READER_WINE_SERIAL");
    m_statePath = Env("READER_WINE_STATE");
    m_startSettings = Env("READER_WINE_SETTINGS").split(QLatin1Char(','));
    QVERIFY2(!m_serial.isEmpty() && !m_statePath.isEmpty() && m_startSettings.size() == 3,
             "run by wine-e2e.sh: READER_WINE_SERIAL, READER_WINE_STATE and READER_WINE_SETTINGS");
    QVERIFY(m_files.isValid());
    m_prompts = std::make_unique<RecordingPrompts>();
    // The real window as the tool starts it: the bridge from beside the
    // executable, CR.ini and the card list in a folder of the test's own.
    m_window = std::make_unique<MainWindow>(MainWindow::BridgeLoader{}, TestDataFolder());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_WineWindow::cleanupTestCase()
{
    m_window.reset();
    m_prompts.reset();
}

QByteArray tst_WineWindow::stateFile() const
{
    QFile file(m_statePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList tst_WineWindow::stateValues(const QString &key) const
{
    QStringList values;
    const QString prefix = key + QLatin1Char('=');
    for (const QString &line : QString::fromUtf8(stateFile()).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            values << line.mid(prefix.size()).trimmed();
    }
    return values;
}

// The reader on the COM port is opened by the window on its own, its serial
// number shown, and the settings it holds read into the Settings tab.
void tst_WineWindow::readerComesUpWithItsSettings()
{
    QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("ModBusSpeed Ok")), qPrintable(log()), ConnectMs);
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(child<QLabel>("Panel1")->text(), m_serial);
    QVERIFY(child<QPushButton>("btSort")->isEnabled());
    QVERIFY(child<QPushButton>("btSaveConfig")->isEnabled());
    QCOMPARE(QString::number(child<QComboBox>("cbDevMode")->currentIndex()), m_startSettings.at(0));
    QCOMPARE(child<QLineEdit>("edModBusAddr")->text(), m_startSettings.at(1));
    QCOMPARE(child<QComboBox>("cbModBusSpeed")->currentText(), m_startSettings.at(2));
}

// Mode, address and speed chosen with the keyboard on the Settings tab and
// "Сохранить настройки" clicked: the reader saves them.
void tst_WineWindow::savedSettingsReachTheReader()
{
    auto *tabs = child<QTabWidget>("pcCardControl");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QCOMPARE(tabs->currentIndex(), 1);

    auto *mode = child<QComboBox>("cbDevMode");
    mode->setFocus();
    while (mode->currentIndex() > SavedMode)
        QTest::keyClick(mode, Qt::Key_Up);
    QCOMPARE(mode->currentIndex(), SavedMode);

    auto *address = child<QLineEdit>("edModBusAddr");
    address->setFocus();
    QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(address, Qt::Key_Delete);
    QTest::keyClicks(address, SavedAddress);
    QCOMPARE(address->text(), SavedAddress);

    auto *speed = child<QComboBox>("cbModBusSpeed");
    speed->setFocus();
    const int target = speed->findText(SavedSpeed);
    QVERIFY(target >= 0);
    for (int i = 0; i < speed->count() && speed->currentIndex() != target; ++i)
        QTest::keyClick(speed, speed->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(speed->currentText(), SavedSpeed);

    QTest::mouseClick(child<QPushButton>("btSaveConfig"), Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("SaveConfig Ok")), qPrintable(log()), ConnectMs);
    QVERIFY(ReaderSettled(*m_window));
    QVERIFY(m_prompts->boxes.isEmpty());

    QCOMPARE(stateValues(QStringLiteral("mode")), QStringList{QString::number(SavedMode)});
    QCOMPARE(stateValues(QStringLiteral("address")), QStringList{SavedAddress});
    QCOMPARE(stateValues(QStringLiteral("speed")), QStringList{SavedSpeed});
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    QCOMPARE(tabs->currentIndex(), 0);
}

// A CSV file of 250 cards through "Импорт CSV...", "Сохранить карты", then
// "Считать карты": the reader holds every card's record as written (in card
// number order, as the tool sends them), and the grid shows the table read
// back in that order.
void tst_WineWindow::cardTableWrittenAndReadBack()
{
    const QList<Card> cards = CardsToWrite();
    QByteArray csv = "\xEF\xBB\xBF" + QStringLiteral("Фамилия;Выходы;Номер карты\r\n").toUtf8();
    for (int i = 0; i < cards.size(); ++i)
        csv += QStringLiteral("%1;%2;%3\r\n").arg(cards[i].surname, cards[i].outputs).arg(cards[i].number).toUtf8();
    const QString csvPath = m_files.filePath(QStringLiteral("карты.csv"));
    QFile file(csvPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(csv), csv.size());
    file.close();

    m_prompts->openAnswer = csvPath;
    ChooseMenuItem(*m_window, "N6", QStringLiteral("Импорт CSV..."));
    const cards::CardTableModel &table = m_window->cardTable();
    QCOMPARE(table.entryCount(), TableSize);
    QCOMPARE(table.cell(3, cards::ColumnCardNumber), QStringLiteral("18446744073709551615"));
    QCOMPARE(table.cell(TableSize - 1, cards::ColumnSurname), cards.last().surname);

    QTest::mouseClick(child<QPushButton>("btSort"), Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("Записано карт - %1").arg(TableSize)), qPrintable(log()),
                              TransferMs);
    QVERIFY(ReaderSettled(*m_window));
    // A picture of the window as a person sees it now: the reader attached,
    // the table just written in the grid, a card with outputs of every
    // action chosen.
    const QString screenshot = Env("READER_WINE_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        auto *grid = child<QTableView>("Family");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(table.index(8, cards::ColumnCardNumber)).center());
        QTest::qWait(200);
        QVERIFY2(m_window->grab().save(screenshot, "PNG"), qPrintable(screenshot));
    }

    QList<Card> sorted = cards;
    std::sort(sorted.begin(), sorted.end(), [](const Card &a, const Card &b) { return a.number < b.number; });
    QByteArray expected;
    for (const Card &card : sorted)
        expected += Record(card.number, Packed(card.outputs));
    // The emulator keeps the records it was sent as "card=number,outputs".
    QByteArray held;
    for (const QString &value : stateValues(QStringLiteral("card"))) {
        const QStringList parts = value.split(QLatin1Char(','));
        QCOMPARE(parts.size(), 2);
        bool numberOk = false;
        bool outputsOk = false;
        held += Record(parts[0].toULongLong(&numberOk), parts[1].toUInt(&outputsOk));
        QVERIFY2(numberOk && outputsOk, qPrintable(value));
    }
    QCOMPARE(held.size(), expected.size());
    for (qsizetype at = 0; at < expected.size(); at += 12)
        QVERIFY2(held.mid(at, 12) == expected.mid(at, 12),
                 qPrintable(QStringLiteral("record %1: %2, expected %3")
                                .arg(at / 12 + 1)
                                .arg(QString::fromLatin1(held.mid(at, 12).toHex()))
                                .arg(QString::fromLatin1(expected.mid(at, 12).toHex()))));

    const qsizetype before = log().size();
    QTest::mouseClick(child<QPushButton>("Button4"), Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(log().mid(before).contains(QStringLiteral("Считано карт - %1").arg(TableSize)),
                              qPrintable(log()), TransferMs);
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(table.entryCount(), TableSize);
    for (int row = 0; row < TableSize; ++row) {
        QCOMPARE(table.cell(row, cards::ColumnCardNumber), QString::number(sorted[row].number));
        QCOMPARE(table.cell(row, cards::ColumnOutputs), sorted[row].outputs);
    }

}

// A screen large enough for the window at its own size, as on a laptop.
READER_TEST_MAIN_ON_SCREEN(tst_WineWindow, 1366, 768, 1.0)
#include "tst_wine_window.moc"
