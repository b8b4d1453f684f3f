// Decodes one compound RTCP packet into fresh statistics and answers it.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "rtcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> exact(data, data + size);  // exact size: overreads trip ASan
    rtcp_stats_t s;
    rtcp_stats_init(&s, 1);
    rtcp_decode(&s, exact.data(), static_cast<int>(exact.size()));
    for (size_t i = 0; i + 1 < size && i < 64; i += 2)
        rtcp_stats_update_seq(&s, static_cast<uint16_t>((data[i] << 8) | data[i + 1]), 7);
    uint8_t rr[RTCP_REPORT_MAX_BYTES];
    rtcp_build_rr(&s, rr);
    return 0;
}
