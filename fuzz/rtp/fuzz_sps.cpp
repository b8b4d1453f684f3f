// Both sequence parameter set readers over the same bytes.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "param_sets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> exact(data, data + size);
    tSpsInfo info{};
    h264_parse_sps(exact.data(), static_cast<int>(exact.size()), &info);
    tSpsInfo info2{};
    h265_parse_sps(exact.data(), static_cast<int>(exact.size()), &info2);
    return 0;
}
