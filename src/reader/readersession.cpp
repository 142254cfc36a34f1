/*
 * Queues each request as a job on the reader thread and brings its outcome back to the session's
 * thread. Requests go through Run, which posts the work to the worker and then posts an end
 * callback to the replies queue, behind the reports the work made. A job leaves its result in a
 * shared object that the end callback reads, so the two threads use it one after the other. The
 * supervisor's timers lead to CheckLink and Poll, which use Run too and tell the supervisor when
 * they have ended. A write whose snapshot fails is kept as a function in m_heldWrite, to be queued
 * again without one or dropped.
 */
#include "reader/readersession.h"
#include "platform/datafolder.h"

#include "reader/exchangetrace.h"

#include "reader/connectionsupervisor.h"
#include "reader/linkcheck.h"
#include "reader/readerbridge.h"
#include "reader/readerjobs.h"
#include "reader/readerlink.h"
#include "reader/readertext.h"
#include "reader/readerworker.h"
#include "reader/taskqueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <exception>
#include <memory>
#include <utility>
#include <stdexcept>

// What the jobs report on the reader thread, handed to the session's thread
// as plain values, in the order reported, and emitted there as the session's
// signals. Its calls come from jobs only.
class ReaderSession::Reports final : public LinkCheck::Reports
{
public:
    explicit Reports(ReaderSession &session) : m_session(session) {}

    void ColorLog(const QString &text, int colour) override
    {
        // Captured by value: the call returns before the session's thread runs the lambda, when
        // the caller's string may be gone.
        Emit([text, colour](ReaderSession &s) { emit s.logLine(text, colour); });
    }
    void MissingBridge() override
    {
        // The text is made when the lambda runs, so on the session's thread.
        Emit([](ReaderSession &s) { emit s.missingBridge(MissingBridgeText()); });
    }
    void ClearLog() override
    {
        Emit([](ReaderSession &s) { emit s.logCleared(); });
    }
    void SerialNumberRead(const QString &text) override
    {
        Emit([text](ReaderSession &s) { emit s.serialNumberRead(text); });
    }
    void VersionRead(const QString &text) override
    {
        Emit([text](ReaderSession &s) { emit s.versionRead(text); });
    }
    void ConnectSequenceBegun() override
    {
        Emit([](ReaderSession &s) { emit s.connectSequenceBegun(); });
    }
    void SettingsReported(const SettingsRead &settings) override
    {
        Emit([settings](ReaderSession &s) { emit s.settingsShown(settings); });
    }
    void Progress(int done, int total) override
    {
        Emit([done, total](ReaderSession &s) { emit s.progress(done, total); });
    }
    void TableReadOnConnect(const cards::ReaderTable &table) override
    {
        Emit([table](ReaderSession &s) { emit s.tableReadOnConnect(table); });
    }
    void NewCardsCleared() override
    {
        Emit([](ReaderSession &s) { emit s.newCardsCleared(); });
    }
    void CardTableCleared() override
    {
        Emit([](ReaderSession &s) { emit s.cardTableCleared(); });
    }
    void ReaderControlsBlanked() override
    {
        Emit([](ReaderSession &s) { emit s.readerControlsBlanked(); });
    }
    void ReadersListed(const QStringList &serials, int inUse) override
    {
        Emit([serials, inUse](ReaderSession &s) { emit s.readersListed(serials, inUse); });
    }

private:
    template <typename Emitter>
    void Emit(Emitter emitter)
    {
        // The session is supplied here, when the queued call runs, so the lambdas above need to
        // capture only their own arguments.
        m_session.Report([this, emitter = std::move(emitter)] { emitter(m_session); });
    }

    ReaderSession &m_session;
};

namespace {

// Log lines emitted at once, for a job run on the session's own thread.
class DirectLog final : public LogSink
{
public:
    // The caller decides what a line does; PollNow passes a function that emits logLine directly.
    explicit DirectLog(std::function<void(const QString &, int)> emitLine) : m_emit(std::move(emitLine)) {}
    void ColorLog(const QString &text, int colour) override { m_emit(text, colour); }

private:
    std::function<void(const QString &, int)> m_emit;
};

} // namespace

