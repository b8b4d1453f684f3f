/*
 * Converts audio between 16-bit linear samples and 8-bit A-law or mu-law codes, one value or a
 * whole buffer at a time. An encoder scales the sample down, folds a negative value onto the
 * positive range, finds its segment by table and packs sign, segment and four step bits into a
 * code whose bits are partly or wholly inverted; the decoders undo this to within a quantising
 * step. Direct conversion between the two laws goes through tables and skips the linear form.
 * Nothing here keeps state between calls.
 */
#include "g711.h"

namespace {

// Last magnitude of each segment, in the encoder's scale: sample >> 3 here, biased sample >> 2 in
// the mu-law table below.
const int16_t kAlawSegEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
const int16_t kUlawSegEnd[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
const int kUlawBias = 0x84;
const int kUlawClip = 8159;

// ITU-T G.711 code conversion tables (sign bit and even-bit inversion removed).
const uint8_t kU2A[128] = {
      1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,
      9,  10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,
     25,  27,  29,  31,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,
     46,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,
     64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
     80,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,
     97,  98,  99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
    113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128
};
// These entries are used as they stand, whereas those of kU2A are one too high and are lowered by
// 1 at look-up.
const uint8_t kA2U[128] = {
      1,   3,   5,   7,   9,  11,  13,  15,  16,  17,  18,  19,  20,  21,  22,  23,
     24,  25,  26,  27,  28,  29,  30,  31,  32,  32,  33,  33,  34,  34,  35,  35,
     36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  48,  49,  49,
     50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  64,
     65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,
     80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,
     96,  97,  98,  99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127
};

}  // namespace

extern "C" {

int g711_search_segment(int value, const int16_t *table, int size) {
    for (int i = 0; i < size; i++)
        if (value <= table[i]) return i;
    return size;
}

// Sample 1000 gives v = 125, segment 2 and step bits 15, so 0x2F, sent as 0xFA; g711_alaw2linear
// turns that into 1008.
uint8_t g711_linear2alaw(int16_t sample) {
    int v = sample >> 3;
    int mask;
    if (v >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        // One's complement maps -1 to 0, so -1 and 0 share a magnitude and differ only in the sign
        // bit.
        v = ~v;
    }
    int seg = g711_search_segment(v, kAlawSegEnd, 8);
    if (seg >= 8) return (uint8_t)(0x7F ^ mask);
    int aval = seg << 4;
    // Segments 0 and 1 have the same step width, hence the same shift; from segment 2 on the step
    // doubles each time.
    aval |= seg < 2 ? (v >> 1) & 0x0F : (v >> seg) & 0x0F;
    return (uint8_t)(aval ^ mask);
}

int16_t g711_alaw2linear(uint8_t code) {
    int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    int seg = (a & 0x70) >> 4;
    switch (seg) {
    // The 8 is half a step of 16, which puts the result mid-step. From segment 1 on, 0x100
    // restores the leading bit that the code leaves out.
    case 0: t += 8; break;
    case 1: t += 0x108; break;
    default: t += 0x108; t <<= seg - 1;
    }
    return (int16_t)((a & 0x80) ? t : -t);
}

// Sample 1000 gives v = 250, biased 283, segment 3 and step bits 1, so 0x31, sent as 0xCE;
// g711_ulaw2linear turns that into 988.
uint8_t g711_linear2ulaw(int16_t sample) {
    int v = sample >> 2;
    int mask;
    if (v < 0) {
        // One's complement, as for A-law: the ITU reference quantises a negative sample
        // symmetrically to the positive one (plain negation shifts it by one step).
        v = ~v;
        mask = 0x7F;
    } else {
        mask = 0xFF;
    }
    if (v > kUlawClip) v = kUlawClip;
    // The bias is kept in 16-bit scale, so it is 33 here. It must go on before the segment search,
    // as the segment ends include it.
    v += kUlawBias >> 2;
    int seg = g711_search_segment(v, kUlawSegEnd, 8);
    // Reached at the clip level: 8159 + 33 = 8192 lies just past the last segment end, and the
    // loudest code results.
    if (seg >= 8) return (uint8_t)(0x7F ^ mask);
    return (uint8_t)(((seg << 4) | ((v >> (seg + 1)) & 0x0F)) ^ mask);
}

int16_t g711_ulaw2linear(uint8_t code) {
    int u = ~code & 0xFF;
    int t = ((u & 0x0F) << 3) + kUlawBias;
    t <<= (u & 0x70) >> 4;
    return (int16_t)((u & 0x80) ? (kUlawBias - t) : (t - kUlawBias));
}

uint8_t g711_alaw_to_ulaw(uint8_t code) {
    code &= 0xFF;
    // The XOR also clears the sign bit, which keeps the index within 0 to 127.
    return (uint8_t)((code & 0x80) ? (0xFF ^ kA2U[code ^ 0xD5]) : (0x7F ^ kA2U[code ^ 0x55]));
}

uint8_t g711_ulaw2alaw(uint8_t code) {
    code &= 0xFF;
    return (uint8_t)((code & 0x80) ? (0xD5 ^ (kU2A[0xFF ^ code] - 1)) : (0x55 ^ (kU2A[0x7F ^ code] - 1)));
}

// The buffers must not overlap: sample 0 would overwrite code 1 before it is read.
int g711_alaw_to_pcm(const uint8_t *codes, int n, int16_t *samples) {
    if (!codes || !samples || n <= 0) return 0;
    for (int i = 0; i < n; i++) samples[i] = g711_alaw2linear(codes[i]);
    return 2 * n;
}

int g711_ulaw_to_pcm(const uint8_t *codes, int n, int16_t *samples) {
    if (!codes || !samples || n <= 0) return 0;
    for (int i = 0; i < n; i++) samples[i] = g711_ulaw2linear(codes[i]);
    return 2 * n;
}

int g711_pcm_to_alaw(const int16_t *samples, int bytes, uint8_t *codes) {
    if (!codes || !samples || bytes <= 0) return 0;
    int n = bytes / 2;
    for (int i = 0; i < n; i++) codes[i] = g711_linear2alaw(samples[i]);
    return n;
}

int g711_pcm_to_ulaw(const int16_t *samples, int bytes, uint8_t *codes) {
    if (!codes || !samples || bytes <= 0) return 0;
    int n = bytes / 2;
    for (int i = 0; i < n; i++) codes[i] = g711_linear2ulaw(samples[i]);
    return n;
}

}  // extern "C"
