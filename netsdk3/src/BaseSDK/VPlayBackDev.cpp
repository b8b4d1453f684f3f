/*
 * Plays recordings through the camera, NVR and cloud playback layers, with one class for each that
 * differs mainly in how it opens and counts time. Open hands the layer a forwarding record whose
 * user pointer is the playback object, so pictures, audio and events arrive at the static On
 * functions and go on to the caller's own record. The controls take a CallPass and then need pb_,
 * which Open sets and End clears; before Open and after Close they only return their failure
 * value.
 */
#include "VPlayBackDev.h"

#include "QNvrDev.h"
#include "cross_wait.h"
#include "delivery_gate.h"
#include "ipc_dev_playback.h"
#include "lock_check.h"
#include "nvr_dev_playback.h"
#include "p2p_dev_playback.h"
#include "vs_rec.h"

namespace vex {

int VPlayBackDev::Close()
{
    // Waits for the playback's callbacks under way on other threads.
    CrossWait crossing("playback Close", this);
    // The crossing stays in scope until Close returns, so it covers End as well. A second Close
    // finds pb_ null and still returns 0.
    if (!crossing)
        return -1;
    End();
    return 0;
}

// Runs only when a layer playback is about to be created, since an already open one returns
// earlier; the callbacks of a repeated Open are therefore ignored.
const tStreamCallback *VPlayBackDev::Forward(const tStreamCallback *callbacks)
{
    if (!callbacks)
        return nullptr;
    caller_ = *callbacks;
    // A callback the caller left null stays null for the layer too, which is why the On functions
    // call through caller_ without testing it. The record is a member, so the returned pointer is
    // valid as long as this object.
    forward_ = tStreamCallback{caller_.fnVideo ? &OnVideo : nullptr, caller_.fnAudio ? &OnAudio : nullptr,
                               caller_.fnEvent ? &OnEvent : nullptr, this};
    return &forward_;
}

// The layer's user pointer is this object; the caller gets back the user pointer of its own record
// instead.
void VPlayBackDev::OnVideo(const tStreamVideoFrame *frame, void *user)
{
    auto *self = static_cast<VPlayBackDev *>(user);
    CallOut("a playback's fnVideo", self, self->caller_.fnVideo, frame, self->caller_.user);
}

void VPlayBackDev::OnAudio(const tStreamAudioFrame *frame, void *user)
{
    auto *self = static_cast<VPlayBackDev *>(user);
    CallOut("a playback's fnAudio", self, self->caller_.fnAudio, frame, self->caller_.user);
}

void VPlayBackDev::OnEvent(int code, void *user)
{
    auto *self = static_cast<VPlayBackDev *>(user);
    CallOut("a playback's fnEvent", self, self->caller_.fnEvent, code, self->caller_.user);
}

int QIpc_PlayBackDev::Open(const PlayBackRequest &request, const tStreamCallback *callbacks)
{
    // Held in a named variable because the work spans several statements; a temporary would give
    // the pass up after the first one.
    auto call = CallPass("playback Open");
    if (!call)
        return -1;
    tIPCDev *camera = LayerAs<tIPCDev>(Layer());
    if (pb_)
        return 0;
    if (!camera)
        return -1;
    char path[sizeof(request.path)];
    CopyText(path, sizeof(path), request.path);
    pb_ = ipc_dev_playback_create(camera, Forward(callbacks), path);
    if (!pb_)
        return -1;
    // Kept before playing starts, since Seek and GetPos convert with it.
    start_ = request.startTime;
    return ipc_dev_playback_play_video(pb_, 1);
}

// Reached from Close and from this class's own destructor, as a base destructor could no longer
// call this override. Clearing pb_ keeps the second of the two from deleting again.
void QIpc_PlayBackDev::End()
{
    // Unlike a CallPass this pass is not tested: the playback is freed whatever the gate answers.
    GatePass closing(PassKind::GiveBack);
    if (pb_)
        ipc_dev_playback_delete(pb_);
    pb_ = nullptr;
}

int QIpc_PlayBackDev::Pause(bool on)
{
    // The condition groups as (pass && pb_), so a refused pass and a missing playback both give
    // -1; otherwise the layer's own result is returned.
    return CallPass("playback Pause") && pb_ ? ipc_dev_playback_pause(pb_, on ? 1 : 0) : -1;
}

int QIpc_PlayBackDev::SetSpeed(int speed)
{
    return CallPass("playback SetSpeed") && pb_ ? ipc_dev_playback_set_speed(pb_, speed) : -1;
}

int QIpc_PlayBackDev::CaptureJpg(const char *path)
{
    return CallPass("playback CaptureJpg") && pb_ ? ipc_dev_playback_capture_jpg(pb_, path) : -1;
}

tRecordMng *QIpc_PlayBackDev::StartRecord(const char *path, const tRecordCallback *callback)
{
    auto call = CallPass("playback StartRecord");
    if (!call || !pb_)
        return nullptr;
    // Buffer 0 carries the video and buffer 1 the audio, in the order the recorder takes them.
    return vs_start_record_mp4(path, ipc_dev_playback_get_shmbuf(pb_, 0), ipc_dev_playback_get_shmbuf(pb_, 1),
                               callback);
}

int QIpc_PlayBackDev::PlayAudio(bool on)
{
    // Open asks the layer for video only; audio is switched here.
    return CallPass("playback PlayAudio") && pb_ ? ipc_dev_playback_play_audio(pb_, on ? 1 : 0) : -1;
}

int QIpc_PlayBackDev::Seek(int time)
{
    // The camera layer counts seconds from the start of the recording, the caller in absolute
    // times: with start_ 1000, a seek to 1060 asks for 60.
    return CallPass("playback Seek") && pb_ ? ipc_dev_playback_seek(pb_, time - start_) : -1;
}

int QIpc_PlayBackDev::GetPos()
{
    int played = CallPass("playback GetPos") && pb_ ? ipc_dev_playback_get_pos(pb_) : -1;
    // The reverse of Seek: 60 played from start_ 1000 reads 1060. A negative answer is caught
    // first, or adding start_ would make it look like a time.
    return played < 0 ? -1 : start_ + played;
}

// Keeps two layer records: the channel's in the base class and the NVR's in nvr_. Open works
// through nvr_ and names the channel by number.
QNvrIpc_PlayBackDev::QNvrIpc_PlayBackDev(const QNvrIpcDev &channel)
    : VPlayBackDev(channel.Layer()), nvr_(channel.NvrLayer()), channel_(channel.LoginInfo().channel)
{
}

int QNvrIpc_PlayBackDev::Open(const PlayBackRequest &request, const tStreamCallback *callbacks)
{
    auto call = CallPass("playback Open");
    if (!call)
        return -1;
    if (pb_)
        return 0;
    if (!nvr_)
        return -1;
    // Only the media number of the request is used here; its path and times have no effect on this
    // class.
    pb_ = nvr_dev_playback_open(LayerAs<tNVRDev>(nvr_), channel_, Forward(callbacks), request.media);
    if (!pb_)
        return -1;
    return nvr_dev_playback_play_video(pb_, 1);
}

void QNvrIpc_PlayBackDev::End()
{
    GatePass closing(PassKind::GiveBack);
    if (pb_)
        nvr_dev_playback_delete(pb_);
    pb_ = nullptr;
}

int QNvrIpc_PlayBackDev::Pause(bool on)
{
    return CallPass("playback Pause") && pb_ ? nvr_dev_playback_pause(pb_, on ? 1 : 0) : -1;
}

int QNvrIpc_PlayBackDev::SetSpeed(int speed)
{
    return CallPass("playback SetSpeed") && pb_ ? nvr_dev_playback_set_speed(pb_, speed) : -1;
}

int QNvrIpc_PlayBackDev::CaptureJpg(const char *path)
{
    return CallPass("playback CaptureJpg") && pb_ ? nvr_dev_playback_capture_jpg(pb_, path) : -1;
}

tRecordMng *QNvrIpc_PlayBackDev::StartRecord(const char *path, const tRecordCallback *callback)
{
    auto call = CallPass("playback StartRecord");
    if (!call || !pb_)
        return nullptr;
    return vs_start_record_mp4(path, nvr_dev_playback_get_shmbuf(pb_, 0), nvr_dev_playback_get_shmbuf(pb_, 1),
                               callback);
}

int QNvrIpc_PlayBackDev::PlayAudio(bool on)
{
    return CallPass("playback PlayAudio") && pb_ ? nvr_dev_playback_play_audio(pb_, on ? 1 : 0) : -1;
}

int QNvrIpc_PlayBackDev::Seek(int time)
{
    // No start time is subtracted, unlike for the camera class: the value goes to the NVR layer as
    // given.
    return CallPass("playback Seek") && pb_ ? nvr_dev_playback_seek(pb_, time) : -1;
}

int QNvrIpc_PlayBackDev::GetPos()
{
    return CallPass("playback GetPos") && pb_ ? nvr_dev_playback_get_pos(pb_) : -1;
}

// Must be applied exactly once, as its results are also valid inputs: 3 becomes 1, and a second
// pass would turn that into 0.
int QP2p_PlayBackDev::PlatformRecordType(int recordType)
{
    switch (recordType) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 99;
    }
}