// Declared in the order they are made: the worker posts to the replies
// queue, and its jobs use the reports, the check and the watch, all of which
// outlive it.
struct ReaderSession::Parts
{
    // Runs on the session's thread what the reader thread hands over.
    TaskQueue replies;
    Reports reports;
    // Made in the session's constructor body, since the default loader needs the session's
    // m_parts.
    std::unique_ptr<LinkCheck> check;
    // Reader-thread state of the poll.
    jobs::PollAnswerWatch watch;
    std::unique_ptr<ReaderWorker> worker;

    explicit Parts(ReaderSession &session) : reports(session) {}
    ~Parts()
    {
        // The worker is null if construction ended before it was made. This also stops the thread
        // when the session's constructor throws after making it, as ~ReaderSession does not run
        // then.
        if (worker)
            worker->Stop();
    }
};

ReaderSession::ReaderSession(BridgeLoader loader, QObject *parent)
    : QObject(parent), m_parts(std::make_unique<Parts>(*this))
{
    // Only an empty loader is replaced; one given by the caller is used as it is, and logs nothing
    // here.
    if (!loader) {
        // Runs on the reader thread: the places it tried go out as a report.
        loader = [this] {
            // absolutePath() leaves off the trailing slash, so one is added to make the folder a
            // prefix for file names.
            const QString exeFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
            QStringList tried;
            const ReaderBridge *bridge = LoadReaderBridge(exeFolder, &tried);
            if (!bridge)
                m_parts->reports.ColorLog(BridgeNotLoadedText(tried), LogColour::Red);
            // A null bridge is returned too, after the red line, so the link check learns of the
            // failure itself.
            return bridge;
        };
    }
    // The loader may refer to m_parts because it is only stored here and runs later, from a check.
    m_parts->check = std::make_unique<LinkCheck>(m_parts->reports, std::move(loader));
    m_parts->worker = std::make_unique<ReaderWorker>(m_parts->replies);
    // Made last, since its callbacks queue jobs on the worker. The session is its parent and
    // deletes it.
    m_supervisor = new ConnectionSupervisor([this](const QByteArray &chosen) { CheckLink(chosen); },
                                            [this] { Poll(); }, this);
    connect(&m_supervisor->Timer1, &QTimer::timeout, this, [this] { m_supervisor->Timer1Timer(); });
    // RetryTimer leads to the same handler as Timer1; only Timer2 has one of its own.
    connect(&m_supervisor->RetryTimer, &QTimer::timeout, this, [this] { m_supervisor->Timer1Timer(); });
    connect(&m_supervisor->Timer2, &QTimer::timeout, this, [this] { m_supervisor->Timer2Timer(); });
}

ReaderSession::~ReaderSession()
{
    // First, so that no timer asks for a job while the worker is ending. The supervisor is a child
    // object, deleted by ~QObject after m_parts has gone, so it must be quiet by then.
    m_supervisor->Stop();
    // Jobs reach the reports and the check through m_parts, so the thread is ended while that
    // pointer is still whole, not left to ~Parts.
    m_parts->worker->Stop();
}

void ReaderSession::Report(std::function<void()> emitter)
{
    // Job reports and the end callbacks of Run share this one queue, which is what keeps an end
    // callback behind its job's reports.
    m_parts->replies.Post(std::move(emitter));
}

