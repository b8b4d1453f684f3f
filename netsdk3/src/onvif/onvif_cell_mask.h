// Cell masks of motion and people-detection rules: the 18 x 22 cell grid, one bit a cell
// row by row, most significant bit first, in 50 bytes (the last 4 bits zero), compressed
// with PackBits and encoded as base64. An all-inactive grid is "zwA=".
#pragma once

#include "config_records.h"

#define ONVIF_CELL_MASK_BYTES 50
// Longest mask text: 50 bytes need at most 51 after PackBits, 68 characters in base64.
#define ONVIF_CELL_MASK_TEXT 72

// Writes the mask of grid (cells 1 active, 0 inactive) into out. 0, or -1 when a cell is
// neither 0 nor 1 (out is then empty).
int onvif_cell_mask_encode(const tMbGrid *grid, char out[ONVIF_CELL_MASK_TEXT]);
// Sets every cell of grid from a mask text; cells the text does not reach become 0.
// 0, or -1 when the text is not base64 (the grid is then unchanged).
int onvif_cell_mask_decode(const char *text, tMbGrid *grid);
