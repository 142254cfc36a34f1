// The card table tools against reader-emulator through the real bridge
// library: a verified write, a verify that catches a reader storing something
// else, and a comparison with the reader's table.
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "cards/cardtabletools.h"
#include "cards/cardtransfer.h"
#include "emulatorprocess.h"
#include "readerlink.h"
#include "recordinglog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cards;

namespace {

// Must equal the serial the emulator reports by default: connect() passes no --serial option, yet
// opens the reader by this value.
constexpr char EmulatorSerial[] = "OV000123";
// Time-outs the tool sets on every opened reader.
constexpr quint32 ReaderTimeoutMs = 3000;
// The record the faulty reader changes, counting from 1.
constexpr int CorruptedRecord = 100;

// 250 entries, not in order, numbers above 2^32 and above the signed range.
QList<CardRow> FullTable()
{
    // Numbers fall by 7919 per row, from 700000000000 to 699998028169 at row 249, so no two rows
    // share a card. Outputs cycle through 0102, 1102 and 2102.
    QList<CardRow> rows;
    for (int i = 0; i < MaxCards; ++i) {
        const quint64 number = 700000000000ull - quint64(i) * 7919;
        rows.append(CardRow{OrdinalText(i), QStringLiteral("Фамилия %1").arg(i),
                            QStringLiteral("%1").arg(i % 3) + QStringLiteral("102"), QString::number(number)});
    }
    // 2^64 - 1, the largest quint64, and below it 2^63, the first value a qint64 cannot hold. They
    // catch a signed or narrowing conversion on the way to the reader and back.
    rows[5][ColumnCardNumber] = QStringLiteral("18446744073709551615");
    rows[6][ColumnCardNumber] = QStringLiteral("9223372036854775808");
    return rows;
}

} // namespace

// Each test starts its own emulator and fills the shared link through connect(); cleanup() empties
// the link again, while the bridge library stays loaded for the whole run.
class tst_E2eCardTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void verifiedWriteOfFullTable();
    void verifyCatchesCorruptingReader();
    void compareWithReader();

private:
    // Hides QObject::connect inside this class. Returns bool because QVERIFY can only leave a void
    // function; callers wrap the call in QVERIFY.
    bool connect(EmulatorProcess &emulator, const QStringList &arguments = {});

    QTemporaryDir m_runtime;
    ReaderLink m_link;
};

void tst_E2eCardTools::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set before the bridge is loaded and an emulator starts, so that both see the same private
    // directory.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    m_link.bridge = LoadReaderBridge(QStringLiteral(BRIDGE_DIR));
    QVERIFY2(m_link.bridge, "libOVUSB.so did not load");
}

// Runs after a failed test too, so a handle left by an early return is still closed. The test's
// local emulator object is already destroyed by then.
void tst_E2eCardTools::cleanup()
{
    if (m_link.DeviceHandle)
        m_link.bridge->CloseDevice(&m_link.DeviceHandle);
    m_link.DeviceHandle = nullptr;
    m_link.LinkFlags = 0;
}

bool tst_E2eCardTools::connect(EmulatorProcess &emulator, const QStringList &arguments)
{
    if (!emulator.start(arguments))
        return false;
    if (m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, EmulatorSerial, &m_link.DeviceHandle) != 0)
        return false;
    m_link.bridge->SetTimeouts(m_link.DeviceHandle, ReaderTimeoutMs, ReaderTimeoutMs);
    // No window runs a link check here, so the test marks the link open and ready itself, and only
    // once the open has succeeded.
    m_link.LinkFlags = LinkOpen | LinkReady;
    return true;
}

void tst_E2eCardTools::verifiedWriteOfFullTable()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator));
    CardTableModel table;
    table.LoadRows(FullTable());
    RecordingLog log;
    CardTransfer transfer(m_link, table, log);
    CardTableTools tools(transfer, table, log);

    QVERIFY(tools.WriteAndVerify());

    QCOMPARE(log.redLines(), QStringList());
    QCOMPARE(log.lines.last(), QStringLiteral("Проверено: таблица считывателя совпадает (250 карт)"));
    // Reading the table back for the check must leave the grid as it was.
    QCOMPARE(EntryRows(table), FullTable());
}