int QP2p_PlayBackDev::Open(const PlayBackRequest &request, const tStreamCallback *callbacks)
{
    auto call = CallPass("playback Open");
    if (!call)
        return -1;
    tP2pDev *dev = LayerAs<tP2pDev>(Layer());
    if (pb_)
        return 0;
    if (!dev)
        return -1;
    // Zeroed first, so a field not filled below goes out as zero. The record is local and gone
    // once Open returns.
    tP2pPlaybackRequest rq{};
    rq.kind = request.kind;
    CopyText(rq.fileName, sizeof(rq.fileName), request.path);
    rq.recordType = PlatformRecordType(request.recordType);
    // The layer learns the time range here, so Seek and GetPos pass positions through without an
    // offset.
    rq.startTime = request.startTime;
    rq.endTime = request.endTime;
    rq.startOffset = request.startOffset;
    pb_ = p2p_dev_playback_create(dev, Forward(callbacks), &rq);
    if (!pb_)
        return -1;
    return p2p_dev_playback_play_video(pb_, 1);
}

void QP2p_PlayBackDev::End()
{
    GatePass closing(PassKind::GiveBack);
    if (pb_)
        p2p_dev_playback_delete(pb_);
    pb_ = nullptr;
}

int QP2p_PlayBackDev::Pause(bool on)
{
    return CallPass("playback Pause") && pb_ ? p2p_dev_playback_pause(pb_, on ? 1 : 0) : -1;
}

