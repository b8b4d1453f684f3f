// Playback objects: the recordings of a logged-in device played through its playback layer,
// with pictures, audio and events to the caller's stream callbacks, pause, speed, seek,
// position, snapshot and an MP4 recording of what plays. One class per source: a camera's
// memory card and an NVR's channel (over RTSP), a cloud device's recordings (through the
// cloud library); the base does nothing, for kinds without playback. A playback keeps its device's layer
// record for its whole life. Nothing in the program opens one; they complete the tree.
#pragma once

#include "QBaseDev.h"
#include "RefBase.h"
#include "Vex_Types.h"
#include "cross_wait.h"
#include "delivery_gate.h"

typedef struct tRecordMng tRecordMng;
typedef struct tIPCPlaybackMng tIPCPlaybackMng;
typedef struct tP2pPlaybackMng tP2pPlaybackMng;
typedef struct tNVRPlaybackMng tNVRPlaybackMng;

namespace vex {

// What to play.
struct PlayBackRequest {
    int32_t kind = 0;        // cloud: 0 the device's own recordings, 1 a file of the cloud storage
    char path[256] = {};     // camera: the file on its memory card; cloud: the cloud file's name
    int32_t recordType = 0;  // cloud: 1, 2 or 3
    int32_t startTime = 0;   // seconds: positions and seeks are times from here on
    int32_t endTime = 0;
    int32_t startOffset = 0;  // cloud: passed to the platform
    int32_t media = 0;        // NVR: the media number of the channel's playback address
};

class VPlayBackDev : public RefBase {
public:
    explicit VPlayBackDev(LayerRef layer) : layer_(std::move(layer)) {}

    // Starts playing (once: an open playback stays as it is). 0, or -1 when it cannot.
    virtual int Open(const PlayBackRequest &request, const tStreamCallback *callbacks) { return -1; }
    // No callback runs once Close (or the deletion, which closes) has returned; from inside
    // one of the playback's own callbacks too, where its decoders end once that callback has
    // returned. 0; -1, nothing done, from inside a callback whose close would wait for a
    // callback that waits for this one ("playback Close from a callback refused: ...").
    int Close();
    virtual int Pause(bool on) { return -1; }
    virtual int SetSpeed(int speed) { return -1; }
    // JPEG of the next picture (waits for it): 0 written, -1 not.
    virtual int CaptureJpg(const char *path) { return -1; }
    // An MP4 recording of what plays (the recorder's handle), null without a playback.
    virtual tRecordMng *StartRecord(const char *path, const tRecordCallback *callback) { return nullptr; }
    virtual int PlayAudio(bool on) { return -1; }
    virtual int Seek(int time) { return -1; }
    // The time now playing; -1 when unknown.
    virtual int GetPos() { return -1; }

protected:
    const LayerRef &Layer() const { return layer_; }
    // Ends the playback for Close and the deletion: no callback runs once it has returned.
    virtual void End() {}
    // Keeps a copy of the caller's record (at the first open) and returns what the layer
    // delivers to instead: forwarders that mark the thread as inside this playback's callback.
    const tStreamCallback *Forward(const tStreamCallback *callbacks);
    // The pass of a call that works through the playback (every one but Close): refused,
    // and logged with call's name, once the SDK is shut down and for a playback made before
    // its last shutdown, and where its wait for the playback's threads would close a cycle
    // (cross_wait.h). Its deliveries end with the shutdown, and Close frees all it holds.
    // Held as a temporary of the call's expression, it lasts until the call has returned.
    class Call {
    public:
        Call(const VPlayBackDev *playback, const char *call)
            : pass_(PassKind::Start, call, playback->Era()), crossing_(call, pass_ ? playback : nullptr)
        {
        }
        explicit operator bool() const { return pass_ && crossing_; }

    private:
        GatePass pass_;
        CrossWait crossing_;
    };
    Call CallPass(const char *call) const { return Call(this, call); }

private:
    static void OnVideo(const tStreamVideoFrame *frame, void *user);
    static void OnAudio(const tStreamAudioFrame *frame, void *user);
    static void OnEvent(int code, void *user);

    LayerRef layer_;
    tStreamCallback caller_{};
    tStreamCallback forward_{};
};

// A recording on a LAN camera's memory card (rtsp://<camera>:554/<path>).
class QIpc_PlayBackDev : public VPlayBackDev {
public:
    using VPlayBackDev::VPlayBackDev;
    ~QIpc_PlayBackDev() override { End(); }

    int Open(const PlayBackRequest &request, const tStreamCallback *callbacks) override;
    void End() override;
    int Pause(bool on) override;
    int SetSpeed(int speed) override;
    int CaptureJpg(const char *path) override;
    tRecordMng *StartRecord(const char *path, const tRecordCallback *callback) override;
    int PlayAudio(bool on) override;
    int Seek(int time) override;
    int GetPos() override;

private:
    tIPCPlaybackMng *pb_ = nullptr;
    int start_ = 0;
};

class QNvrIpcDev;

// A recording of an NVR channel, on the NVR's RTSP service; seeks and positions are the
// NVR's own time values.
class QNvrIpc_PlayBackDev : public VPlayBackDev {
public:
    explicit QNvrIpc_PlayBackDev(const QNvrIpcDev &channel);
    ~QNvrIpc_PlayBackDev() override { End(); }

    int Open(const PlayBackRequest &request, const tStreamCallback *callbacks) override;
    void End() override;
    int Pause(bool on) override;
    int SetSpeed(int speed) override;
    int CaptureJpg(const char *path) override;
    tRecordMng *StartRecord(const char *path, const tRecordCallback *callback) override;
    int PlayAudio(bool on) override;
    int Seek(int time) override;
    int GetPos() override;

private:
    LayerRef nvr_;
    int channel_;
    tNVRPlaybackMng *pb_ = nullptr;
};

// A cloud device's recording. Record types 1, 2 and 3 are the platform's 0, 2 and 1; any
// other asks for every type (99). Without a playback the position reads 0. The platform's
// calls wait for none of its threads: opening, the controls and the position answer at once
// from inside any callback as from any thread. A snapshot waits for the next picture (at
// most 3 s); from the playback's own picture callback it is queued and returns at once.
class QP2p_PlayBackDev : public VPlayBackDev {
public:
    using VPlayBackDev::VPlayBackDev;
    ~QP2p_PlayBackDev() override { End(); }

    int Open(const PlayBackRequest &request, const tStreamCallback *callbacks) override;
    void End() override;
    int Pause(bool on) override;
    int SetSpeed(int speed) override;
    int CaptureJpg(const char *path) override;
    tRecordMng *StartRecord(const char *path, const tRecordCallback *callback) override;
    int PlayAudio(bool on) override;
    int Seek(int time) override;
    int GetPos() override;

    static int PlatformRecordType(int recordType);

private:
    tP2pPlaybackMng *pb_ = nullptr;
};

}  // namespace vex
