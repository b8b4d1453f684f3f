// AVX2 row kernels: the scalar arithmetic sixteen pixels a step, the rest of the row by
// the scalar form. This file alone is built for AVX2 and runs only where the processor
// has it; it includes no library header, so no shared inline code gets built for AVX2.
#if defined(__x86_64__)

#include <immintrin.h>

#include "yuv420_rgb32_kernels.h"

namespace yuv420_kernels {

namespace {

// Sixteen chroma samples as 16-bit lanes: sixteen bytes, or eight repeated in pairs.
template <bool kHalf>
inline __m256i LoadChroma(const uint8_t *c, int i) {
    if (kHalf) {
        __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(c + i / 2));
        return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(eight, eight));
    }
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i)));
}

template <bool kHalf>
void Row(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n) {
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
        __m256i ys = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y + i)));
        __m256i l = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_subs_epu16(ys, black), 3), luma);
        __m256i cb = _mm256_slli_epi16(_mm256_sub_epi16(LoadChroma<kHalf>(u, i), chromaZero), 3);
        __m256i cr = _mm256_slli_epi16(_mm256_sub_epi16(LoadChroma<kHalf>(v, i), chromaZero), 3);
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
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    if (kHalf)
        RowScalarHalf(y + i, u + i / 2, v + i / 2, out + i, n - i);
    else
        RowScalar(y + i, u + i, v + i, out + i, n - i);
}

}  // namespace

void RowAvx2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n) {
    Row<false>(y, u, v, out, n);
}
void RowAvx2Half(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n) {
    Row<true>(y, u, v, out, n);
}

}  // namespace yuv420_kernels

#endif
