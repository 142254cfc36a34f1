#include "fakecardreader.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"
#include "reader/readersession.h"
#include "scriptedbridge.h"

#include <QTest>
#include <QTimer>

#include <memory>

// The session on its own, with no window: what a request gives back, and in
// which order its reports, its end and the held reader commands arrive on
// the asking thread.
class tst_ReaderSession : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void connectReportsInOrder();
    void writeGivesTheRowsAndWhatTheReaderAcknowledged_data();
    void writeGivesTheRowsAndWhatTheReaderAcknowledged();
    void errorEndsTheJobAfterWhatItShowed();
    void readWithoutReplyGivesNoTable();

private:
    // Every signal of the session, one line each, in the order they came.
    void record();
    void connectReader();
    bool settle() { return QTest::qWaitFor([this] { return m_session->idle(); }, 10000); }
    QStringList eventsStartingWith(const QString &prefix) const;

    std::unique_ptr<ScriptedBridge> m_script;
    std::unique_ptr<ReaderSession> m_session;
    QStringList m_events;
    std::optional<TableWritten> m_written;
};

void tst_ReaderSession::init()
{
    m_script = std::make_unique<ScriptedBridge>();
    m_script->replies.insert("NUMBER=?;", "NUMBER=OV000123;");
    m_script->replies.insert("VERSION=?;", "VERSION=1.14;");
    m_script->replies.insert("DEVICE_MODE=?;", "DEVICE_MODE=1;");
    m_script->replies.insert("MODBUS_ADDR=?;", "MODBUS_ADDR=1F;");
    m_script->replies.insert("MODBUS_SPEED=?;", "MODBUS_SPEED=9600;");
    m_session = std::make_unique<ReaderSession>([this] { return m_script->table(); });
    m_session->supervisor().Timer1.stop();
    m_session->SetUsualSpeeds({9600, 19200});
    m_events.clear();
    m_written.reset();
    record();
}

void tst_ReaderSession::cleanup()
{
    m_session.reset();
    m_script.reset();
}

void tst_ReaderSession::record()
{
    ReaderSession *s = m_session.get();
    connect(s, &ReaderSession::logLine, this,
            [this](const QString &text, int colour) { m_events << QStringLiteral("log %1 %2").arg(colour).arg(text); });
    connect(s, &ReaderSession::logCleared, this, [this] { m_events << "cleared"; });
    connect(s, &ReaderSession::readersListed, this, [this](const QStringList &serials, int inUse) {
        m_events << QStringLiteral("listed %1 %2").arg(serials.join(',')).arg(inUse);
    });
    connect(s, &ReaderSession::serialNumberRead, this, [this](const QString &text) { m_events << "serial " + text; });
    connect(s, &ReaderSession::versionRead, this, [this](const QString &text) { m_events << "version " + text; });
    connect(s, &ReaderSession::connectSequenceBegun, this, [this] { m_events << "begun"; });
    connect(s, &ReaderSession::settingsShown, this, [this](const SettingsRead &read) {
        m_events << QStringLiteral("settings %1 %2 %3")
                        .arg(read.mode ? QString::number(*read.mode) : "-", read.address.value_or("-"),
                             read.speed ? QString::number(*read.speed) : "-");
    });
    connect(s, &ReaderSession::progress, this,
            [this](int done, int total) { m_events << QStringLiteral("progress %1/%2").arg(done).arg(total); });
    connect(s, &ReaderSession::commandsHeldChanged, this,
            [this](bool held) { m_events << (held ? "held" : "released"); });
    connect(s, &ReaderSession::jobFailed, this, [this](const QString &error) { m_events << "failed " + error; });
    connect(s, &ReaderSession::tableRead, this, [this](const std::optional<cards::ReaderTable> &table) {
        m_events << (table ? QStringLiteral("table %1").arg(table->records.size()) : QStringLiteral("no table"));
    });
    connect(s, &ReaderSession::tableWritten, this, [this](const TableWritten &written) {
        m_events << "written";
        m_written = written;
    });
}

QStringList tst_ReaderSession::eventsStartingWith(const QString &prefix) const
{
    QStringList found;
    for (const QString &event : m_events) {
        if (event.startsWith(prefix))
            found << event;
    }
    return found;
}

void tst_ReaderSession::connectReader()
{
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    m_session->supervisor().Timer1Timer();
    QVERIFY(settle());
    QVERIFY(m_session->readerOpen());
    // The poll that the check's end started would put its reports among the
    // request's on a slow run; these cases look at the request's alone.
    m_session->supervisor().Timer2.stop();
    m_events.clear();
}

