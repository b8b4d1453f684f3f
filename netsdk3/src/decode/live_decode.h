// What the decode managers of the LAN and ONVIF layers share: a live stream of one device,
// a video decoder that asks the device for the stream's current ring, an audio decoder made
// when listening starts, and the device held (by one link) for as long as the decoders live.
// Each layer describes its device with a Device record; its manager is a thin front door.
//
// The stream's rings come with its description, on an RTSP thread, and nothing tells the
// manager; the video decoder asks for its ring until it has one (and again after a reset),
// and each of its requests also hands the audio ring of that moment to the listening side.
#pragma once

#include "Vex_Types.h"
#include "live_audio.h"
#include "posted_events.h"
#include "shm_buf.h"

#include <atomic>
#include <mutex>

struct tVideoDecMng;

#define LIVE_DECODE_AUDIO_PERIOD_MS 99

class LiveDecode {
public:
    struct Device {
        const char *name;  // "ipc_dev" or "onvif_dev": the prefix of the log lines
        // The stream's video (kind 0) or audio (kind 1) ring, null when there is none.
        shm_buf_t *(*ring)(void *dev, int stream, int kind);
        void (*hold)(void *dev);     // one more link on the device
        void (*release)(void *dev);  // that link back
        // Log line of a found video ring (null: none), given the ring and the device.
        void (*log_ring)(void *dev, shm_buf_t *ring);
        bool audioOnAnyFlag;  // the audio decoder is made by the first play_audio, whatever its flag
        // The failure of the stream's session (vs_decoder_failure_cb), asked on every tick.
        uint32_t (*failure)(void *dev, int stream);
    };

    // Holds the device until the destructor has deleted the decoders.
    LiveDecode(const Device &kind, void *dev, int stream, const tStreamCallback &callback);
    ~LiveDecode();
    LiveDecode(const LiveDecode &) = delete;
    LiveDecode &operator=(const LiveDecode &) = delete;

    int PlayVideo(int flag);
    // Attaches the stream's current audio ring at every start: -1 without one (yet). Without
    // one yet the request is kept: listening starts when the video decoder's ring request
    // finds the ring the description brought (a flag 0 before that withdraws it).
    int PlayAudio(int flag);
    int CaptureJpg(const char *path);
    // The stream's start failed: the decoder reports it as its source's failure, once,
    // unless the session's own failure is reported in its place.
    void StartFailed() { m_startFailed = true; }
    // Hands code to fnEvent from the video decoder's thread, between its pictures. -1
    // without that thread.
    int PostEvent(int code);
    // Deletes both decoders (waiting for their threads); the device stays held.
    void Stop();
    tVideoDecMng *VideoDecoder() const { return m_video; }

private:
    static void OnPicture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int w, int h);
    static void OnPcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits);
    static void OnRingRequest(void *user);
    static uint32_t OnFailureCheck(void *user);

    const Device &m_kind;
    void *m_dev;
    int m_stream;
    tStreamCallback m_cb;
    tVideoDecMng *m_video = nullptr;
    LiveAudio m_audio;  // under m_lock: the video thread's ring request uses it
    std::mutex m_lock;
    PostedEvents m_events{m_cb};
    std::atomic<bool> m_startFailed{false};
};
