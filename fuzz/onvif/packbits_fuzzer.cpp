// PackBits decoder on arbitrary input: the first byte picks the row length; the decoder
// must never write past the row nor read past the input, and what it writes must
// survive a re-encode and decode.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "packbits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    int rowLength = 1 + data[0] * 4;
    const uint8_t *in = data + 1;
    int inLength = (int)(size - 1);
    std::vector<uint8_t> input(in, in + inLength);  // exact-size copy: overreads are caught
    std::vector<uint8_t> row((size_t)rowLength);
    int n = packbits_decode(row.data(), input.data(), rowLength, inLength);
    if (n < 0 || n > rowLength)
        abort();
    std::vector<uint8_t> packed((size_t)n + (size_t)(n + 127) / 128 + 1);
    int m = packbits_encode(row.data(), n, packed.data());
    std::vector<uint8_t> again((size_t)(n > 0 ? n : 1));
    if (n > 0) {
        int k = packbits_decode(again.data(), packed.data(), n, m);
        if (k != n || memcmp(again.data(), row.data(), (size_t)n) != 0)
            abort();
    }
    return 0;
}
