// The stream device behind a stream handle: the live view of one stream of a logged-in
// device. A subclass per device layer starts the stream, attaches the layer's decode
// manager and stops both again; this base carries what they share:
//   - the caller's callbacks, reached through forwarders that mark the thread as inside this
//     stream's callback. fnVideo and fnEvent never run at the same time: both come from the
//     video decoder's thread, which also delivers the events of this base; no lock is held
//     across either;
//   - a worker of its own ("vexStreamWork", made on first need) that takes snapshots off
//     the caller's thread and reports each outcome, and reports a start the layer refused,
//     both as stream events handed to the decoder's thread (delivered by the worker only
//     when the stream has no decoder thread, which then delivers nothing else);
//   - the device's layer record, held for the stream's whole life.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "QBaseDev.h"
#include "RefBase.h"
#include "Vex_Types.h"
#include "turn.h"

typedef struct vs_scheduler_s vs_scheduler_t;

namespace vex {

class QStreamDev : public RefBase {
public:
    explicit QStreamDev(LayerRef layer) : layer_(std::move(layer)) {}
    // Subclasses close in their own destructor; the worker is stopped by then.
    ~QStreamDev() override;

    // Starts the stream with a copy of callbacks (once per object).
    virtual void Open(int streamType, const tStreamCallback *callbacks);
    // Stops the decoders and gives the stream back; no callback runs after it.
    virtual void Close() {}
    // Starts or stops the audio decoder; nothing once the stream is closing.
    void EnableAudio(bool on);

    // Queues a snapshot of the next picture into path and returns at once, also from inside
    // this stream's callbacks; the outcome comes as STREAM_EVENT_SNAPSHOT_WRITTEN or _FAILED.
    // false when it cannot be queued.
    bool CaptureJpg(const char *path);

    // Ends the worker, waiting for a pass under way: no snapshot outcome or start failure is
    // reported from then on, and later snapshot requests are refused. The SDK's shutdown
    // calls it after the decoders have stopped, so a snapshot under way is answered at once.
    // false (nothing ended) on the worker's own thread.
    bool StopWorker();

    // The stream listed under handle when the calling thread is inside one of its callbacks,
    // at any depth of nesting (null when not).
    static QStreamDev *CallbackStream(const void *handle);

protected:
    // The snapshot itself, on the worker: 0 written, -1 not.
    virtual int CaptureNow(const char *path) { return -1; }
    virtual void SetAudio(bool on) {}
    // Hands code to fnEvent from the video decoder's thread; false without that thread.
    virtual bool PostEvent(int code) { return false; }

    // What a subclass's Close does first: refuses further audio switches (waiting for one
    // in progress) and ends the worker (waiting for a snapshot in progress), after which
    // nothing of this base calls the decoders or the callbacks. A callback of this stream
    // may call in while another thread closes it: the close waits for that callback
    // before it deletes the decoders, so only this guard is needed.
    void BeginClose();
    // Reports STREAM_EVENT_ERROR from the worker: a start the layer refused at once, on a
    // stream without a decoder that would report it with the session's failures.
    void PostStartFailure();
    // Keeps a copy of the caller's record; the decode manager gets Forwarders() instead.
    void KeepCallbacks(const tStreamCallback *callbacks);
    const tStreamCallback *Forwarders() const { return &forward_; }
    const LayerRef &LayerRecord() const { return layer_; }

    int streamType_ = 0;

private:
    static void OnVideo(const tStreamVideoFrame *frame, void *user);
    static void OnAudio(const tStreamAudioFrame *frame, void *user);
    static void OnEvent(int code, void *user);
    static void Drain(void *user);
    void Emit(int code);
    // A code of the worker's, to the decoder's thread or else delivered on the worker.
    void Report(int code);
    // Queues a pass of Drain; false when the worker cannot be had. Under workLock_.
    bool KickWorker();

    LayerRef layer_;
    tStreamCallback caller_{};
    tStreamCallback forward_{};
    std::mutex audioLock_;  // audio switches against the start of a close
    bool closing_ = false;

    // One StopWorker at a time (the shutdown's and the close's), so that neither returns
    // while the other still waits for the worker.
    Turn stopTurn_;
    std::mutex workLock_;  // the fields below
    vs_scheduler_t *worker_ = nullptr;
    bool workerStopped_ = false;
    bool snapshotPending_ = false;  // from a request until its outcome is reported
    bool snapshotQueued_ = false;   // the request waits for the worker
    std::string snapshotPath_;
    std::deque<int> events_;  // codes the worker reports
};

}  // namespace vex
