#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Runs tasks on the queue's own thread (the thread it lives in), one after the
// other in the order they were posted, from any thread. What a task carries is
// handed over under a mutex of the standard library, so that the hand-over is
// visible as such to a thread checker even though Qt itself is not built for
// one; Qt's event loop only wakes the queue's thread, by the name of a slot,
// so that nothing of ours crosses inside Qt's event.
class TaskQueue : public QObject
{
    Q_OBJECT
public:
    using Task = std::function<void()>;

    using QObject::QObject;

    void Post(Task task);
    // Drops the tasks not yet begun.
    void Clear();

private slots:
    void RunPending();

private:
    std::mutex m_mutex;
    std::deque<Task> m_tasks;
};
