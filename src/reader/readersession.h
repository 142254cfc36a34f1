// The window's one handle on a reader: a method per request, each queuing a
// job (readerjobs.h) on the reader thread, and signals that carry what the
// job reports, as plain values, on the window's thread: its log lines (text
// and colour, in order), its progress, its typed result. The session owns the
// reader thread with the link on it, the link check and the connection
// supervisor that paces the checks and the card poll.
//
//   ReaderSession session;
//   connect(&session, &ReaderSession::logLine, ..., [](const QString &text, int colour) { ... });
//   connect(&session, &ReaderSession::tableWritten, ..., [](const TableWritten &written) { ... });
//   session.WriteTable(rows);
#pragma once

#include "cards/cardcomparison.h"
#include "cards/newcardcapture.h"
#include "cards/readertable.h"
#include "reader/cardchange.h"
#include "reader/jobresults.h"
#include "reader/readerhistory.h"
#include "reader/reportread.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ConnectionSupervisor;
class ReaderLink;
struct ReaderBridge;

class ReaderSession : public QObject
{
    Q_OBJECT
public:
    // Supplies the bridge; called on the reader thread by the first check.
    using BridgeLoader = std::function<const ReaderBridge *()>;

    // loader: the default loads the bridge library from the places beside
    // the executable (BridgeSearchPlaces) and names them in a red line when
    // none holds it. The supervisor's first check comes 500 ms after this.
    explicit ReaderSession(BridgeLoader loader = {}, QObject *parent = nullptr);
    // Stops as Stop() and then the reader thread as StopWithin() without a
    // grace: the job that runs ends at its current exchange (a table write
    // goes out whole first), nothing queued runs.
    ~ReaderSession() override;

    // Told once, before any check: the speed box's own items, so that the
    // settings read can tell a speed that none of them is.
    void SetUsualSpeeds(const QList<int> &speeds) { m_usualSpeeds = speeds; }
    // Where each write first keeps what the reader holds (jobs::SnapshotReader);
    // empty, the default, keeps nothing.
    void SetSnapshotFolder(const QString &folder) { m_snapshotFolder = folder; }
    bool keepsSnapshots() const { return !m_snapshotFolder.isEmpty(); }
    // Asked when a check is queued: whether the table is read on connection.
    void SetReadCardsOnConnect(std::function<bool()> asked) { m_readCardsOnConnect = std::move(asked); }

    // Requests. Each queues its job behind those queued before; a job that
    // holds the reader commands (all but the poll) keeps commandsHeld()
    // true until it has ended.
    // The set of attached devices changed: a check comes 500 ms after the
    // last of a burst of such notices.
    void DevicesChanged();
    // A device-change notice of the system's: only the one that means the
    // set of devices changed (7) counts.
    void DeviceNotice(quintptr notice);
    // "Сервис > Записывать обмен…": a trace of every exchange with the
    // bridge in the file at path (created or emptied), from now on, whatever
    // job runs; false with the reason when the file cannot be opened. One
    // trace a process, as there is one bridge.
    static bool StartExchangeTrace(const QString &path, QString *error);
    // Ends it: the reason its writing failed, if it did, else empty.
    static QString StopExchangeTrace();
    // The file of the trace running now; empty when none.
    static QString ExchangeTracePath();
    // "Сервис > Считыватель": a check at once disconnects the reader in use
    // and connects this one, by its serial as readersListed gave it.
    void ChooseReader(const QString &serial);
    void ReadSettings();
    void WriteSettings(const SettingsSnapshot &settings);
    void ReadTable();
    // rows: a copy of the grid's entries taken when the command was given,
    // their findings logged already.
    // source: the card file the rows are, when they are one's (kept in the
    // snapshot, SnapshotOrder::writtenFrom).
    void WriteTable(const QList<cards::CardRow> &rows, const QString &source = QString());
    void WriteAndVerify(const QList<cards::CardRow> &rows, const QString &source = QString());
    void CompareTable(const QList<cards::CardRow> &rows);
    // "Сервис > История считывателя…": the connected reader's snapshots,
    // the newest compared with what it holds now (historyRead).
    void ReadHistory();
    // "Сервис > Отчёт…": what the commissioning report says of the connected
    // reader (jobs::ReadForReport), read without a line of the log (reportRead).
    void ReadReport();
    // "Вернуть": the snapshot written back to the connected reader
    // (jobs::WriteSnapshotBack), itself kept first (snapshotWrittenBack).
    void WriteSnapshotBack(const snapshots::ReaderSnapshot &snapshot) { QueueSnapshotBack(snapshot, true); }
    // "Сервис > Выдать карту…" and "Забрать карту…": the one card given to
    // the connected reader or taken off it (jobs::ChangeCard), the reader
    // kept first (cardChanged).
    void ChangeCard(const jobs::CardChange &change) { QueueCardChange(change, true); }
    // After snapshotFailed: the write that was held goes now without a
    // snapshot, or is dropped.
    void WriteHeldWithoutSnapshot();
    void DropHeldWrite();
    // The window has closed: no new check or poll.
    void Stop();
    // For the program's end: see ReaderWorker::StopWithin.
    bool StopWithin(int graceMs);

