/*
 * Keeps the posted tasks in a deque under a mutex and drains it from one queued slot call, which
 * is requested only when the deque goes from empty to filled.
 */
#include "reader/taskqueue.h"

#include <QMetaObject>

void TaskQueue::Post(Task task)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wake = m_tasks.empty();
        m_tasks.push_back(std::move(task));
    }
    if (wake)
        QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
}

void TaskQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.clear();
}

void TaskQueue::RunPending()
{
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs with the mutex released, so a task may itself call Post or Clear without a
        // deadlock.
        task();
    }
}
