/*
 * Converts the cell grid to and from the base64 text of a PackBits-compressed bit mask. Encoding
 * checks and packs the cells, compresses, then encodes; decoding runs the steps backwards and
 * touches the grid only after the base64 was accepted.
 */
#include "onvif_cell_mask.h"

#include <string.h>

#include "common_tool.h"
#include "debug_log.h"
#include "packbits.h"

static_assert(VXP_GRID_ROWS * VXP_GRID_COLS <= ONVIF_CELL_MASK_BYTES * 8, "grid fits the mask");

int onvif_cell_mask_encode(const tMbGrid *grid, char out[ONVIF_CELL_MASK_TEXT])
{
    out[0] = '\0';
    uint8_t bits[ONVIF_CELL_MASK_BYTES] = {0};
    for (int i = 0; i < VXP_GRID_ROWS * VXP_GRID_COLS; ++i) {
        int cell = grid->cell[i / VXP_GRID_COLS][i % VXP_GRID_COLS];
        if (cell != 0 && cell != 1)
            return -1;
        // Cell 0 is bit 7 of byte 0; cell 10 (row 0, column 10) is bit 5 of byte 1.
        if (cell)
            bits[i / 8] |= (uint8_t)(1u << (7 - i % 8));
    }
    uint8_t packed[ONVIF_CELL_MASK_BYTES + 1];
    int n = packbits_encode(bits, ONVIF_CELL_MASK_BYTES, packed);
    char *text = NULL;
    int len = 0;
    // The copy below takes len + 1 bytes, so the text may have 71 characters at most.
    if (!base64_encode(packed, n, &text, &len) || len >= ONVIF_CELL_MASK_TEXT) {
        base64_free(text);
        return -1;
    }
    memcpy(out, text, (size_t)len + 1);
    base64_free(text);
    return 0;
}

int onvif_cell_mask_decode(const char *text, tMbGrid *grid)
{
    unsigned char *raw = NULL;
    int rawLen = 0;
    if (!text || !base64_decode(text, (int)strlen(text), &raw, &rawLen))
        return -1;
    VS_LOG_DBG("64Decode : %.2x\n", rawLen > 0 ? raw[0] : 0);
    uint8_t bits[ONVIF_CELL_MASK_BYTES] = {0};
    packbits_decode(bits, raw, ONVIF_CELL_MASK_BYTES, rawLen);
    base64_free(raw);
    for (int i = 0; i < VXP_GRID_ROWS * VXP_GRID_COLS; ++i)
        grid->cell[i / VXP_GRID_COLS][i % VXP_GRID_COLS] = (bits[i / 8] >> (7 - i % 8)) & 1;
    return 0;
}
