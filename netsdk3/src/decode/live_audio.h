// The listening side of a live stream's decode manager: an audio decoder made when
// listening is first asked for, and the stream's audio ring, which may come only after that
// (a camera's with its description, a cloud stream's with its first audio frame) and may be
// replaced (a reconnect, another audio format). Listening asked for before the ring came is
// kept: the decoder starts when the ring arrives. Asked off before that, it stays off.
//
// Not locked itself: the owner makes every call under the lock under which it also reads
// or replaces the stream's rings, so a ring cannot come between the owner's look-up and the
// request it hands in here.
#pragma once

#include "shm_buf.h"
#include "vs_adecoder.h"

class LiveAudio {
public:
    // Result of Play: listening is on, but waits for the stream's audio ring.
    static constexpr int kWaitsForRing = 1;

    // makeOnAnyFlag: the first Play makes the decoder whatever its flag (else only a Play(1)).
    LiveAudio(vs_decoder_pcm_cb callback, void *user, int periodMs, bool makeOnAnyFlag);
    ~LiveAudio();
    LiveAudio(const LiveAudio &) = delete;
    LiveAudio &operator=(const LiveAudio &) = delete;

    // Listening on (1) or off (0); ring is the stream's audio ring of this moment, null when
    // it has none (yet). -1 without a decoder (none asked for yet, or it cannot be made);
    // kWaitsForRing for "on" without a ring; else the decoder's start result.
    int Play(int flag, shm_buf_t *ring);
    // The stream's audio ring, new or the same (null: nothing to do). The decoder follows it;
    // listening that waited for it starts.
    void Attach(shm_buf_t *ring);
    // Period of the decoder's tick, now and for a decoder made or started later.
    void SetPeriod(int ms);
    // Deletes the decoder (waiting for its thread); listening is off, a later Play starts over.
    void Stop();
    // As Stop, but hands the decoder over instead of deleting it: its owner deletes it
    // outside the lock it calls this under, since the delete waits for the decoder's thread.
    tAudioDecMng *Release();

private:
    int Start(int flag);

    const vs_decoder_pcm_cb m_callback;
    void *const m_user;
    const bool m_makeOnAnyFlag;
    int m_period;
    int m_decoderPeriod = 0;  // the period the decoder's tick runs at
    tAudioDecMng *m_decoder = nullptr;
    bool m_wanted = false;   // listening asked for (the last Play's flag)
    bool m_running = false;  // the decoder was started with 1 since it was last paused
};
