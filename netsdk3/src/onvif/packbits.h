// PackBits run-length coder for the cell masks of motion and people-detection rules.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Output needs length + one byte per started 128 input bytes. Returns the bytes written.
int packbits_encode(const uint8_t *in, int length, uint8_t *out);

// Decodes into a row of rowLength bytes. Returns the bytes written to the row. A segment
// that would pass the end of the row is cut to what fits, logged, and ends decoding; a row
// left short is logged too.
int packbits_decode(uint8_t *row, const uint8_t *in, int rowLength, int inLength);

#ifdef __cplusplus
}
#endif
