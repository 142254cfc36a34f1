#include "reader/readerworker.h"

#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <future>

ReaderWorker::ReaderWorker(TaskQueue &replies) : m_replies(replies)
{
    m_link.Stopping = &m_stopping;
    m_link.GuardedWrites = &m_guardedWrites;
    std::promise<QThread *> started;
    std::future<QThread *> thread = started.get_future();
    m_thread = std::thread([this, &started] {
        QThread::currentThread()->setObjectName(QStringLiteral("reader"));
        QEventLoop loop;
        m_loop = &loop;
        started.set_value(QThread::currentThread());
        loop.exec();
        m_ended.store(true);
    });
    // The jobs' queue moves to the reader thread once Qt knows that thread;
    // what is posted to it from then on runs there, in the loop above.
    m_jobs.moveToThread(thread.get());
}

ReaderWorker::~ReaderWorker()
{
    Stop();
}

void ReaderWorker::Post(Job job)
{
    if (m_stopping.load())
        return;
    ++m_pending;
    m_jobs.Post([this, job = std::move(job)] {
        if (!m_stopping.load())
            job(m_link);
        m_replies.Post([this] { --m_pending; });
    });
}

void ReaderWorker::BeginStop()
{
    if (m_stopping.exchange(true))
        return;
    m_jobs.Clear();
    // Runs after the job that runs now, which ends at its current exchange.
    m_jobs.Post([this] { m_loop->quit(); });
}

void ReaderWorker::Stop()
{
    BeginStop();
    if (m_thread.joinable())
        m_thread.join();
}

bool ReaderWorker::StopWithin(int graceMs)
{
    BeginStop();
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
    constexpr auto Look = std::chrono::milliseconds(5);
    while (!m_ended.load()) {
        if (m_guardedWrites.load() > 0)
            deadline = Clock::now() + std::chrono::milliseconds(graceMs);
        else if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(Look);
    }
    m_thread.join();
    return true;
}