void tst_E2eCardTools::verifyCatchesCorruptingReader()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator, {"--corrupt-record", QString::number(CorruptedRecord)}));
    CardTableModel table;
    table.LoadRows(FullTable());
    RecordingLog log;
    CardTransfer transfer(m_link, table, log);
    CardTableTools tools(transfer, table, log);

    QVERIFY(!tools.WriteAndVerify());

    // The write itself went through: the reader acknowledged every block.
    QVERIFY(log.lines.contains(QStringLiteral("Записано карт - 250")));
    const QStringList red = log.redLines();
    // One summary line and one line for the single changed record. The size check also guards the
    // indexing below.
    QCOMPARE(red.size(), 2);
    QCOMPARE(red[0], QStringLiteral("Проверка не пройдена: таблица считывателя отличается от записанной, различий - 1"));
    QVERIFY2(red[1].startsWith(QStringLiteral("Запись %1: записано карта ").arg(CorruptedRecord)), qPrintable(red[1]));
}

void tst_E2eCardTools::compareWithReader()
{
    EmulatorProcess emulator;
    QVERIFY(connect(emulator));
    CardTableModel table;
    table.LoadRows(FullTable());
    RecordingLog log;
    CardTransfer transfer(m_link, table, log);
    CardTableTools tools(transfer, table, log);
    QVERIFY(transfer.WriteCardsToReader());

    // After the write: one entry deleted, one added, one with other outputs,
    // one renumbered with leading zeros (the same card).
    QList<CardRow> edited = FullTable();
    // Later rows move up by one: edited[20] below is row 21 of FullTable(), with outputs 0102, and
    // edited[30] is row 31.
    const CardRow deleted = edited.takeAt(10);
    edited.append(CardRow{OrdinalText(MaxCards - 1), QStringLiteral("Новый"), QStringLiteral("0001"),
                          QStringLiteral("123")});
    edited[20][ColumnOutputs] = QStringLiteral("2222");
    edited[30][ColumnCardNumber] = QStringLiteral("000") + edited[30][ColumnCardNumber];
    table.LoadRows(edited);
    // Drops the lines of the write, so the log check at the end sees the comparison's output
    // alone.
    log.clear();

    const std::optional<CardTableComparison> comparison = tools.CompareWithReader();

    QVERIFY(comparison.has_value());
    QCOMPARE(comparison->onlyInGrid.size(), 1);
    QCOMPARE(comparison->onlyInGrid[0].number, 123u);
    QCOMPARE(comparison->onlyInGrid[0].surname, QStringLiteral("Новый"));
    QCOMPARE(comparison->onlyInReader.size(), 1);
    QCOMPARE(CardNumberText(comparison->onlyInReader[0].number), deleted[ColumnCardNumber]);
    QCOMPARE(comparison->outputsDiffer.size(), 1);
    QCOMPARE(comparison->outputsDiffer[0].gridOutputs, QStringLiteral("2222"));
    QCOMPARE(comparison->outputsDiffer[0].surname, edited[20][ColumnSurname]);
    // Of 250 grid rows, the added one and the one with other outputs do not match, which leaves
    // 248. The row with leading zeros counts as matching, since cards are compared by numeric
    // value.
    QCOMPARE(comparison->matching, MaxCards - 2);
    QCOMPARE(log.lines, QStringList{CardTableComparisonSummary(*comparison)});
    // The comparison only reports: the grid keeps its edits, including the leading zeros as typed.
    QCOMPARE(EntryRows(table), edited);
}

QTEST_MAIN(tst_E2eCardTools)
#include "tst_e2e_cardtools.moc"