void ReaderSession::Run(std::function<void(ReaderLink &)> work, std::function<void(bool completed)> ended,
                        bool holds)
{
    // Raised on the caller's thread before the job is queued, so commandsHeld() is already true
    // when the request returns.
    if (holds)
        Hold(+1);
    m_parts->worker->Post([this, work = std::move(work), ended = std::move(ended), holds](ReaderLink &link) {
        // No exception may cross the thread's event loop: an error that ends
        // a job is told once the job's reports are in.
        std::optional<QString> error;
        try {
            work(link);
        } catch (const std::exception &e) {
            // Read as UTF-8, the encoding toStdString() gives the text that the settings write
            // throws.
            error = QString::fromUtf8(e.what());
        } catch (...) {
            // The optional holds an empty string and is not itself empty, so the job still counts
            // as failed and jobFailed is emitted with no text.
            error = QString();
        }
        // Posted after the work has returned or thrown, so everything it reported is ahead in the
        // queue.
        Report([this, error, ended, holds] {
            // Lowered before the signals below, so their receivers see commandsHeld() without this
            // job and can give the next command.
            if (holds)
                Hold(-1);
            if (error)
                emit jobFailed(*error);
            // A request may pass no end callback, as ReadSettings does; jobFailed is emitted for
            // it all the same.
            if (ended)
                ended(!error);
        });
    });
}

void ReaderSession::Hold(int change)
{
    // A count, not a flag, since several jobs can wait at once. Two requests in a row take it
    // through 1, 2, 1 and 0, and the signal carries true, true, true and false: it is emitted at
    // each step, not only when the state turns.
    m_commandHolds += change;
    emit commandsHeldChanged(m_commandHolds > 0);
}

void ReaderSession::DevicesChanged()
{
    // Stands in for a system notice with the one value that means the set of devices changed.
    m_supervisor->OnDeviceChange(ConnectionSupervisor::DevNodesChanged);
}

void ReaderSession::DeviceNotice(quintptr notice)
{
    m_supervisor->OnDeviceChange(notice);
}

void ReaderSession::ChooseReader(const QString &serial)
{
    // Checks take the serial as bytes, so the listed text is encoded again first.
    m_supervisor->ChooseReader(EncodeReaderText(serial));
}

void ReaderSession::CheckLink(const QByteArray &chosenReader)
{
    // The window's function is called here, on the session's thread, and only its answer goes into
    // the job. With no function set, the cards are not read.
    const bool readCards = m_readCardsOnConnect && m_readCardsOnConnect();
    // Starts with default values, which is what the supervisor gets if an error ends the check
    // before the result is assigned.
    auto checked = std::make_shared<LinkChecked>();
    Run(
        [this, chosenReader, readCards, checked, speeds = m_usualSpeeds](ReaderLink &link) {
            LinkCheck &check = *m_parts->check;
            // An empty serial means that no reader was chosen for this check, so whatever the link
            // check already has is left alone.
            if (!chosenReader.isEmpty())
                check.ChooseReader(chosenReader);
            // A copy taken when the check was queued; the job does not read the session's own
            // list.
            check.SetUsualSpeeds(speeds);
            *checked = check.CheckReaderLink(link, readCards);
        },
        [this, checked](bool completed) { m_supervisor->CheckEnded(completed, checked->listedNotOpened); }, true);
}

void ReaderSession::Poll()
{
    // Queued without a hold, so polling never makes commandsHeld() true. The supervisor is told of
    // the end after an error as well.
    Run(
        [this](ReaderLink &link) {
            // The watch lives in the parts, not in the job, so what it notes lasts from one poll
            // to the next.
            const cards::PollResult result = jobs::PollWatched(link, m_parts->watch, m_parts->reports);
            // A poll that found neither a card nor something unreadable emits no cardPolled.
            if (result.card || result.unreadable)
                Report([this, result] { emit cardPolled(result); });
        },
        [this](bool) { m_supervisor->PollEnded(); }, false);
}

void ReaderSession::PollNow()
{
    // The job runs on this thread, so its lines are emitted directly and not put on the replies
    // queue.
    DirectLog log([this](const QString &text, int colour) { emit logLine(text, colour); });
    // Uses the reader thread's link and watch from this thread, which is why the session must be
    // idle.
    const cards::PollResult result = jobs::PollWatched(link(), m_parts->watch, log);
    if (result.card || result.unreadable)
        emit cardPolled(result);
}

