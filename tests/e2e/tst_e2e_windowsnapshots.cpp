// What the window keeps of a reader before it writes, driven as a person
// does (the buttons and the Сервис menu) against reader-emulator: each write
// leaves a snapshot of the reader's table and settings as they were, the log
// shows the table's fingerprint, and a write whose snapshot cannot be made
// goes only when the user says so.
#include "emulatorprocess.h"
#include "window/mainwindow.h"
#include "reader/readersession.h"
#include "cards/cardtablemodel.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "testdatafolder.h"
#include "windowclicks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

constexpr int ConnectMs = 15000;
constexpr char Serial[] = "WINSNAP";

// The reader's table, records in the order it keeps them, hexadecimal:
// 4294967296 with outputs word 5266 (no code the grid shows), 77 with 0001.
const QByteArray HeldState = "mode=1\naddress=0A\nspeed=57600\ncard=4294967296,5266\ncard=77,1\n";
const QString HeldRecords = QStringLiteral("000000000100000092140000" "4d0000000000000001000000");
// The table written, sorted as it goes: 555 with 2000 (word 1024), 666 with 0001.
const QList<cards::CardRow> Written{{"  1", "Иванов", "0001", "666"}, {"  2", "Петров", "2000", "555"}};
const QString WrittenRecords = QStringLiteral("2b0200000000000000040000" "9a0200000000000001000000");
const QByteArray WrittenState = "card=555,1024\ncard=666,1\n";

QString FingerprintOfRecords(const QString &hex)
{
    // Worked out here on its own: the records sorted by card number (the
    // first 8 bytes, little-endian; no number repeats here), SHA-256, 8 digits.
    QList<QByteArray> records;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    for (qsizetype at = 0; at < bytes.size(); at += 12)
        records << bytes.mid(at, 12);
    std::sort(records.begin(), records.end(), [](const QByteArray &a, const QByteArray &b) {
        quint64 x = 0, y = 0;
        for (int i = 7; i >= 0; --i) {
            x = (x << 8) | quint8(a[i]);
            y = (y << 8) | quint8(b[i]);
        }
        return x < y;
    });
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &record : records)
        hash.addData(record);
    return QString::fromLatin1(hash.result().toHex().left(8));
}

} // namespace

class tst_E2eWindowSnapshots : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writesKeepWhatTheReaderHeld();
    void readShowsTheFingerprint();
    void noSnapshotAsksFirst_data();
    void noSnapshotAsksFirst();

private:
    void startWindow(const QStringList &arguments = {});
    void click(const char *button);
    QString log() const { return m_window->findChild<QTextEdit *>("mLog")->toPlainText().trimmed(); }
    QString snapshotFolder() const { return m_runtime->filePath(QStringLiteral("snapshots")); }
    QStringList snapshots() const
    {
        return QDir(snapshotFolder() + QLatin1Char('/') + Serial).entryList(QDir::Files, QDir::Name);
    }
    QJsonObject snapshot(const QString &name) const;
    QByteArray state() const;

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EmulatorProcess> m_emulator;
    std::unique_ptr<RecordingPrompts> m_prompts;
    MainWindow *m_window = nullptr;
};

void tst_E2eWindowSnapshots::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_prompts = std::make_unique<RecordingPrompts>();
    m_emulator = std::make_unique<EmulatorProcess>();
}

void tst_E2eWindowSnapshots::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_emulator.reset();
    m_prompts.reset();
    m_runtime.reset();
}

