// The worker of a table: its own scheduler ("AlarmServeRecord") that runs the table's
// commands one at a time in the order they came, handing every widget change to the GUI
// thread and waiting until it is done.
//
// Stopping is what makes this more than a scheduler. The scheduler runs every function
// queued before its stop, so a command queued at shutdown would wait for a GUI thread
// that is itself waiting to join the worker. Stop() therefore first marks the worker as
// stopping and wakes any hand-over in progress; from then on every hand-over returns
// false without touching a widget, queued commands run through without effect, and the
// join returns promptly.
#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

struct vs_scheduler_s;
typedef struct vs_scheduler_s vs_scheduler_t;

class TableWorker {
public:
    // gui: the object whose thread (the GUI thread) takes the hand-overs; it must outlive
    // the worker or call Stop() first. A posted hand-over dies with it.
    explicit TableWorker(QObject *gui);
    ~TableWorker();
    TableWorker(const TableWorker &) = delete;
    TableWorker &operator=(const TableWorker &) = delete;

    // Queues task on the worker and returns; false (task dropped) once stopping or when
    // the scheduler does not take it. From any thread but the worker's.
    bool Post(std::function<void()> task);
    // Queues task and waits until it has run; false when it was not taken. Never from the
    // GUI thread: the task waits for it.
    bool Run(std::function<void()> task);

    // On the worker: runs step on the GUI thread and waits for it. False, with step not
    // run, once stopping. On the GUI thread itself step runs at once.
    bool OnGuiThread(std::function<void()> step);
    // Queues step for the GUI thread without waiting; it is dropped once stopping. Steps
    // and hand-overs reach the GUI thread in the order they were made.
    void PostToGuiThread(std::function<void()> step);

    bool Stopping() const;
    // Marks the worker as stopping, cancels the hand-over in progress, and deletes the
    // scheduler after the queued tasks have run through. GUI thread; a second call does
    // nothing.
    void Stop();

private:
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        bool stopping = false;
    };

    QObject *gui_;
    std::shared_ptr<Shared> shared_;  // also held by hand-overs still in the GUI queue
    vs_scheduler_t *scheduler_;
};
