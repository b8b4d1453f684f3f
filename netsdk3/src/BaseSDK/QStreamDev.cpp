#include "QStreamDev.h"

#include "InCallbackOf.h"
#include "debug_log.h"
#include "delivery_gate.h"
#include "lock_check.h"
#include "vs_scheduler.h"

namespace vex {

using InCallback = InCallbackOf<QStreamDev>;

QStreamDev::~QStreamDev() { BeginClose(); }

void QStreamDev::EnableAudio(bool on)
{
    std::lock_guard<std::mutex> hold(audioLock_);
    if (!closing_)
        SetAudio(on);
}

void QStreamDev::BeginClose()
{
    {
        std::lock_guard<std::mutex> hold(audioLock_);
        closing_ = true;
    }
    StopWorker();
}

void QStreamDev::Open(int, const tStreamCallback *) { VS_LOG_UI_TRACE("DD\n"); }

QStreamDev *QStreamDev::CallbackStream(const void *handle) { return InCallback::Find(handle); }

void QStreamDev::KeepCallbacks(const tStreamCallback *callbacks)
{
    if (callbacks)
        caller_ = *callbacks;
    forward_ = tStreamCallback{&OnVideo, &OnAudio, &OnEvent, this};
}

void QStreamDev::OnVideo(const tStreamVideoFrame *frame, void *user)
{
    QStreamDev *self = static_cast<QStreamDev *>(user);
    if (!self->caller_.fnVideo)
        return;
    InCallback mark(self);
    CallOut("a stream's fnVideo", self->HandleKey(), self->caller_.fnVideo, frame, self->caller_.user);
}

void QStreamDev::OnAudio(const tStreamAudioFrame *frame, void *user)
{
    QStreamDev *self = static_cast<QStreamDev *>(user);
    if (!self->caller_.fnAudio)
        return;
    InCallback mark(self);
    CallOut("a stream's fnAudio", self->HandleKey(), self->caller_.fnAudio, frame, self->caller_.user);
}

void QStreamDev::OnEvent(int code, void *user) { static_cast<QStreamDev *>(user)->Emit(code); }

void QStreamDev::Emit(int code)
{
    GatePass pass(PassKind::Delivery);
    if (!pass || !caller_.fnEvent)
        return;
    InCallback mark(this);
    CallOut("a stream's fnEvent", HandleKey(), caller_.fnEvent, code, caller_.user);
}

bool QStreamDev::KickWorker()
{
    if (workerStopped_)
        return false;
    if (!worker_) {
        worker_ = vs_create_scheduler("vexStreamWork");
        if (!worker_) {
            VS_LOG_ERR("vs_create_scheduler [vexStreamWork] error!\n");
            return false;
        }
    }
    // On the worker itself (inside a callback of this stream that the worker delivers) the
    // pass under way takes the request up once the callback has returned: a pass run
    // nested here, as the scheduler runs a function asked on its own thread, would take
    // this lock again.
    if (vs_scheduler_is_self(worker_))
        return true;
    return vs_run_function(worker_, &Drain, this, 0) == 0;
}

bool QStreamDev::CaptureJpg(const char *path)
{
    if (!path || !*path)
        return false;
    std::lock_guard<std::mutex> hold(workLock_);
    if (snapshotPending_) {
        // One snapshot at a time: the decoder takes one request per picture.
        events_.push_back(STREAM_EVENT_SNAPSHOT_FAILED);
        return KickWorker();
    }
    snapshotPending_ = snapshotQueued_ = true;
    snapshotPath_ = path;
    if (KickWorker())
        return true;
    snapshotPending_ = snapshotQueued_ = false;
    return false;
}

void QStreamDev::PostStartFailure()
{
    std::lock_guard<std::mutex> hold(workLock_);
    events_.push_back(STREAM_EVENT_ERROR);
    KickWorker();
}

// One pass of the worker: the queued snapshot and the queued events, in the order of
// their requests as far as a snapshot's wait allows.
void QStreamDev::Drain(void *user)
{
    QStreamDev *self = static_cast<QStreamDev *>(user);
    for (;;) {
        std::unique_lock<std::mutex> hold(self->workLock_);
        if (self->snapshotQueued_) {
            self->snapshotQueued_ = false;
            std::string path = self->snapshotPath_;
            hold.unlock();
            // Waits for the decoder's next picture (the decoder bounds the wait).
            int written = self->CaptureNow(path.c_str());
            hold.lock();
            self->snapshotPending_ = false;
            hold.unlock();
            self->Report(written == 0 ? STREAM_EVENT_SNAPSHOT_WRITTEN : STREAM_EVENT_SNAPSHOT_FAILED);
            continue;
        }
        if (self->events_.empty())
            return;
        int code = self->events_.front();
        self->events_.pop_front();
        hold.unlock();
        self->Report(code);
    }
}

void QStreamDev::Report(int code)
{
    if (!PostEvent(code))
        Emit(code);
}

bool QStreamDev::StopWorker()
{
    {
        std::lock_guard<std::mutex> hold(workLock_);
        workerStopped_ = true;
        // Never asked on the worker itself: it calls only this stream's callbacks, where the
        // stream's own close is refused and no reference of it is taken, and the SDK's
        // shutdown is refused in any callback.
        if (worker_ && vs_scheduler_is_self(worker_)) {
            VS_LOG_ERR("stream worker not ended: asked on its own thread\n");
            return false;
        }
    }
    TurnHeld turn(stopTurn_);
    vs_scheduler_t *worker;
    {
        std::lock_guard<std::mutex> hold(workLock_);
        worker = worker_;
    }
    if (!worker)
        return true;
    // Waits for a pass in progress without the lock, which the pass takes; passes still
    // queued are dropped with the worker.
    if (vs_delete_scheduler(worker) == -1) {
        VS_LOG_ERR("stream worker not ended\n");
        return false;
    }
    std::lock_guard<std::mutex> hold(workLock_);
    worker_ = nullptr;
    return true;
}

}  // namespace vex