void ReaderSession::ReadSettings()
{
    // Each setting goes out as a report while the job runs, so there is no result to hand over and
    // no end callback.
    Run(
        [this, speeds = m_usualSpeeds](ReaderLink &link) {
            jobs::ReadSettings(link, m_parts->reports, speeds, true,
                               [this](const SettingsRead &one) { m_parts->reports.SettingsReported(one); });
        },
        {}, true);
}

void ReaderSession::WriteSettings(const SettingsSnapshot &settings)
{
    QueueSettingsWrite(settings, true);
}

std::optional<SnapshotOrder> ReaderSession::SnapshotFor(const QString &cause, const QString &tag, bool wanted) const
{
    // Without an order the write goes ahead and keeps nothing. That covers both a session with no
    // folder and a held write sent again.
    if (!wanted || m_snapshotFolder.isEmpty())
        return std::nullopt;
    return SnapshotOrder{m_snapshotFolder, cause, tag};
}

void ReaderSession::QueueSettingsWrite(const SettingsSnapshot &settings, bool snapshot)
{
    // Made here, on the session's thread, so the job works with the folder that was set when the
    // command was given.
    const std::optional<SnapshotOrder> order =
        SnapshotFor(tr("Сохранить настройки"), QStringLiteral("window-settings"), snapshot);
    // The outer pointer is shared by the job and the end callback; the inner optional stays empty
    // unless the snapshot failed.
    auto refused = std::make_shared<std::optional<QString>>();
    Run(
        [this, settings, order, refused](ReaderLink &link) {
            // The snapshot's failure is copied out before the error is thrown, so the end callback
            // has it either way.
            const SettingsWritten written = jobs::WriteSettings(
                link, m_parts->reports, settings, [this](const SettingsRead &one) { m_parts->reports.SettingsReported(one); },
                order);
            *refused = written.snapshotFailure;
            // The steps before it stay done and shown; the error ends the job.
            if (written.error)
                throw std::runtime_error(written.error->toStdString());
        },
        [this, settings, refused](bool) {
            // The completed flag is ignored: an error has been told by jobFailed, and only a
            // failed snapshot leaves something to hold.
            if (!*refused)
                return;
            // Set before the signal, so a receiver may call WriteHeldWithoutSnapshot or
            // DropHeldWrite at once. There is one place for a held write: a later failure replaces
            // the earlier one.
            m_heldWrite = [this, settings] { QueueSettingsWrite(settings, false); };
            emit snapshotFailed(**refused);
        },
        true);
}

void ReaderSession::WriteHeldWithoutSnapshot()
{
    // The held write is taken out before it runs, so it goes at most once; with nothing held, the
    // call does nothing.
    if (const std::function<void()> write = std::exchange(m_heldWrite, {}))
        write();
}

void ReaderSession::DropHeldWrite()
{
    m_heldWrite = {};
}

void ReaderSession::ReadTable()
{
    // Stays empty when an error ends the job, so tableRead then carries no table.
    auto table = std::make_shared<std::optional<cards::ReaderTable>>();
    // Emitted by the request itself, so it shows from the moment the command is given, even while
    // earlier jobs still run.
    emit progress(0, -1);
    Run([this, table](ReaderLink &link) { *table = jobs::ReadTable(link, m_parts->reports); },
        [this, table](bool) {
            // Comes after an error too, so the progress shown above is ended in each case.
            emit progress(0, 0);
            emit tableRead(*table);
        },
        true);
}

void ReaderSession::WriteTable(const QList<cards::CardRow> &rows, const QString &source)
{
    // No verification, but a snapshot first; the held form of the same write passes false for
    // both.
    QueueWrite(rows, false, true, source);
}

void ReaderSession::WriteAndVerify(const QList<cards::CardRow> &rows, const QString &source)
{
    QueueWrite(rows, true, true, source);
}

