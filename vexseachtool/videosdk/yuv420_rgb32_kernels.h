// The row kernels behind Yuv420ConvertRow and the scaler, and the fixed-point constants
// they share. Each comes in two forms: one chroma sample per pixel ("full"), or one per
// two pixels as the planes hold them ("half": pixel i takes chroma i / 2).
#pragma once

#include <stdint.h>

namespace yuv420_kernels {

// BT.601 limited range in 16-bit fixed point: each product is the high half of
// (sample difference x 8) x constant, so the constants are the factors times 8192.
constexpr int kLuma = 9576;     // 1.164 for Y - 16
constexpr int kCrToR = 13123;   // 1.602
constexpr int kCbToG = -3218;   // -0.393
constexpr int kCrToG = -6686;   // -0.816
constexpr int kCbToB = 16591;   // 2.025
constexpr int kLumaBlack = 16;
constexpr int kChromaZero = 128;

void RowScalar(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n);
void RowScalarHalf(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n);
#if defined(__x86_64__)
void RowSse2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n);
void RowSse2Half(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n);
void RowAvx2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n);
void RowAvx2Half(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n);
#endif

}  // namespace yuv420_kernels
