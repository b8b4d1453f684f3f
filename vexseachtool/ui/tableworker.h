// The worker of a table: its own scheduler ("AlarmServeRecord") that runs the table's
// commands one at a time in the order they came and hands every widget change to the GUI
// thread, in the same order.
//
// Hand-overs do not wait for the GUI thread (up to a large window of steps still queued
// there). The GUI thread takes them in batches: one batch runs every step queued so far,
// up to a budget of time, and ends after a step that ends a command, so what it paints
// between two batches is always the state after whole commands (rows and count report
// together). Batches start at least one frame gap apart, so a burst of 1,000 new rows is
// a handful of layout and paint passes, not one per row, and the GUI thread still paints
// and takes input between batches.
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
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct vs_scheduler_s;
typedef struct vs_scheduler_s vs_scheduler_t;

// The worker's word to the GUI thread that a batch is queued. Its connection to the batch
// is made on the GUI thread, so what the queued call carries was made there: the worker
// only emits, and nothing it allocates is read on the other side of Qt's event queue.
class TableBatchSignal : public QObject {
    Q_OBJECT
signals:
    void Queued();
};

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

    // On the worker: queues step for the GUI thread, waiting only while the window of
    // steps queued there is full. False, with step dropped, once stopping; a queued step
    // is dropped when the worker stops before it ran. On the GUI thread step runs at once.
    // endsCommand: the table is whole after this step (a batch may end here).
    bool HandOver(std::function<void()> step, bool endsCommand = false);
    // The same, and waits until step has run (after every step handed over before it).
    bool HandOverAndWait(std::function<void()> step, bool endsCommand = false);

    // On the worker, around one command: the steps it hands over reach the GUI thread
    // together at EndCommand (or at a waiting hand-over), so no batch ever holds half a
    // command and the GUI thread never paints one.
    void BeginCommand();
    void EndCommand();

    bool Stopping() const;
    // Marks the worker as stopping, cancels the hand-over in progress, and deletes the
    // scheduler after the queued tasks have run through. GUI thread; a second call does
    // nothing.
    void Stop();

private:
    struct Step {
        std::function<void()> run;
        bool endsCommand;
    };
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        bool stopping = false;
        std::deque<Step> steps;    // handed over, not yet taken by the GUI thread
        bool batchQueued = false;  // a batch is queued or running on the GUI thread
        qint64 lastBatchMs = -1;   // start of the last batch (GUI thread only)
    };
    // GUI thread: runs the queued steps as one batch (see above).
    static void RunBatch(QObject *gui, const std::shared_ptr<Shared> &shared);
    // Worker: queues the gathered steps for the GUI thread; false once stopping.
    bool Flush();

    // Worker only: the steps of the command under way, not yet queued.
    bool gathering_ = false;
    std::vector<Step> gathered_;

    QObject *gui_;
    std::shared_ptr<Shared> shared_;  // also held by hand-overs still in the GUI queue
    std::unique_ptr<TableBatchSignal> batchQueued_;
    vs_scheduler_t *scheduler_;
};
