// Audio decoder: follows one G.711 audio ring on its own scheduler thread
// ("AudioDecScher") and hands each decoded frame as 16-bit PCM to its owner.
#pragma once

#include <stdint.h>

#include "shm_buf.h"

#ifdef __cplusplus
extern "C" {
#endif

// samples valid only during the call; bytes = 2 x samples.
typedef void (*vs_decoder_pcm_cb)(void *user, const int16_t *samples, int bytes, int sample_rate, uint8_t bits);

typedef struct tAudioDecMng tAudioDecMng;

// Shutting the module down stops every audio decoder (its thread ended, no callback any
// more; the owner still deletes it) and refuses new ones until the next start.
int vs_decoder_audio_init(void);
int vs_decoder_audio_uninit(void);

// Samples decoded per callback; longer frames are delivered in pieces of this size.
#define VS_ADECODER_MAX_SAMPLES 1280

tAudioDecMng *vs_create_decoder_audio(vs_decoder_pcm_cb callback, void *user, int period_ms);
// flag 1 plays, 0 pauses; the first call starts the tick (-1 when it cannot be made).
int vs_start_decoder_audio(tAudioDecMng *decoder, int flag);
// Attaches the ring without waiting for the decoder thread, which may be calling back; the
// decoder counts itself as its reader. -1 once the decoder is stopped.
int vs_decoder_set_shmbuf_audio(tAudioDecMng *decoder, shm_buf_t *shmbuf);
int vs_decoder_modify_timeinter_audio(tAudioDecMng *decoder, int ms);
int vs_decoder_seek_latest_frame_audio(tAudioDecMng *decoder);
// After the return no callback comes and the ring is let go. From inside the decoder's own
// callback the thread and the decoder go on the finisher (vs_finisher.h) once that callback
// has returned. 0; -1 for a null decoder.
int vs_delete_decoder_audio(tAudioDecMng *decoder);

#ifdef __cplusplus
}
#endif
