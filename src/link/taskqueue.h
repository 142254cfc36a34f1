#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Runs tasks on the thread of a context object, one after the other in the
// order they were posted, from any thread. What a task carries is handed
// over under a mutex of the standard library, so that the hand-over is
// visible as such to a thread checker even where Qt itself is not built for
// one; Qt's event loop only wakes the context's thread.
class TaskQueue
{
public:
    using Task = std::function<void()>;

    explicit TaskQueue(QObject *context) : m_context(context) {}

    void Post(Task task);
    // Drops the tasks not yet begun.
    void Clear();

private:
    void RunPending();

    QObject *m_context;
    std::mutex m_mutex;
    std::deque<Task> m_tasks;
};
