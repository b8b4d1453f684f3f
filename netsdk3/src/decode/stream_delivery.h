// What every decode manager and playback does with its decoders' output: a picture becomes
// a tStreamVideoFrame for fnVideo, a text (device alarm or stream state) its event code for
// fnEvent, a block of PCM a tStreamAudioFrame for fnAudio. A null function is skipped, and so
// is everything once the SDK's shutdown has closed the way to the caller.
#pragma once

#include <stdint.h>

#include "Vex_Types.h"

// kind 0: a picture (planes and linesizes: four entries); kind 1: a text, whose code is
// its alarm code, 0 playing, 1 stream error, or -1 when it names nothing known.
void stream_deliver_picture(const tStreamCallback *cb, int kind, const char *text, uint8_t **planes,
                            const int *linesizes, int width, int height);
// An event code of the layer's own for fnEvent.
void stream_deliver_event(const tStreamCallback *cb, int code);
void stream_deliver_pcm(const tStreamCallback *cb, const int16_t *samples, int bytes, int sampleRate,
                        uint8_t bits);