void ReaderSession::QueueWrite(const QList<cards::CardRow> &rows, bool verify, bool snapshot, const QString &source)
{
    // Holds the rows from the start, so that tableWritten can name them even when an error keeps
    // the job's own result from being assigned.
    auto written = std::make_shared<TableWritten>(TableWritten{rows});
    std::optional<SnapshotOrder> order =
        verify ? SnapshotFor(tr("Записать и проверить"), QStringLiteral("window-write-and-verify"), snapshot)
               : SnapshotFor(tr("Сохранить карты"), QStringLiteral("window-cards"), snapshot);
    // The source is only kept in the snapshot, so without an order it is not used.
    if (order)
        order->writtenFrom = source;
    Run(
        [this, rows, written, verify, order](ReaderLink &link) {
            jobs::TableWriteOptions options;
            options.verify = verify;
            options.snapshot = order;
            // The findings were logged when the command was given, so the job is told that this
            // has been done.
            options.findingsLogged = true;
            // Called on the reader thread, so it goes through the reports and does not emit the
            // signal itself.
            options.progress = [this](int done, int total) { m_parts->reports.Progress(done, total); };
            *written = jobs::WriteTable(link, m_parts->reports, rows, options);
        },
        [this, written, rows, verify](bool completed) {
            emit progress(0, 0);
            // A job that an error ended may have left the reader anywhere.
            if (!completed)
                written->outcome = cards::ReaderWriteOutcome::Unknown;
            // The outcome goes first and the question of the held write second, so a receiver
            // knows what became of the write before it is asked.
            emit tableWritten(*written);
            if (written->snapshotFailure) {
                // Held with the same rows and verification. The source is left empty, as a write
                // without a snapshot has no use for it.
                m_heldWrite = [this, rows, verify] { QueueWrite(rows, verify, false, {}); };
                emit snapshotFailed(*written->snapshotFailure);
            }
        },
        true);
}

void ReaderSession::ReadHistory()
{
    struct Read
    {
        QByteArray serial;
        QList<snapshots::HistoryEntry> history;
    };
    // Emitted after an error too, with whatever was filled by then: perhaps the serial and no
    // history.
    auto read = std::make_shared<Read>();
    // Copied here, so the job does not read the session's member from the other thread.
    const QString folder = m_snapshotFolder;
    Run(
        [read, folder](ReaderLink &link) {
            // Read inside the job, because the link's fields other than its flags belong to the
            // reader thread while jobs run.
            read->serial = link.ReaderSerial;
            // What the newest snapshot's write led to: the reader now.
            const jobs::HeldRead held = jobs::ReadHeld(link);
            read->history = snapshots::ReadHistory(folder, read->serial, held.held);
        },
        [this, read](bool) { emit historyRead(read->serial, read->history); }, true);
}

void ReaderSession::ReadReport()
{
    auto read = std::make_shared<jobs::ReportRead>();
    const QString snapshotFolder = m_snapshotFolder;
    Run([read, snapshotFolder](ReaderLink &link) { *read = jobs::ReadForReport(link, snapshotFolder, VerifyFolder()); },
        [this, read](bool completed) {
            // Unlike the history, nothing is emitted after an error; jobFailed alone tells of it.
            if (completed)
                emit reportRead(*read);
        },
        true);
}

void ReaderSession::QueueSnapshotBack(const snapshots::ReaderSnapshot &snapshot, bool snapshotWanted)
{
    auto back = std::make_shared<jobs::SnapshotWrittenBack>();
    // Writing a snapshot back is a write like the others, so what the reader holds now is kept
    // first, under a tag of its own.
    const std::optional<SnapshotOrder> order =
        SnapshotFor(tr("Вернуть снимок"), QStringLiteral("window-undo"), snapshotWanted);
    emit progress(0, -1);
    Run(
        [this, snapshot, order, back](ReaderLink &link) {
            *back = jobs::WriteSnapshotBack(link, m_parts->reports, snapshot, order);
        },
        [this, back, snapshot](bool completed) {
            emit progress(0, 0);
            // A job that an error ended may have left the table anywhere.
            if (!completed) {
                // The job's result is assigned only when it returns, so after an error there is no
                // table. One is made from the snapshot's rows to carry the Unknown outcome.
                if (!back->table)
                    back->table = TableWritten{snapshots::SnapshotRows(snapshot)};
                back->table->outcome = cards::ReaderWriteOutcome::Unknown;
            }
            emit snapshotWrittenBack(*back);
            if (back->snapshotFailure) {
                // Holds a copy of the snapshot, so the caller's may go away before the user
                // decides.
                m_heldWrite = [this, snapshot] { QueueSnapshotBack(snapshot, false); };
                emit snapshotFailed(*back->snapshotFailure);
            }
        },
        true);
}

