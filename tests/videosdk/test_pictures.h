// Pictures for the video display tests: made by ffmpeg's lavfi sources, held in buffers
// exactly as large as their strides need (so AddressSanitizer sees any read past a
// plane), and the colour each pixel must get, computed from the formula itself.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "yuv420_rgb32.h"

namespace video_test {

struct Picture {
    int width = 0, height = 0;
    int strideY = 0, strideU = 0, strideV = 0;
    std::vector<uint8_t> y, u, v;

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    uint8_t Y(int x, int row) const { return y[static_cast<size_t>(row) * strideY + x]; }
    uint8_t U(int x, int row) const { return u[static_cast<size_t>(row / 2) * strideU + x / 2]; }
    uint8_t V(int x, int row) const { return v[static_cast<size_t>(row / 2) * strideV + x / 2]; }
    Yuv420Picture view() const;
};

// Copies planes given with any strides into a Picture with strides of its own choosing.
Picture CopyPicture(const uint8_t *const planes[3], const int strides[3], int width, int height,
                    const int newStrides[3]);

struct PictureSize {
    int width, height;
};

// What one ffmpeg run makes of a lavfi source ("smptebars", "testsrc", ...) at each size,
// with the output options given (codec, format, frame count): one file's bytes per size,
// empty where ffmpeg made none. One run for them all, as every start of ffmpeg costs a
// loaded machine seconds.
std::vector<std::string> FfmpegFiles(const std::string &source, const std::vector<PictureSize> &sizes,
                                     const std::string &output);

// One picture of the source at each size, 4:2:0, with the line sizes FFmpeg's own frame
// allocator gives; an empty Picture where ffmpeg made none.
std::vector<Picture> FfmpegPictures(const std::string &source, const std::vector<PictureSize> &sizes);

// One w x h picture of an ffmpeg lavfi source ("smptebars", "testsrc", ...), 4:2:0.
// With strides null, the line sizes are the ones FFmpeg's own frame allocator gives.
Picture FfmpegPicture(const std::string &source, int width, int height, const int strides[3] = nullptr);

// The BT.601 limited-range formula with each product taken as floor((v * 8 * c) / 65536).
uint32_t ReferenceRgb(uint8_t y, uint8_t u, uint8_t v);
inline uint32_t ReferencePixel(const Picture &p, int x, int row) {
    return ReferenceRgb(p.Y(x, row), p.U(x, row), p.V(x, row));
}

// The picture pixel under the centre of pixel i of a dimension scaled from src to dst.
inline int CentreOf(int i, int src, int dst) { return static_cast<int>((2LL * i + 1) * src / (2LL * dst)); }

// Largest difference of the R, G and B channels of two pixels.
int ChannelDistance(uint32_t a, uint32_t b);

}  // namespace video_test
