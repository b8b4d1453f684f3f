/*
 * Packs bytes as PackBits runs and literals and unpacks them into a row of fixed length. A header
 * byte h of 0 to 127 precedes h + 1 literal bytes, one of 129 to 255 precedes a byte to repeat 257
 * - h times, and 128 is skipped.
 */
#include "packbits.h"

#include <string.h>

#include "debug_log.h"

static int run_starts_at(const uint8_t *in, int pos, int length)
{
    return length - pos >= 3 && in[pos] == in[pos + 1] && in[pos] == in[pos + 2];
}

/* out needs room for length plus one byte for each started block of 128 bytes, the cost of input
   without runs. */
int packbits_encode(const uint8_t *in, int length, uint8_t *out)
{
    int pos = 0, n = 0;
    if (!in || !out || length <= 0)
        return 0;
    while (pos < length) {
        if (run_starts_at(in, pos, length)) {
            int run = 3;
            while (run < 128 && pos + run < length && in[pos + run] == in[pos])
                ++run;
            /* Four equal bytes give 1 - 4 = -3, stored as 253, and the decoder gets 257 - 253 = 4
               back. */
            out[n++] = (uint8_t)(int8_t)(1 - run);
            out[n++] = in[pos];
            pos += run;
        } else {
            int lit = 1;
            while (lit < 128 && pos + lit < length && !run_starts_at(in, pos + lit, length))
                ++lit;
            out[n++] = (uint8_t)(lit - 1);
            memcpy(out + n, in + pos, (size_t)lit);
            n += lit;
            pos += lit;
        }
    }
    return n;
}

int packbits_decode(uint8_t *row, const uint8_t *in, int rowLength, int inLength)
{
    int ip = 0, op = 0;
    if (!row || !in || rowLength <= 0 || inLength < 0)
        return 0;
    while (inLength - ip >= 2 && op < rowLength) {
        int h = in[ip++];
        if (h == 128)
            continue;
        if (h > 128) {
            int count = 257 - h;
            uint8_t value = in[ip++];
            if (count > rowLength - op) {
                memset(row + op, value, (size_t)(rowLength - op));
                VS_LOG_ERR("unpacked RLE data would overflow row (run)\n");
                return rowLength;
            }
            memset(row + op, value, (size_t)count);
            op += count;
        } else {
            int count = h + 1;
            /* A literal cut short by the end of the input is dropped whole; the return value then
               tells how much of row was written. */
            if (count > inLength - ip)
                break;
            if (count > rowLength - op) {
                memcpy(row + op, in + ip, (size_t)(rowLength - op));
                VS_LOG_ERR("unpacked RLE data would overflow row (copy)\n");
                return rowLength;
            }
            memcpy(row + op, in + ip, (size_t)count);
            ip += count;
            op += count;
        }
    }
    if (op < rowLength)
        VS_LOG_ERR("not enough RLE data for row\n");
    return op;
}
