// Cell masks as devices send them (rules' ActiveCells, people areas): any text decodes
// without reading or writing out of bounds, and a grid it yields survives a re-encode.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "onvif_cell_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);  // zero-terminated copy
    tMbGrid grid;
    memset(&grid, 0, sizeof(grid));
    if (onvif_cell_mask_decode(text.c_str(), &grid) != 0)
        return 0;
    char mask[ONVIF_CELL_MASK_TEXT];
    tMbGrid again;
    if (onvif_cell_mask_encode(&grid, mask) != 0 || onvif_cell_mask_decode(mask, &again) != 0 ||
        memcmp(&grid, &again, sizeof(grid)) != 0)
        abort();
    return 0;
}
