#pragma once

#include "reader/readerlink.h"
#include "reader/taskqueue.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

class QEventLoop;

// The reader thread: a thread of its own that owns the reader link (the
// loaded bridge, the open handle, the link state) and runs jobs on it one at
// a time, in the order they were posted. Nothing else calls into the bridge.
// A job reports back by posting to the owning thread's queue (replies), which
// runs what it is given there in the order given.
class ReaderWorker
{
public:
    using Job = std::function<void(ReaderLink &link)>;

    // replies: the owning thread's queue; each job's end is posted there
    // after whatever the job posted itself.
    explicit ReaderWorker(TaskQueue &replies);
    // Stops as Stop() does.
    ~ReaderWorker();
    ReaderWorker(const ReaderWorker &) = delete;
    ReaderWorker &operator=(const ReaderWorker &) = delete;

    // From the owning thread: queues the job. Nothing runs once Stop() began.
    void Post(Job job);

    // From the owning thread: jobs still queued are dropped, the job that
    // runs ends at its current exchange (a table write under a WriteGuard
    // runs to its end first), and the thread ends. Returns when it has.
    void Stop();

    // From the owning thread, for a process about to end: stops as Stop()
    // does, but waits for the thread's end only as long as a table write
    // under a WriteGuard runs, and graceMs beyond that. False when the thread
    // is still inside one exchange with the reader (a slow or silent reader's
    // reply, which may take a whole time-out): the process may then end
    // without waiting for it, as no table write is cut short by that; the
    // worker must then not be destroyed.
    bool StopWithin(int graceMs);

    // The link, for a job, and for the owning thread while no job is queued
    // or running (tests set up a link that way).
    ReaderLink &link() { return m_link; }

    // Jobs posted whose end has not yet reached the owning thread.
    int pendingJobs() const { return m_pending; }

    // Keeps the link's exchanges going while the worker stops, for as long
    // as it lives: a table write that has begun is sent whole, and
    // StopWithin waits for it.
    class WriteGuard
    {
    public:
        explicit WriteGuard(ReaderLink &link) : m_link(link), m_saved(link.Stopping)
        {
            if (m_link.GuardedWrites)
                m_link.GuardedWrites->fetch_add(1);
            m_link.Stopping = nullptr;
        }
        ~WriteGuard()
        {
            m_link.Stopping = m_saved;
            if (m_link.GuardedWrites)
                m_link.GuardedWrites->fetch_sub(1);
        }
        WriteGuard(const WriteGuard &) = delete;
        WriteGuard &operator=(const WriteGuard &) = delete;

    private:
        ReaderLink &m_link;
        const std::atomic<bool> *m_saved;
    };

private:
    void BeginStop();

    TaskQueue &m_replies;
    TaskQueue m_jobs; // lives on the reader thread
    ReaderLink m_link;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_guardedWrites{0};
    // Set by the thread when its loop has ended.
    std::atomic<bool> m_ended{false};
    int m_pending = 0;
    QEventLoop *m_loop = nullptr; // the reader thread's, while it runs
    // A thread of the standard library rather than a QThread: Stop() joins it,
    // so that it has ended entirely, its thread-local data released, when the
    // worker goes. QThread::wait() returns before that, and a process that
    // ends right after it can leave Qt's data of the thread behind.
    std::thread m_thread;
};
