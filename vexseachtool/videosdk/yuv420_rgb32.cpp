/*
 * Converts planar YUV pictures to 32-bit RGB and scales them to the image size in the same pass.
 * Convert checks both sides, lets Prepare rebuild the column table when a size changes, then walks
 * the image rows, converting a source row once and copying it where enlargement repeats it.
 * ConvertRow gathers samples if needed and hands the row to one of two kernels fixed at
 * construction. The scaler's tables and row buffers are shared state, so two threads must not
 * convert through one scaler at once.
 */
#include "yuv420_rgb32.h"

#include <string.h>

#include "yuv420_rgb32_kernels.h"

namespace yuv420_kernels {

namespace {

// The high half of (value x 8) x constant. The shift is arithmetic (GCC and Clang define
// it so), which rounds negative products down, as the 16-bit multiply-high does.
inline int FixedMul(int value, int constant) { return (value * 8 * constant) >> 16; }

inline uint32_t Clamp255(int value) { return value < 0 ? 0u : value > 255 ? 255u : static_cast<uint32_t>(value); }

}  // namespace

void RowScalar(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n) {
    for (int i = 0; i < n; ++i) out[i] = Yuv420PixelToRgb32(y[i], u[i], v[i]);
}

// The chroma index counts from the pointers passed in, so a caller finishing a partly converted
// row must start at an even pixel. The vector kernels do, as they step by 8 or 16.
void RowScalarHalf(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n) {
    for (int i = 0; i < n; ++i) out[i] = Yuv420PixelToRgb32(y[i], u[i / 2], v[i / 2]);
}

}  // namespace yuv420_kernels

using namespace yuv420_kernels;

uint32_t Yuv420PixelToRgb32(uint8_t y, uint8_t u, uint8_t v) {
    // Y = 235 gives (219 * 8 * 9576) >> 16 = 255, full white; brighter samples go past 255 and
    // rely on the clamp.
    int luma = FixedMul(y > kLumaBlack ? y - kLumaBlack : 0, kLuma);
    int cb = u - kChromaZero;
    int cr = v - kChromaZero;
    uint32_t r = Clamp255(luma + FixedMul(cr, kCrToR));
    // The two products are rounded down separately, as in the vector kernels; adding them before
    // the shift could change the last bit.
    uint32_t g = Clamp255(luma + FixedMul(cb, kCbToG) + FixedMul(cr, kCrToG));
    uint32_t b = Clamp255(luma + FixedMul(cb, kCbToB));
    return 0xFF000000u | r << 16 | g << 8 | b;
}

bool Yuv420PictureValid(const Yuv420Picture &p) {
    // Rounded up, since an odd last column still has its own chroma sample: width 5 needs 3.
    int chromaWidth = (p.width + 1) / 2;
    return p.y && p.u && p.v && p.width > 0 && p.height > 0 && p.strideY >= p.width && p.strideU >= chromaWidth &&
           p.strideV >= chromaWidth;
}

bool Yuv420KernelAvailable(Yuv420Kernel kernel) {
    switch (kernel) {
    case Yuv420Kernel::Best:
    case Yuv420Kernel::Scalar:
        return true;
#if defined(__x86_64__)
    case Yuv420Kernel::Sse2:
        return true;  // part of x86-64 itself
    case Yuv420Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    default:
        return false;
#endif
    }
    return false;
}

namespace {

struct RowKernels {
    Yuv420RowKernel full, half;
};

// A kernel the processor lacks is replaced, not refused: Avx2 without support falls back to SSE2,
// and every choice becomes scalar off x86-64.
RowKernels KernelsFor(Yuv420Kernel kernel) {
#if defined(__x86_64__)
    bool avx2 = Yuv420KernelAvailable(Yuv420Kernel::Avx2);
    if (avx2 && (kernel == Yuv420Kernel::Avx2 || kernel == Yuv420Kernel::Best)) return {RowAvx2, RowAvx2Half};
    if (kernel != Yuv420Kernel::Scalar) return {RowSse2, RowSse2Half};
#endif
    return {RowScalar, RowScalarHalf};
}

// The source index whose sample lies under the centre of destination index i.
inline int CentreSample(int i, int src, int dst) {
    // The result stays below src for any i below dst. Shrinking 4 to 2 picks 1 and 3; enlarging 2
    // to 4 picks 0, 0, 1, 1. The 64-bit product keeps large sizes from overflowing.
    return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * src / (2 * static_cast<int64_t>(dst)));
}

}  // namespace

void Yuv420ConvertRow(Yuv420Kernel kernel, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out,
                      int n) {
    KernelsFor(kernel).full(y, u, v, out, n);
}

