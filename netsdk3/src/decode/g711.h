// G.711 A-law and mu-law conversions between 8-bit codes and 16-bit linear samples.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int16_t g711_alaw2linear(uint8_t code);
int16_t g711_ulaw2linear(uint8_t code);
uint8_t g711_linear2alaw(int16_t sample);
uint8_t g711_linear2ulaw(int16_t sample);
uint8_t g711_alaw_to_ulaw(uint8_t code);
uint8_t g711_ulaw2alaw(uint8_t code);
// Index of the first table entry not below value, or size.
int g711_search_segment(int value, const int16_t *table, int size);

// n codes to n samples; return the bytes written (2n).
int g711_alaw_to_pcm(const uint8_t *codes, int n, int16_t *samples);
int g711_ulaw_to_pcm(const uint8_t *codes, int n, int16_t *samples);
// bytes / 2 samples (length in bytes; an odd last byte is ignored) to as many codes;
// return the codes written.
int g711_pcm_to_alaw(const int16_t *samples, int bytes, uint8_t *codes);
int g711_pcm_to_ulaw(const int16_t *samples, int bytes, uint8_t *codes);

#ifdef __cplusplus
}
#endif
