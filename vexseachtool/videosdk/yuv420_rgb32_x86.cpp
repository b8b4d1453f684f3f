// SSE2 and AVX2 forms of the row kernel: the same 16-bit arithmetic as the scalar form
// (pmulhw is exactly "high half of the product, rounded down"), eight or sixteen pixels a
// step, the rest of the row by the scalar form.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "yuv420_rgb32_kernels.h"

namespace yuv420_kernels {

// Converts one row of Y, U and V bytes into 32-bit pixels with opaque alpha, in vector blocks from
// the left, with RowScalar finishing the tail. All three inputs are read at the same index, so
// chroma must already be widened to one byte per pixel. Neither function checks the processor, so
// the caller must pick one whose instruction set is present. Pointers need no alignment.
__attribute__((target("sse2"))) void RowSse2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out,
                                             int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i black = _mm_set1_epi16(kLumaBlack);
    const __m128i chromaZero = _mm_set1_epi16(kChromaZero);
    const __m128i luma = _mm_set1_epi16(kLuma);
    const __m128i crToR = _mm_set1_epi16(kCrToR);
    const __m128i cbToG = _mm_set1_epi16(kCbToG);
    const __m128i crToG = _mm_set1_epi16(kCrToG);
    const __m128i cbToB = _mm_set1_epi16(kCbToB);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i ys = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(y + i)), zero);
        __m128i us = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(u + i)), zero);
        __m128i vs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + i)), zero);
        // The shift by 3 and the dropped low 16 bits divide by 8192 together, so a factor of 8192
        // means 1.0: 100 above black gives 800 * 8192 >> 16 = 100. The saturating subtract holds
        // luma below black at 0 instead of wrapping.
        __m128i l = _mm_mulhi_epi16(_mm_slli_epi16(_mm_subs_epu16(ys, black), 3), luma);
        // Plain subtract here, since chroma below its zero point must stay negative.
        __m128i cb = _mm_slli_epi16(_mm_sub_epi16(us, chromaZero), 3);
        __m128i cr = _mm_slli_epi16(_mm_sub_epi16(vs, chromaZero), 3);
        __m128i r = _mm_add_epi16(l, _mm_mulhi_epi16(cr, crToR));
        // Each product is rounded down on its own before the sum; adding first and shifting once
        // could differ from the scalar tail by one.
        __m128i g = _mm_add_epi16(_mm_add_epi16(l, _mm_mulhi_epi16(cb, cbToG)), _mm_mulhi_epi16(cr, crToG));
        __m128i b = _mm_add_epi16(l, _mm_mulhi_epi16(cb, cbToB));
        // Saturating packs clamp to 0..255; then B, G, R, A bytes = 0xAARRGGBB little-endian.
        __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
        __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), alpha);
        // Joining BG and RA pairs completes the pixels: B 0x10, G 0x20, R 0x30 is stored as
        // 0xFF302010.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 4), _mm_unpackhi_epi16(bg, ra));
    }
    // With n = 21 the loop stops at i = 16 and five pixels are left.
    RowScalar(y + i, u + i, v + i, out + i, n - i);
}

// Same steps as RowSse2 at double width; only the widening and the final reordering differ.
__attribute__((target("avx2"))) void RowAvx2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out,
                                             int n) {
    const __m256i black = _mm256_set1_epi16(kLumaBlack);
    const __m256i chromaZero = _mm256_set1_epi16(kChromaZero);
    const __m256i luma = _mm256_set1_epi16(kLuma);
    const __m256i crToR = _mm256_set1_epi16(kCrToR);
    const __m256i cbToG = _mm256_set1_epi16(kCbToG);
    const __m256i crToG = _mm256_set1_epi16(kCrToG);
    const __m256i cbToB = _mm256_set1_epi16(kCbToB);
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        // This widening keeps pixels 0-7 in the low lane and 8-15 in the high one, the order the
        // final permutes count on.
        __m256i ys = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y + i)));
        __m256i us = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i)));
        __m256i vs = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + i)));
        __m256i l = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_subs_epu16(ys, black), 3), luma);
        __m256i cb = _mm256_slli_epi16(_mm256_sub_epi16(us, chromaZero), 3);
        __m256i cr = _mm256_slli_epi16(_mm256_sub_epi16(vs, chromaZero), 3);
        __m256i r = _mm256_add_epi16(l, _mm256_mulhi_epi16(cr, crToR));
        __m256i g =
            _mm256_add_epi16(_mm256_add_epi16(l, _mm256_mulhi_epi16(cb, cbToG)), _mm256_mulhi_epi16(cr, crToG));
        __m256i b = _mm256_add_epi16(l, _mm256_mulhi_epi16(cb, cbToB));
        // Packs and unpacks work per 128-bit lane: lane 0 ends up with pixels 0-3 and 4-7,
        // lane 1 with 8-11 and 12-15, put back in order by the two lane permutes.
        __m256i bg = _mm256_unpacklo_epi8(_mm256_packus_epi16(b, b), _mm256_packus_epi16(g, g));
        __m256i ra = _mm256_unpacklo_epi8(_mm256_packus_epi16(r, r), alpha);
        __m256i lo = _mm256_unpacklo_epi16(bg, ra);
        __m256i hi = _mm256_unpackhi_epi16(bg, ra);
        // 0x20 joins the two low lanes (pixels 0-7), 0x31 the two high lanes (8-15).
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    // Up to 15 pixels can remain here.
    RowScalar(y + i, u + i, v + i, out + i, n - i);
}

}  // namespace yuv420_kernels

#endif