int QP2p_PlayBackDev::SetSpeed(int speed)
{
    return CallPass("playback SetSpeed") && pb_ ? p2p_dev_playback_set_speed(pb_, speed) : -1;
}

int QP2p_PlayBackDev::CaptureJpg(const char *path)
{
    return CallPass("playback CaptureJpg") && pb_ ? p2p_dev_playback_capture_jpg(pb_, path) : -1;
}

tRecordMng *QP2p_PlayBackDev::StartRecord(const char *path, const tRecordCallback *callback)
{
    auto call = CallPass("playback StartRecord");
    if (!call || !pb_)
        return nullptr;
    return vs_start_record_mp4(path, p2p_dev_playback_get_shmbuf(pb_, 0), p2p_dev_playback_get_shmbuf(pb_, 1),
                               callback);
}

int QP2p_PlayBackDev::PlayAudio(bool on)
{
    return CallPass("playback PlayAudio") && pb_ ? p2p_dev_playback_play_audio(pb_, on ? 1 : 0) : -1;
}

int QP2p_PlayBackDev::Seek(int time)
{
    return CallPass("playback Seek") && pb_ ? p2p_dev_playback_seek_to_pos(pb_, time) : -1;
}

int QP2p_PlayBackDev::GetPos()
{
    // A refused pass reads 0 as well, where the other two classes answer -1.
    return CallPass("playback GetPos") && pb_ ? p2p_dev_playback_get_now_pos(pb_) : 0;
}

}  // namespace vex