    // A glance at the link: the last check opened a reader.
    bool readerOpen() const;
    // A job that holds the reader commands is queued or running.
    bool commandsHeld() const { return m_commandHolds > 0; }
    // The log line for a command that needs the reader while none is open.
    static QString NotConnectedText();

    // For tests. The reader thread's link: its LinkFlags may be read at any
    // time, the rest only while idle() (tests set up a scripted reader so).
    ReaderLink &link();
    // No job queued or running, and every report of those that ran delivered.
    bool idle() const;
    ConnectionSupervisor &supervisor() { return *m_supervisor; }
    // One poll run here and now, while idle(), its reports delivered at once.
    void PollNow();

signals:
    void logLine(const QString &text, int colour);
    void logCleared();
    // The bridge library did not load: what to tell the user.
    void missingBridge(const QString &text);
    void serialNumberRead(const QString &text);
    void versionRead(const QString &text);
    void connectSequenceBegun();
    // The reader went: the new-card list, the grid and the reader's panels
    // and settings are emptied, in that order.
    void newCardsCleared();
    void cardTableCleared();
    void readerControlsBlanked();
    void readersListed(const QStringList &serials, int inUse);
    // A setting the reader reported, the others left out: each as its reply
    // comes in a read (on connection too) or a write, before the next step.
    void settingsShown(const SettingsRead &settings);
    void tableReadOnConnect(const cards::ReaderTable &table);
    // ReadTable's end: the table, or nothing when none came.
    void tableRead(const std::optional<cards::ReaderTable> &table);
    // A write's end; after an error that ended it the outcome is Unknown.
    void tableWritten(const TableWritten &written);
    void tableCompared(const std::optional<cards::CardTableComparison> &comparison);
    // ReadHistory's end: the reader's serial and its history, newest first.
    void historyRead(const QByteArray &serial, const QList<snapshots::HistoryEntry> &history);
    void snapshotWrittenBack(const jobs::SnapshotWrittenBack &back);
    void cardChanged(const jobs::CardChanged &changed);
    void reportRead(const jobs::ReportRead &read);
    void cardPolled(const cards::PollResult &result);
    // Blocks of a table transfer done, of all; of -1 while a read runs (it
    // comes as one stream); 0 of 0 when it has ended.
    void progress(int done, int total);
    void commandsHeldChanged(bool held);
    // An error ended a job (its text; empty when it had none).
    void jobFailed(const QString &error);
    // A write sent nothing, since no snapshot of the reader could be made
    // (why); it is held until WriteHeldWithoutSnapshot or DropHeldWrite.
    void snapshotFailed(const QString &why);

private:
    class Reports;

    // Queues the work on the reader thread; `ended` runs here once the
    // work's reports have come, with false when an error ended it (after
    // jobFailed).
    void Run(std::function<void(ReaderLink &)> work, std::function<void(bool completed)> ended, bool holds);
    void Hold(int change);
    void CheckLink(const QByteArray &chosenReader);
    void Poll();
    void QueueSnapshotBack(const snapshots::ReaderSnapshot &snapshot, bool snapshotWanted);
    void QueueCardChange(const jobs::CardChange &change, bool snapshotWanted);
    void QueueWrite(const QList<cards::CardRow> &rows, bool verify, bool snapshot, const QString &source);
    void QueueSettingsWrite(const SettingsSnapshot &settings, bool snapshot);
    // The snapshot a write asks for; nothing without a folder or when not wanted.
    std::optional<SnapshotOrder> SnapshotFor(const QString &cause, const QString &tag, bool wanted) const;
    // Runs on the reader thread: hands the emitter to this thread, behind
    // what was handed over before.
    void Report(std::function<void()> emitter);

    QList<int> m_usualSpeeds;
    QString m_snapshotFolder;
    // The write that a failed snapshot held back.
    std::function<void()> m_heldWrite;
    std::function<bool()> m_readCardsOnConnect;
    int m_commandHolds = 0;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    ConnectionSupervisor *m_supervisor = nullptr;
};
