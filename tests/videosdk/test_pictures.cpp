/*
 * Makes test pictures by running ffmpeg's generated sources, and computes the reference colours
 * that drawn pixels are held against. FfmpegFiles runs one command for all sizes and reads back
 * the raw bytes, FromRaw splits them into three planes, and CopyPicture lays those out with the
 * wanted strides. A failed ffmpeg run surfaces as an empty Picture, so callers check a dimension
 * before relying on it.
 */
#include "test_pictures.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "media_tools.h"
#include "run_command.h"
#include "temp_dir.h"

namespace video_test {

namespace {

// Floor rounds towards minus infinity, where an integer division would round towards zero: value
// -1 with constant 13123 is about -1.6 and gives -2, not -1.
int High16(int value, int constant) {
    return static_cast<int>(floor(static_cast<double>(value) * 8 * constant / 65536.0));
}

// Sums do leave the byte range: luma 255 plus a red term of 179 is 434, held at 255. An unclamped
// negative would spill into the neighbouring channels once shifted.
uint32_t Clamp(int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Exactly (rows - 1) strides and one row's width: the last row has no padding after it.
std::vector<uint8_t> PlaneBuffer(const uint8_t *src, int srcStride, int width, int rows, int stride) {
    // Needs at least one row. Width 4, 3 rows and stride 6 give 16 bytes; the 0xEE filler left
    // between rows makes padding that is drawn by mistake show up as a wrong colour.
    std::vector<uint8_t> plane(static_cast<size_t>(stride) * (rows - 1) + width, 0xEE);
    for (int r = 0; r < rows; ++r)
        memcpy(&plane[static_cast<size_t>(r) * stride], src + static_cast<size_t>(r) * srcStride, width);
    return plane;
}

}  // namespace

// The view points into this picture's vectors and is valid only while they live and are not
// resized.
Yuv420Picture Picture::view() const {
    Yuv420Picture p;
    p.y = y.data();
    p.u = u.data();
    p.v = v.data();
    p.strideY = strideY;
    p.strideU = strideU;
    p.strideV = strideV;
    p.width = width;
    p.height = height;
    return p;
}

Picture CopyPicture(const uint8_t *const planes[3], const int strides[3], int width, int height,
                    const int newStrides[3]) {
    Picture p;
    p.width = width;
    p.height = height;
    p.strideY = newStrides[0];
    p.strideU = newStrides[1];
    p.strideV = newStrides[2];
    p.y = PlaneBuffer(planes[0], strides[0], width, height, p.strideY);
    p.u = PlaneBuffer(planes[1], strides[1], p.chromaWidth(), p.chromaHeight(), p.strideU);
    p.v = PlaneBuffer(planes[2], strides[2], p.chromaWidth(), p.chromaHeight(), p.strideV);
    return p;
}

namespace {

// ffmpeg's output options for one raw 4:2:0 picture.
constexpr const char *kRawPicture = "-frames:v 1 -pix_fmt yuv420p -f rawvideo";

std::string SizeText(const PictureSize &s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture of raw 4:2:0 bytes, with the given strides or else FFmpeg's frame allocator's.
Picture FromRaw(const std::string &raw, int width, int height, const int strides[3]) {
    // Chroma rounds up for odd sizes: 5x3 has 3x2 chroma planes, so 15 + 2 * 6 = 27 bytes are
    // expected.
    int cw = (width + 1) / 2, ch = (height + 1) / 2;
    size_t lumaBytes = static_cast<size_t>(width) * height, chromaBytes = static_cast<size_t>(cw) * ch;
    if (raw.size() != lumaBytes + 2 * chromaBytes) return Picture();
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(raw.data());
    const uint8_t *planes[3] = {bytes, bytes + lumaBytes, bytes + lumaBytes + chromaBytes};
    const int tight[3] = {width, cw, cw};
    if (strides) return CopyPicture(planes, tight, width, height, strides);

    // The frame is allocated just to learn the line sizes FFmpeg picks for this format and width;
    // no pixels go through it. If the allocation of its buffer fails, the empty Picture is
    // returned.
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    Picture p;
    if (av_frame_get_buffer(frame, 0) == 0) {
        const int ffmpeg[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
        p = CopyPicture(planes, tight, width, height, ffmpeg);
    }
    av_frame_free(&frame);
    return p;
}

}  // namespace

std::vector<std::string> FfmpegFiles(const std::string &source, const std::vector<PictureSize> &sizes,
                                     const std::string &output) {
    TempDir dir("vs-pictures");
    std::vector<std::string> files(sizes.size());
    // Callers index the result by size, so even this early return holds one empty string per size.
    if (dir.path().empty() || sizes.empty()) return files;
    std::vector<std::string> inputs, outputs;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The size is appended as the first option, so source must be a bare filter name, as in
        // "smptebars=size=1280x720".
        inputs.push_back("-f lavfi -i " + source + "=size=" + SizeText(sizes[i]));
        // The explicit map ties output i to input i; left to choose, ffmpeg would take the same
        // best stream for every output.
        outputs.push_back("-map " + std::to_string(i) + ":v " + output + " '" + dir.path() + "/" +
                          std::to_string(i) + "'");
    }
    run_command(vs::test::ffmpeg_command_many(inputs, outputs) + " 2>/dev/null");
    for (size_t i = 0; i < sizes.size(); ++i) files[i] = ReadAll(dir.path() + "/" + std::to_string(i));
    return files;
}

std::vector<Picture> FfmpegPictures(const std::string &source, const std::vector<PictureSize> &sizes) {
    std::vector<std::string> raw = FfmpegFiles(source, sizes, kRawPicture);
    std::vector<Picture> pictures;
    for (size_t i = 0; i < sizes.size(); ++i)
        pictures.push_back(FromRaw(raw[i], sizes[i].width, sizes[i].height, nullptr));
    return pictures;
}

Picture FfmpegPicture(const std::string &source, int width, int height, const int strides[3]) {
    std::vector<std::string> raw = FfmpegFiles(source, {{width, height}}, kRawPicture);
    return FromRaw(raw[0], width, height, strides);
}

// Each product is floored on its own before the sum, and flooring the total instead could differ
// by one. For y 235 and u, v 128, 219 * 8 * 9576 / 65536 is just under 256, so luma is 255 and the
// result is white.
uint32_t ReferenceRgb(uint8_t y, uint8_t u, uint8_t v) {
    int luma = High16(y > 16 ? y - 16 : 0, 9576);
    int cb = u - 128, cr = v - 128;
    uint32_t r = Clamp(luma + High16(cr, 13123));
    uint32_t g = Clamp(luma + High16(cb, -3218) + High16(cr, -6686));
    uint32_t b = Clamp(luma + High16(cb, 16591));
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The largest difference of the three colour channels: 0x102030 against 0x122530 differs by 2, 5
// and 0, giving 5.
int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        if (d > worst) worst = d;
    }
    return worst;
}

}  // namespace video_test
