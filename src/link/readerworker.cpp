#include "readerworker.h"

ReaderWorker::ReaderWorker(TaskQueue &replies) : m_replies(replies)
{
    m_thread.setObjectName(QStringLiteral("reader"));
    m_jobs.moveToThread(&m_thread);
    m_link.Stopping = &m_stopping;
    m_thread.start();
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
    m_thread.quit();
    m_thread.wait();
}
