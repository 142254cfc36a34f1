// The one-card job against a scripted reader, for what no emulator holds: a
// reader announcing more cards than a table shows, whose other cards a write
// of the shown ones would drop.
#include "reader/cardchange.h"
#include "reader/readerlink.h"
#include "fakecardreader.h"
#include "recordinglog.h"
#include "scriptedbridge.h"

#include <QTest>

class tst_CardChange : public QObject
{
    Q_OBJECT
private slots:
    void moreThanATableShowsIsRefused_data();
    void moreThanATableShowsIsRefused();
};

void tst_CardChange::moreThanATableShowsIsRefused_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("refused");
    // At 12 bytes a card, 260 cards make the 3120 bytes quoted in the refusal, ten cards more than
    // the 250 the job takes; the next row sits exactly on that limit and must pass.
    QTest::newRow("260 cards announced") << 260 << true;
    QTest::newRow("250 cards") << 250 << false;
}

void tst_CardChange::moreThanATableShowsIsRefused()
{
    QFETCH(int, held);
    QFETCH(bool, refused);
    ScriptedBridge bridge;
    FakeCardReader reader(bridge);
    QList<cards::CardRecord> records;
    // Numbers run up from 5000, so the card revoked below is the first record in either row.
    for (int n = 0; n < held; ++n)
        records << cards::CardRecord{5000 + quint64(n), 1};
    reader.stored = CardRecordStream(records);
    ReaderLink link;
    link.bridge = bridge.table();
    link.DeviceHandle = ScriptedBridge::Handle();
    // The flags are set by hand, as the job is handed a link already open and ready.
    link.LinkFlags = LinkOpen | LinkReady;
    RecordingLog log;

    const jobs::CardChanged changed =
        jobs::ChangeCard(link, log, jobs::CardChange{jobs::CardChange::Kind::Revoke, 5000, QString()}, {});
    QCOMPARE(changed.outcome, refused ? jobs::CardChanged::Outcome::Refused : jobs::CardChanged::Outcome::Revoked);
    // Holds both ways: a refused job must not have sent even one WRITECARD, an accepted one must
    // have sent at least one.
    QCOMPARE(bridge.callsStartingWith(QStringLiteral("Write WRITECARD")).isEmpty(), refused);
    if (refused) {
        QCOMPARE(*changed.failure, QStringLiteral("считыватель прислал 3120 байт таблицы, а взято 250 карт; "
                                                  "запись потеряла бы остальные"));
        QCOMPARE(reader.stored, CardRecordStream(records));
    } else {
        // Only record 0, card 5000, is gone; the other 249 keep their order and content.
        QCOMPARE(reader.stored, CardRecordStream(records.mid(1)));
    }
}

QTEST_GUILESS_MAIN(tst_CardChange)
#include "tst_cardchange.moc"
