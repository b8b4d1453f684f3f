// SSE2 row kernels: the scalar arithmetic eight pixels a step (pmulhw is exactly "high
// half of the product, rounded down"), the rest of the row by the scalar form.
#if defined(__x86_64__)

#include <emmintrin.h>
#include <string.h>

#include "yuv420_rgb32_kernels.h"

namespace yuv420_kernels {

namespace {

// Eight chroma samples as 16-bit lanes: eight bytes, or four repeated in pairs.
template <bool kHalf>
inline __m128i LoadChroma(const uint8_t *c, int i) {
    const __m128i zero = _mm_setzero_si128();
    if (kHalf) {
        int32_t four;
        memcpy(&four, c + i / 2, sizeof four);
        __m128i x = _mm_cvtsi32_si128(four);
        return _mm_unpacklo_epi8(_mm_unpacklo_epi8(x, x), zero);
    }
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(c + i)), zero);
}

template <bool kHalf>
void Row(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n) {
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
        __m128i l = _mm_mulhi_epi16(_mm_slli_epi16(_mm_subs_epu16(ys, black), 3), luma);
        __m128i cb = _mm_slli_epi16(_mm_sub_epi16(LoadChroma<kHalf>(u, i), chromaZero), 3);
        __m128i cr = _mm_slli_epi16(_mm_sub_epi16(LoadChroma<kHalf>(v, i), chromaZero), 3);
        __m128i r = _mm_add_epi16(l, _mm_mulhi_epi16(cr, crToR));
        __m128i g = _mm_add_epi16(_mm_add_epi16(l, _mm_mulhi_epi16(cb, cbToG)), _mm_mulhi_epi16(cr, crToG));
        __m128i b = _mm_add_epi16(l, _mm_mulhi_epi16(cb, cbToB));
        // Saturating packs clamp to 0..255; then B, G, R, A bytes = 0xAARRGGBB little-endian.
        __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
        __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 4), _mm_unpackhi_epi16(bg, ra));
    }
    if (kHalf)
        RowScalarHalf(y + i, u + i / 2, v + i / 2, out + i, n - i);
    else
        RowScalar(y + i, u + i, v + i, out + i, n - i);
}

}  // namespace

void RowSse2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n) {
    Row<false>(y, u, v, out, n);
}
void RowSse2Half(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n) {
    Row<true>(y, u, v, out, n);
}

}  // namespace yuv420_kernels

#endif