// The check's reports come in the order the check made them, between the
// hold it takes at once and its release at its end.
void tst_ReaderSession::connectReportsInOrder()
{
    m_script->devices = {{0x1209, 0x0001, "OV000123"}};
    m_session->supervisor().Timer1Timer();
    QCOMPARE(m_events, QStringList{"held"});
    QVERIFY(m_session->commandsHeld());
    QVERIFY(settle());
    const QStringList expected{
        "held",
        "cleared",
        "log 0 VID = 1209, PID = 0001, Serial Number = OV000123",
        "listed OV000123 0",
        "serial OV000123",
        "version 1.14",
        "begun",
        // Each setting is shown as its reply comes, before the next read.
        "log 0 Чтение DevMode",
        "settings 1 - -",
        "log 0 DevMode Ok",
        "log 0 Чтение ModBusAddr",
        "settings - 1F -",
        "log 0 ModBusAddr Ok",
        "log 0 Чтение ModBusSpeed",
        "settings - - 9600",
        "log 0 ModBusSpeed Ok",
        "released",
    };
    QCOMPARE(m_events, expected);
    QVERIFY(!m_session->commandsHeld());
    QVERIFY(m_session->supervisor().Timer2.isActive());
}

void tst_ReaderSession::writeGivesTheRowsAndWhatTheReaderAcknowledged_data()
{
    QTest::addColumn<bool>("verify");
    QTest::newRow("write") << false;
    QTest::newRow("write and verify") << true;
}

// The result names the very rows the request was given, whatever happens
// to the caller's table meanwhile, and what the reader acknowledged of them.
void tst_ReaderSession::writeGivesTheRowsAndWhatTheReaderAcknowledged()
{
    QFETCH(bool, verify);
    connectReader();
    FakeCardReader reader(*m_script);
    QList<cards::CardRow> rows;
    for (int i = 0; i < 7; ++i)
        rows << cards::CardRow{QString(), QStringLiteral("Фамилия %1").arg(i), QStringLiteral("1200"),
                               QString::number(1000 + i)};
    verify ? m_session->WriteAndVerify(rows) : m_session->WriteTable(rows);
    QCOMPARE(m_events, QStringList{"held"});
    QVERIFY(settle());

    QVERIFY(m_written);
    QCOMPARE(m_written->rows, rows);
    QCOMPARE(m_written->outcome, cards::ReaderWriteOutcome::Acknowledged);
    QVERIFY(m_written->done);
    QCOMPARE(reader.stored.size(), rows.size() * cards::CardRecordSize);
    // 7 records of 12 bytes: one full block of 64 and the last one.
    QCOMPARE(eventsStartingWith("progress"), QStringList({"progress 0/2", "progress 1/2", "progress 2/2",
                                                          "progress 0/0"}));
    // The commands come back first, then the result is shown.
    QCOMPARE(m_events.mid(m_events.size() - 3), QStringList({"released", "progress 0/0", "written"}));
    QCOMPARE(eventsStartingWith("log 0 Записано карт"), QStringList{"log 0 Записано карт - 7"});
}

// A speed the controls hold that is no number ends the settings write after
// the mode and the address went: what the reader then held is shown as each
// echo came, then the commands come back and the error is told.
void tst_ReaderSession::errorEndsTheJobAfterWhatItShowed()
{
    connectReader();
    m_script->replies.insert("DEVICE_MODE=0;", "DEVICE_MODE=0;");
    m_script->replies.insert("MODBUS_ADDR=2A;", "MODBUS_ADDR=2A;");
    m_script->replies.insert("MODBUS_SPEED=9600;", "MODBUS_SPEED=9600;");
    m_session->WriteSettings({0, QStringLiteral("2A"), QStringLiteral("9600"), QStringLiteral("96x0")});
    QVERIFY(settle());
    QCOMPARE(eventsStartingWith("settings"), QStringList({"settings 0 - -", "settings - 2A -"}));
    QVERIFY(m_events.indexOf("settings - 2A -") < m_events.indexOf("log 0 Запись ModBusSpeed"));
    const QStringList tail = m_events.mid(m_events.size() - 2);
    QCOMPARE(tail, QStringList({"released", "failed ''96x0'' is not a valid integer value"}));
    QVERIFY(m_script->callsStartingWith("Write SAVECONFIG").isEmpty());
    QVERIFY(!m_session->commandsHeld());
}

void tst_ReaderSession::readWithoutReplyGivesNoTable()
{
    connectReader();
    m_session->ReadTable();
    // Said at once: the reader sends its table as one stream.
    QCOMPARE(m_events, QStringList({"progress 0/-1", "held"}));
    QVERIFY(settle());
    QCOMPARE(m_events.mid(m_events.size() - 3), QStringList({"released", "progress 0/0", "no table"}));
    QCOMPARE(eventsStartingWith("log 1"),
             QStringList{"log 1 Считыватель не ответил на запрос списка карт"});
}

QTEST_GUILESS_MAIN(tst_ReaderSession)
#include "tst_readersession.moc"
