#include "tableworker.h"

#include <QThread>
#include <QTimer>

#include <chrono>

#include "vexlog.h"
#include "vs_scheduler.h"

namespace {

// Steps queued on the GUI thread before the worker waits: room for a burst of a whole
// site's rows (each step holds a copy of its record, a few kilobytes).
const size_t kHandOverWindow = 1024;
// Batches start at least this far apart, and one runs for about this long before it lets
// the GUI thread paint (it ends after a whole command). A paint of the main window costs
// some 10 ms whatever changed, so while rows pour in they are shown some 25 times a second
// rather than after every few rows; a lone change after a quiet spell goes at once. The
// budget equals the gap, so a long burst keeps the GUI thread busy between paints rather
// than idle.
const qint64 kFrameGapMs = 40;
const qint64 kBatchBudgetMs = 40;

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RunTask(void *user) {
    auto *task = static_cast<std::function<void()> *>(user);
    (*task)();
    delete task;
}

}  // namespace

TableWorker::TableWorker(QObject *gui)
    : gui_(gui),
      shared_(std::make_shared<Shared>()),
      batchQueued_(std::make_unique<TableBatchSignal>()),
      scheduler_(vs_create_scheduler("AlarmServeRecord")) {
    QObject::connect(
        batchQueued_.get(), &TableBatchSignal::Queued, gui_, [gui = gui_, shared = shared_] { RunBatch(gui, shared); },
        Qt::QueuedConnection);
    if (scheduler_ == nullptr)
        VEX_LOG_ERR("table worker: the scheduler could not be started\n");
}

TableWorker::~TableWorker() { Stop(); }

bool TableWorker::Post(std::function<void()> task) {
    // Queued under the lock, so a task is either queued before Stop() marks the worker
    // (and then runs before the scheduler goes) or not at all.
    std::lock_guard<std::mutex> hold(shared_->lock);
    if (shared_->stopping || scheduler_ == nullptr)
        return false;
    if (vs_scheduler_is_self(scheduler_)) {
        VEX_LOG_ERR("table worker: a task cannot be queued from the worker itself\n");
        return false;
    }
    auto *queued = new std::function<void()>(std::move(task));
    if (vs_run_function(scheduler_, RunTask, queued, 0) != 0) {
        VEX_LOG_ERR("table worker: the scheduler refused a task\n");
        delete queued;
        return false;
    }
    return true;
}

bool TableWorker::Run(std::function<void()> task) {
    struct Done {
        std::mutex lock;
        std::condition_variable set;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    const bool queued = Post([task = std::move(task), done] {
        task();
        std::lock_guard<std::mutex> hold(done->lock);
        done->done = true;
        done->set.notify_all();
    });
    if (!queued)
        return false;
    // Every queued task runs, also while the worker stops, so this wait ends.
    std::unique_lock<std::mutex> hold(done->lock);
    done->set.wait(hold, [&] { return done->done; });
    return true;
}

bool TableWorker::HandOver(std::function<void()> step, bool endsCommand) {
    if (QThread::currentThread() == gui_->thread()) {
        step();
        return true;
    }
    if (gathering_) {
        if (Stopping())
            return false;
        gathered_.push_back({std::move(step), endsCommand});
        return true;
    }
    gathered_.push_back({std::move(step), endsCommand});
    return Flush();
}

bool TableWorker::Flush() {
    if (gathered_.empty())
        return !Stopping();
    std::shared_ptr<Shared> shared = shared_;
    bool post = false;
    {
        std::unique_lock<std::mutex> hold(shared->lock);
        // A command larger than the window still goes in whole.
        shared->changed.wait(hold, [&] { return shared->stopping || shared->steps.size() < kHandOverWindow; });
        if (shared->stopping) {
            gathered_.clear();
            return false;
        }
        for (Step &step : gathered_)
            shared->steps.push_back(std::move(step));
        post = !shared->batchQueued;
        shared->batchQueued = true;
    }
    gathered_.clear();
    // The GUI object outlives this call: Stop() joins the worker before it goes.
    if (post)
        emit batchQueued_->Queued();
    return true;
}

void TableWorker::BeginCommand() { gathering_ = true; }

void TableWorker::EndCommand() {
    gathering_ = false;
    Flush();
}

void TableWorker::RunBatch(QObject *gui, const std::shared_ptr<Shared> &shared) {
    const qint64 start = NowMs();
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        if (!shared->stopping && shared->lastBatchMs >= 0 && start - shared->lastBatchMs < kFrameGapMs) {
            // Too soon after the last batch: the steps gather until the gap has passed.
            const int wait = static_cast<int>(kFrameGapMs - (start - shared->lastBatchMs));
            QTimer::singleShot(wait, gui, [gui, shared] { RunBatch(gui, shared); });
            return;
        }
        shared->lastBatchMs = start;
    }
    for (;;) {
        Step step;
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->stopping)
                shared->steps.clear();
            if (shared->steps.empty()) {
                shared->batchQueued = false;
                shared->changed.notify_all();
                return;
            }
            step = std::move(shared->steps.front());
            shared->steps.pop_front();
            if (shared->steps.size() + 1 == kHandOverWindow)
                shared->changed.notify_all();  // the worker may wait for room
        }
        step.run();
        if (step.endsCommand && NowMs() - start >= kBatchBudgetMs) {
            // The rest after a paint: the next batch takes it.
            QMetaObject::invokeMethod(gui, [gui, shared] { RunBatch(gui, shared); }, Qt::QueuedConnection);
            return;
        }
    }
}

bool TableWorker::HandOverAndWait(std::function<void()> step, bool endsCommand) {
    if (QThread::currentThread() == gui_->thread()) {
        step();
        return true;
    }
    std::shared_ptr<Shared> shared = shared_;
    auto done = std::make_shared<bool>(false);  // guarded by shared->lock
    const bool gathering = gathering_;
    gathering_ = false;  // this step and those before it go now: it is waited for
    const bool queued = HandOver(
        [shared, done, step = std::move(step)] {
            step();
            std::lock_guard<std::mutex> finish(shared->lock);
            *done = true;
            shared->changed.notify_all();
        },
        endsCommand);
    gathering_ = gathering;
    if (!queued)
        return false;
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->changed.wait(hold, [&] { return *done || shared->stopping; });
    return *done;
}

bool TableWorker::Stopping() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->stopping;
}

void TableWorker::Stop() {
    vs_scheduler_t *scheduler = nullptr;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->stopping = true;
        shared_->steps.clear();
        scheduler = scheduler_;
        scheduler_ = nullptr;
        shared_->changed.notify_all();
    }
    // GUI thread only: the worker's tasks hand steps to the GUI thread, never stop it.
    if (scheduler != nullptr && vs_delete_scheduler(scheduler) == -1) {
        VEX_LOG_ERR("TableWorker: the worker did not end\n");
        std::lock_guard<std::mutex> hold(shared_->lock);
        scheduler_ = scheduler;
    }
}
