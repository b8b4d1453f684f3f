// What a camera-file playback and an NVR-channel playback share: one RTSP session whose
// frames go into rings of their own, a video decoder and (when asked) an audio decoder on
// those rings whose output reaches the caller's stream callbacks, and parameter requests
// (position, seek, speed) inside the session.
//
// Threads: frames, the description and session errors arrive on the session's thread;
// pictures on the video decoder's, audio on the audio decoder's; every operation comes
// from the caller's thread. A session error reaches the caller as an event from the video
// decoder's thread (made with the session for that), between its pictures: never on the
// session's thread, which alone reads the answers of the devices it serves. Parameter
// requests run one at a time, and the close waits for the one under way; no lock is held
// while either waits for the session's thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Vex_Types.h"
#include "media_types.h"
#include "posted_events.h"
#include "shm_buf.h"
#include "vs_rtsp_client.h"
struct tVideoDecMng;
struct tAudioDecMng;

#define PLAYBACK_URL_MAX 128
#define PLAYBACK_PARAM_MAX 256
#define PLAYBACK_RTSP_PORT 554
#define PLAYBACK_AUDIO_PERIOD_MS 99

class PlaybackStream {
public:
    struct Kind {
        const char *name;    // "ipc" or "nvr": the prefix of the log lines
        bool setsInFrames;   // parameter sets arrive as frames (NVR) rather than in the description
    };

    PlaybackStream(const Kind &kind, const tStreamCallback *callback);
    ~PlaybackStream();
    PlaybackStream(const PlaybackStream &) = delete;
    PlaybackStream &operator=(const PlaybackStream &) = delete;

    // Creates the video decoder and the session (once each) and opens the session on url,
    // RTP interleaved. 0, or -1.
    int Open(const char *url, const char *user, const char *password);
    // PLAY from start seconds, open-ended; RTSP_CLIENT_PLAY_RESUME goes on where it paused.
    int Play(double start);
    // Pauses (or resumes) the video decoder and the session.
    int Pause(bool pause);
    // Runs (1) or pauses (0) the decoders, each made on first use; their start result or -1.
    int PlayVideo(int run);
    int PlayAudio(int run);
    // JPEG of the next picture: 0 written, -1 not. From inside a picture callback the file is
    // written once that callback has returned; from inside the session's error event, -1 at once.
    int CaptureJpg(const char *path);
    // kind 0 the video ring, else the audio ring; null before the description.
    shm_buf_t *Ring(int kind);
    // One GET (0) or SET (1) parameter request. A GET's answer is copied into answer
    // (answerSize bytes, always terminated). 0 answered; -1 when the session is not ready,
    // the request cannot be made, the device refuses it or no answer comes within 1.5 s.
    int DoParam(int kind, const char *text, char *answer, size_t answerSize);
    // Ends the session, deletes the decoders and gives the rings back; no event is delivered
    // from then on, also when asked from inside one. Idempotent.
    void Close();
    // Ends the session only (nothing is played or asked from then on); Close frees the rest.
    void EndSession();

    // From the description: the recording's frame rate (0 when not given) and frame counts.
    double RecordFrameRate() const { return m_recordFps.load(); }

private:
    static void OnFrame(void *user, const uint8_t *data, int32_t length, rtsp_frame_type type, double time);
    static void OnError(void *user, rtsp_client_error error);
    static void OnPicture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int w, int h);
    static void OnPcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits);
    static void OnRingRequest(void *user);
    static void OnParamReply(void *user, const char *body, int timedOut);
    // One parameter request and its wait for the answer, with the request's turn held.
    int Ask(int kind, const char *text, char *answer, size_t answerSize);
    // The video decoder, made on first use; null when it cannot be made.
    tVideoDecMng *VideoDecoder();
    void SetUpRings(double time);
    void Write(shm_buf_t *ring, const uint8_t *data, int length, int ringType, double time);

    const Kind m_kind;
    tStreamCallback m_cb{};
    PostedEvents m_events{m_cb};  // for the video decoder's thread
    VRTSPCliSession *m_sess = nullptr;
    std::atomic<double> m_recordFps{0};

    // Rings and decoders: set on the session thread (rings) or the caller's (decoders), read
    // by the decoders' ring requests.
    std::mutex m_ringLock;
    shm_buf_t *m_video = nullptr, *m_audio = nullptr;
    tVideoDecMng *m_vdec = nullptr;
    tAudioDecMng *m_adec = nullptr;

    // Parameter requests, one at a time; the close waits for a running one.
    std::mutex m_replyLock;  // the turns below and the answers
    std::condition_variable m_replyCv;
    bool m_paramBusy = false;  // a request holds the turn
    bool m_ending = false;     // a close of the session is under way
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_closing{false};
};

// Points where a test holds a thread; none is set in the program.
struct playback_test_hooks {
    void (*answered)(void);  // on the session's thread: a parameter request's answer was handed over
                             // and its lock released
    void (*failed)(void);    // on the session's thread: the session failed, its event not posted yet
    void (*asked)(void);     // on the asking thread: a parameter request was sent, its wait not begun
};
// hooks (null for none) must stay valid until replaced.
void playback_set_test_hooks(const playback_test_hooks *hooks);

// Ends the RTSP session of every playback that exists: a playback belongs to no device
// layer, and its session must end before the RTSP client does. Its holder still closes it
// afterwards, which frees the rest. 0.
int playback_end_sessions(void);
