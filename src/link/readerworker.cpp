#include "readerworker.h"

#include <QEventLoop>
#include <QThread>

#include <future>

ReaderWorker::ReaderWorker(TaskQueue &replies) : m_replies(replies)
{
    m_link.Stopping = &m_stopping;
    std::promise<QThread *> started;
    std::future<QThread *> thread = started.get_future();
    m_thread = std::thread([this, &started] {
        QThread::currentThread()->setObjectName(QStringLiteral("reader"));
        QEventLoop loop;
        m_loop = &loop;
        started.set_value(QThread::currentThread());
        loop.exec();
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

void ReaderWorker::Stop()
{
    if (m_stopping.exchange(true))
        return;
    m_jobs.Clear();
    // Runs after the job that runs now, which ends at its current exchange.
    m_jobs.Post([this] { m_loop->quit(); });
    m_thread.join();
}