Yuv420Scaler::Yuv420Scaler(Yuv420Kernel kernel) {
    RowKernels kernels = KernelsFor(kernel);
    m_rowFull = kernels.full;
    m_rowHalf = kernels.half;
}

void Yuv420Scaler::Release() {
    // Zero sizes never match a valid picture, so the next Prepare cannot return early with the
    // tables gone.
    m_srcWidth = m_srcHeight = m_dstWidth = m_dstHeight = 0;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<int>().swap(m_columns);
    std::vector<uint8_t>().swap(m_rowY);
    std::vector<uint8_t>().swap(m_rowU);
    std::vector<uint8_t>().swap(m_rowV);
}

void Yuv420Scaler::Prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    if (srcWidth == m_srcWidth && srcHeight == m_srcHeight && dstWidth == m_dstWidth && dstHeight == m_dstHeight)
        return;
    m_srcWidth = srcWidth;
    m_srcHeight = srcHeight;
    m_dstWidth = dstWidth;
    m_dstHeight = dstHeight;
    m_columns.resize(static_cast<size_t>(dstWidth));
    // Each flag holds until one column disproves it. At 1:1 luma is direct and chroma halved; at
    // 2:1 the columns 1, 3, 5 give chroma 0, 1, 2, which is direct.
    m_lumaDirect = m_chromaDirect = m_chromaHalved = true;
    for (int x = 0; x < dstWidth; ++x) {
        int column = CentreSample(x, srcWidth, dstWidth);
        m_columns[static_cast<size_t>(x)] = column;
        m_lumaDirect = m_lumaDirect && column == x;
        m_chromaDirect = m_chromaDirect && column / 2 == x;
        m_chromaHalved = m_chromaHalved && column / 2 == x / 2;
    }
    m_rowY.resize(static_cast<size_t>(dstWidth));
    m_rowU.resize(static_cast<size_t>(dstWidth));
    m_rowV.resize(static_cast<size_t>(dstWidth));
}

int Yuv420Scaler::SourceRow(int dstRow) const { return CentreSample(dstRow, m_srcHeight, m_dstHeight); }

bool Yuv420Scaler::Convert(const Yuv420Picture &pic, const Rgb32Image &img) {
    if (!Yuv420PictureValid(pic) || !img.pixels || img.width <= 0 || img.height <= 0 || img.strideBytes % 4 != 0 ||
        img.strideBytes / 4 < img.width)
        return false;
    Prepare(pic.width, pic.height, img.width, img.height);
    const size_t rowBytes = static_cast<size_t>(img.width) * 4;
    // No source row is -1, so the first image row is always converted before anything is copied.
    int lastSource = -1;
    const uint8_t *lastOut = nullptr;
    for (int dy = 0; dy < img.height; ++dy) {
        uint8_t *out = reinterpret_cast<uint8_t *>(img.pixels) + static_cast<size_t>(dy) * img.strideBytes;
        int sy = SourceRow(dy);
        // Enlarged pictures repeat source rows: copy the row already converted.
        if (sy == lastSource) {
            memcpy(out, lastOut, rowBytes);
            continue;
        }
        // Two luma rows share a chroma row; with height 5, row 4 uses chroma row 2, the last one.
        ConvertRow(pic.y + static_cast<size_t>(sy) * pic.strideY, pic.u + static_cast<size_t>(sy / 2) * pic.strideU,
                   pic.v + static_cast<size_t>(sy / 2) * pic.strideV, reinterpret_cast<uint32_t *>(out));
        lastSource = sy;
        lastOut = out;
    }
    return true;
}

// Samples are gathered through the column table only where the image's columns do not
// line up with the planes' own: at 1:1 the chroma row is used as it is, two pixels a
// sample, and halving the width (2:1) uses it one pixel a sample.
void Yuv420Scaler::ConvertRow(const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint32_t *out) {
    const int n = m_dstWidth;
    const int *columns = m_columns.data();
    const uint8_t *y = srcY;
    if (!m_lumaDirect) {
        for (int x = 0; x < n; ++x) m_rowY[static_cast<size_t>(x)] = srcY[columns[x]];
        y = m_rowY.data();
    }
    if (m_chromaDirect) return m_rowFull(y, srcU, srcV, out, n);
    if (m_chromaHalved) return m_rowHalf(y, srcU, srcV, out, n);
    // Neither pattern fits, as when width 2 is enlarged to 4: all four pixels then take chroma
    // sample 0.
    for (int x = 0; x < n; ++x) {
        int c = columns[x] / 2;
        m_rowU[static_cast<size_t>(x)] = srcU[c];
        m_rowV[static_cast<size_t>(x)] = srcV[c];
    }
    m_rowFull(y, m_rowU.data(), m_rowV.data(), out, n);
}
