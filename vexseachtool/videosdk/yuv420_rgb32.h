// Colour conversion and scaling of decoded pictures in one pass: YUV 4:2:0 (8 bits, three
// planes with independent strides, BT.601 limited range) into 32-bit RGB pixels
// 0xFFRRGGBB of any size, nearest-neighbour. Used by every display, whatever draws it.
#pragma once

#include <stdint.h>

#include <vector>

// One decoded picture. Strides are bytes from one row to the next and at least the
// plane's width (width for Y, (width + 1) / 2 for U and V); chroma has (height + 1) / 2 rows.
struct Yuv420Picture {
    const uint8_t *y = nullptr;
    const uint8_t *u = nullptr;
    const uint8_t *v = nullptr;
    int strideY = 0, strideU = 0, strideV = 0;
    int width = 0, height = 0;
};

// 1 when the planes are present and every stride covers its plane's width.
bool Yuv420PictureValid(const Yuv420Picture &picture);

// Where the pixels go: rows of `width` pixels, `strideBytes` apart (a multiple of 4).
struct Rgb32Image {
    uint32_t *pixels = nullptr;
    int strideBytes = 0;
    int width = 0, height = 0;
};

// The conversion of one sample triple, the arithmetic that every kernel reproduces
// bit for bit: 0xFFRRGGBB.
uint32_t Yuv420PixelToRgb32(uint8_t y, uint8_t u, uint8_t v);

// The row kernels; Best picks the fastest the processor runs.
enum class Yuv420Kernel { Best, Scalar, Sse2, Avx2 };
bool Yuv420KernelAvailable(Yuv420Kernel kernel);

// Converts n pixels whose samples are given one per pixel (chroma already repeated).
using Yuv420RowKernel = void (*)(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out, int n);
void Yuv420ConvertRow(Yuv420Kernel kernel, const uint8_t *y, const uint8_t *u, const uint8_t *v, uint32_t *out,
                      int n);

// Converts and scales pictures of one size into images of one size. The tables and row
// buffers are kept between pictures and only rebuilt when a size changes, so converting
// allocates nothing in the steady state.
class Yuv420Scaler {
public:
    explicit Yuv420Scaler(Yuv420Kernel kernel = Yuv420Kernel::Best);

    // Fills the whole image from the picture: each image pixel takes the picture sample
    // under its centre. False (nothing written) for an invalid picture or image.
    bool Convert(const Yuv420Picture &picture, const Rgb32Image &image);
    // Frees the tables (the next Convert builds them again).
    void Release();

private:
    void Prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    int SourceRow(int dstRow) const;
    void ConvertRow(const uint8_t *srcY, const uint8_t *srcU, const uint8_t *srcV, uint32_t *out);

    Yuv420RowKernel m_rowFull;  // one chroma sample per pixel
    Yuv420RowKernel m_rowHalf;  // one chroma sample per two pixels
    int m_srcWidth = 0, m_srcHeight = 0, m_dstWidth = 0, m_dstHeight = 0;
    std::vector<int> m_columns;  // source column of each image column
    bool m_lumaDirect = false;    // image column x is source column x
    bool m_chromaDirect = false;  // image column x takes chroma column x
    bool m_chromaHalved = false;  // image column x takes chroma column x / 2
    std::vector<uint8_t> m_rowY, m_rowU, m_rowV;  // one image row of samples, gathered
};
