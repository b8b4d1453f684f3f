#include "tableworker.h"

#include <QThread>

#include "vexlog.h"
#include "vs_scheduler.h"

namespace {

// Steps queued on the GUI thread before the worker waits: about what the GUI thread does
// in a few milliseconds between two paints.
const int kHandOverWindow = 32;

// Qt's event queue orders a posted step after its posting with locks a race checker
// cannot see. The worker posts every step while holding this lock, and the GUI thread
// takes it before the step reads anything it carries, so that order is visible as well.
std::mutex &PostingLock() {
    static std::mutex lock;
    return lock;
}

void RunTask(void *user) {
    auto *task = static_cast<std::function<void()> *>(user);
    (*task)();
    delete task;
}

}  // namespace

TableWorker::TableWorker(QObject *gui)
    : gui_(gui), shared_(std::make_shared<Shared>()), scheduler_(vs_create_scheduler("AlarmServeRecord")) {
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

bool TableWorker::HandOver(std::function<void()> step) {
    if (QThread::currentThread() == gui_->thread()) {
        step();
        return true;
    }
    std::shared_ptr<Shared> shared = shared_;
    // Posted under the lock, which the GUI thread takes before it runs the step: what
    // this thread wrote before is then visible there (also to a race checker).
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->changed.wait(hold, [&] { return shared->stopping || shared->queuedSteps < kHandOverWindow; });
    if (shared->stopping)
        return false;
    ++shared->queuedSteps;
    std::lock_guard<std::mutex> posting(PostingLock());
    QMetaObject::invokeMethod(
        gui_,
        [shared, step = std::move(step)] {
            { std::lock_guard<std::mutex> posted(PostingLock()); }
            {
                std::lock_guard<std::mutex> take(shared->lock);
                --shared->queuedSteps;
                shared->changed.notify_all();
                if (shared->stopping)
                    return;
            }
            step();
        },
        Qt::QueuedConnection);
    return true;
}

bool TableWorker::HandOverAndWait(std::function<void()> step) {
    if (QThread::currentThread() == gui_->thread()) {
        step();
        return true;
    }
    std::shared_ptr<Shared> shared = shared_;
    auto done = std::make_shared<bool>(false);  // guarded by shared->lock
    const bool queued = HandOver([shared, done, step = std::move(step)] {
        step();
        std::lock_guard<std::mutex> finish(shared->lock);
        *done = true;
        shared->changed.notify_all();
    });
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
        scheduler = scheduler_;
        scheduler_ = nullptr;
        shared_->changed.notify_all();
    }
    if (scheduler != nullptr)
        vs_delete_scheduler(scheduler);
}