void tst_E2eWindowSnapshots::startWindow(const QStringList &arguments)
{
    QFile file(m_runtime->filePath(QStringLiteral("state.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(HeldState);
    file.close();
    QVERIFY2(m_emulator->start(QStringList{"--serial", Serial, "--state", file.fileName()} + arguments),
             m_emulator->errorOutput());
    m_window = new MainWindow({}, TestDataFolder());
    // As the program sets it up (main.cpp), in a folder of the test's own.
    m_window->session().SetSnapshotFolder(snapshotFolder());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("ModBusSpeed Ok")), ConnectMs);
    QVERIFY(ReaderSettled(*m_window));
    m_window->cardTable().LoadRows(Written);
}

void tst_E2eWindowSnapshots::click(const char *button)
{
    auto *pushed = m_window->findChild<QPushButton *>(button);
    QVERIFY(pushed);
    QTest::mouseClick(pushed, Qt::LeftButton);
    QVERIFY(ReaderSettled(*m_window));
}

QJsonObject tst_E2eWindowSnapshots::snapshot(const QString &name) const
{
    QFile file(snapshotFolder() + QLatin1Char('/') + Serial + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QByteArray tst_E2eWindowSnapshots::state() const
{
    QFile file(m_runtime->filePath(QStringLiteral("state.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Сохранить карты", then "Сохранить настройки", then Сервис → "Записать и
// проверить": each leaves a snapshot of what the reader held just before,
// records byte for byte and settings as they were.
void tst_E2eWindowSnapshots::writesKeepWhatTheReaderHeld()
{
    startWindow();
    click("btSort");
    QVERIFY2(log().contains(QStringLiteral("Записано карт - 2")), qPrintable(log()));
    QVERIFY2(log().endsWith(QStringLiteral("Отпечаток таблицы карт: ") + FingerprintOfRecords(WrittenRecords)),
             qPrintable(log()));
    QVERIFY(state().contains(WrittenState));
    QCOMPARE(snapshots().size(), 1);
    QJsonObject kept = snapshot(snapshots().first());
    QCOMPARE(kept["records"].toString(), HeldRecords);
    QCOMPARE(kept["settings"].toObject(), (QJsonObject{{"mode", 1}, {"address", "0A"}, {"speed", 57600}}));
    QCOMPARE(kept["cause"].toString(), QStringLiteral("Сохранить карты"));
    QCOMPARE(kept["fingerprint"].toString(), FingerprintOfRecords(HeldRecords));
    QVERIFY(snapshots().first().endsWith(QStringLiteral("-window-cards.json")));

    // The settings as shown, sent back: the snapshot holds the table just written.
    click("btSaveConfig");
    QVERIFY2(log().endsWith(QStringLiteral("SaveConfig Ok")), qPrintable(log()));
    QStringList files = snapshots();
    QCOMPARE(files.size(), 2);
    kept = snapshot(files.last());
    QCOMPARE(kept["cause"].toString(), QStringLiteral("Сохранить настройки"));
    QCOMPARE(kept["records"].toString(), WrittenRecords);
    QCOMPARE(kept["settings"].toObject(), (QJsonObject{{"mode", 1}, {"address", "0A"}, {"speed", 57600}}));

    ChooseMenuItem(*m_window, "N6", QStringLiteral("Записать и проверить"));
    QVERIFY2(log().contains(QStringLiteral("Проверено: таблица считывателя совпадает (2 карты)")), qPrintable(log()));
    files = snapshots();
    QCOMPARE(files.size(), 3);
    QCOMPARE(snapshot(files.last())["cause"].toString(), QStringLiteral("Записать и проверить"));
    QCOMPARE(snapshot(files.last())["records"].toString(), WrittenRecords);
    QVERIFY(m_prompts->boxes.isEmpty());
}

// "Считать карты": the count read, then the fingerprint of what came.
void tst_E2eWindowSnapshots::readShowsTheFingerprint()
{
    startWindow();
    m_window->cardTable().ClearCardTable();
    click("Button4");
    QVERIFY2(log().endsWith(QStringLiteral("Считано карт - 2 \nОтпечаток таблицы карт: ")
                            + FingerprintOfRecords(HeldRecords)),
             qPrintable(log()));
    QVERIFY(snapshots().isEmpty());

    // An empty table is refused before anything goes: there is nothing to keep.
    m_window->cardTable().ClearCardTable();
    click("btSort");
    QVERIFY2(log().endsWith(QStringLiteral("Таблица пустая")), qPrintable(log()));
    QVERIFY(snapshots().isEmpty());
    QVERIFY(m_prompts->boxes.isEmpty());
}

// A reader that will not give its table, or a snapshot folder that cannot
// be made: nothing is sent until the user answers; "Да" writes without a
// snapshot, "Нет" leaves the reader as it was.
void tst_E2eWindowSnapshots::noSnapshotAsksFirst_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("why");

    const QString noTable = QStringLiteral("Считыватель не ответил на запрос списка карт");
    QTest::newRow("table refused, Да") << "refuse" << true << noTable;
    QTest::newRow("table refused, Нет") << "refuse" << false << noTable;
    QTest::newRow("folder in the way, Да") << "file" << true << QStringLiteral("не создана");
    QTest::newRow("folder in the way, Нет") << "file" << false << QStringLiteral("не создана");
}

void tst_E2eWindowSnapshots::noSnapshotAsksFirst()
{
    QFETCH(QString, fault);
    QFETCH(bool, answer);
    QFETCH(QString, why);

    startWindow(fault == QLatin1String("refuse") ? QStringList{"--refuse", "READCARD"} : QStringList());
    if (fault == QLatin1String("file")) {
        QFile blocking(snapshotFolder());
        QVERIFY(blocking.open(QIODevice::WriteOnly));
    }
    const QByteArray before = state();
    m_prompts->questionAnswer = answer;
    QByteArray stateWhenAsked;
    m_prompts->onQuestion = [&] { stateWhenAsked = state(); };
    click("btSort");
    QTRY_COMPARE(m_prompts->boxes.size(), 1);
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(m_prompts->boxes[0].kind, QStringLiteral("question"));
    QVERIFY2(m_prompts->boxes[0].text.startsWith(QStringLiteral("Снимок считывателя перед записью не сделан: ")),
             qPrintable(m_prompts->boxes[0].text));
    QVERIFY2(m_prompts->boxes[0].text.contains(why), qPrintable(m_prompts->boxes[0].text));
    QVERIFY(m_prompts->boxes[0].text.endsWith(QStringLiteral("\nЗаписать без снимка?")));
    QCOMPARE(stateWhenAsked, before);
    QVERIFY2(log().contains(QStringLiteral("Снимок считывателя не сделан: ")), qPrintable(log()));
    if (answer) {
        QVERIFY2(log().contains(QStringLiteral("Записано карт - 2")), qPrintable(log()));
        QVERIFY(state().contains(WrittenState));
    } else {
        QVERIFY2(log().endsWith(QStringLiteral("Запись отменена: считыватель не изменён")), qPrintable(log()));
        QVERIFY(!log().contains(QStringLiteral("Ждите ... 0")));
        QCOMPARE(state(), before);
    }
    QVERIFY(snapshots().isEmpty());
}

QTEST_MAIN(tst_E2eWindowSnapshots)
#include "tst_e2e_windowsnapshots.moc"