void ReaderSession::QueueCardChange(const jobs::CardChange &change, bool snapshotWanted)
{
    auto changed = std::make_shared<jobs::CardChanged>();
    const std::optional<SnapshotOrder> order =
        SnapshotFor(change.kind == jobs::CardChange::Kind::Grant ? tr("Выдать карту") : tr("Забрать карту"),
                    change.kind == jobs::CardChange::Kind::Grant ? QStringLiteral("window-grant")
                                                                 : QStringLiteral("window-revoke"),
                    snapshotWanted);
    emit progress(0, -1);
    Run(
        [this, change, order, changed](ReaderLink &link) {
            jobs::CardChangeOptions options;
            options.snapshot = order;
            options.progress = [this](int done, int total) { m_parts->reports.Progress(done, total); };
            *changed = jobs::ChangeCard(link, m_parts->reports, change, options);
        },
        [this, change, changed](bool completed) {
            emit progress(0, 0);
            // A job that an error ended may have left the table anywhere.
            if (!completed) {
                // After an error the result is still the default one, so the change is put in to
                // tell the receiver which card it concerned.
                changed->change = change;
                changed->outcome = jobs::CardChanged::Outcome::NotWritten;
                if (changed->table)
                    changed->table->outcome = cards::ReaderWriteOutcome::Unknown;
            }
            emit cardChanged(*changed);
            // The snapshot's failure is part of the table's result here, so a change that came to
            // no table write has none to tell.
            if (changed->table && changed->table->snapshotFailure) {
                // The change is held, not a list of rows, so the whole card change job runs again
                // when it is let go.
                m_heldWrite = [this, change] { QueueCardChange(change, false); };
                emit snapshotFailed(*changed->table->snapshotFailure);
            }
        },
        true);
}

void ReaderSession::CompareTable(const QList<cards::CardRow> &rows)
{
    // Stays empty if an error ends the job, and tableCompared then carries no comparison.
    auto comparison = std::make_shared<std::optional<cards::CardTableComparison>>();
    emit progress(0, -1);
    // The rows are copied into the job, so the grid may be edited while the comparison waits or
    // runs.
    Run([this, rows, comparison](ReaderLink &link) { *comparison = jobs::CompareTable(link, m_parts->reports, rows); },
        [this, comparison](bool) {
            emit progress(0, 0);
            emit tableCompared(*comparison);
        },
        true);
}

void ReaderSession::Stop()
{
    // Only the supervisor is stopped: jobs already queued still run, and the worker ends in
    // StopWithin or the destructor.
    m_supervisor->Stop();
}

bool ReaderSession::StopWithin(int graceMs)
{
    return m_parts->worker->StopWithin(graceMs);
}

bool ReaderSession::readerOpen() const
{
    return m_parts->worker->link().hasFlag(LinkOpen);
}

QString ReaderSession::NotConnectedText()
{
    return LinkCheck::NotConnectedText();
}

ReaderLink &ReaderSession::link()
{
    return m_parts->worker->link();
}

bool ReaderSession::idle() const
{
    return m_parts->worker->pendingJobs() == 0;
}

bool ReaderSession::StartExchangeTrace(const QString &path, QString *error)
{
    // The link check loads the bridge through the trace's table, so the
    // trace reaches whatever the reader thread runs.
    return exchangetrace::Start(path, QStringLiteral("reader-config"), QCoreApplication::applicationVersion(), error);
}

QString ReaderSession::StopExchangeTrace()
{
    return exchangetrace::Stop();
}

QString ReaderSession::ExchangeTracePath()
{
    return exchangetrace::RecordingPath();
}
