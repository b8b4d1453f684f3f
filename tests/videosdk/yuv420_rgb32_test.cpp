// The conversion against the formula: every sample triple on every kernel, and whole
// pictures at awkward sizes with the line sizes FFmpeg really produces (decoded by our
// decoder where H.264 can carry the size, from FFmpeg's frame allocator where it cannot:
// odd widths and heights), converted 1:1 and scaled. Buffers are exactly as large as
// their strides need, so a read or write past a row or plane shows under ASan.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "event_limit.h"
#include "media_types.h"
#include "media_util.h"
#include "shm_buf.h"
#include "test_pictures.h"
#include "vs_vdecoder.h"
#include "yuv420_rgb32.h"

using namespace video_test;

namespace {

// Leaves out kernels this machine cannot run, as calling one would stop the process on an illegal
// instruction. The tests therefore cover only what the processor offers.
std::vector<Yuv420Kernel> Kernels() {
    std::vector<Yuv420Kernel> kernels;
    for (Yuv420Kernel k : {Yuv420Kernel::Scalar, Yuv420Kernel::Sse2, Yuv420Kernel::Avx2})
        if (Yuv420KernelAvailable(k)) kernels.push_back(k);
    return kernels;
}

// Whatever is neither Scalar nor Sse2 is called "avx2", so a new kernel needs its own branch here.
const char *Name(Yuv420Kernel k) {
    return k == Yuv420Kernel::Scalar ? "scalar" : k == Yuv420Kernel::Sse2 ? "sse2" : "avx2";
}

TEST(Yuv420Rgb32, EverySampleTripleGivesTheFormulaOnEveryKernel) {
    std::vector<uint8_t> y(256), u(256), v(256);
    std::vector<uint32_t> out(256);
    // V runs through 0 to 255 along the row while Y and U stay constant, so one call covers 256
    // triples and the two loops reach all 16,777,216 for each kernel.
    for (int i = 0; i < 256; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (Yuv420Kernel kernel : Kernels()) {
        SCOPED_TRACE(Name(kernel));
        long wrong = 0;
        for (int ys = 0; ys < 256; ++ys) {
            std::fill(y.begin(), y.end(), static_cast<uint8_t>(ys));
            for (int us = 0; us < 256; ++us) {
                std::fill(u.begin(), u.end(), static_cast<uint8_t>(us));
                // The row function takes one U and one V sample per output pixel, not per pair;
                // halved chroma has to be widened before it gets here.
                Yuv420ConvertRow(kernel, y.data(), u.data(), v.data(), out.data(), 256);
                for (int vs = 0; vs < 256; ++vs) {
                    uint32_t want = ReferenceRgb(static_cast<uint8_t>(ys), static_cast<uint8_t>(us),
                                                 static_cast<uint8_t>(vs));
                    // The counter rises for each wrong pixel, but only the first one is printed; a
                    // broken kernel would otherwise flood the log with millions of lines.
                    if (out[static_cast<size_t>(vs)] != want && wrong++ == 0)
                        ADD_FAILURE() << "Y=" << ys << " U=" << us << " V=" << vs << " got " << std::hex
                                      << out[static_cast<size_t>(vs)] << " want " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Kernels work in blocks of 8 or 16 pixels; every row length must still convert every
// pixel and write nothing past the row.
TEST(Yuv420Rgb32, RowsOfEveryLengthConvertEveryPixel) {
    for (Yuv420Kernel kernel : Kernels()) {
        // Lengths up to 40 cover rows shorter than a block, exact multiples of 8 and 16, and two
        // blocks of 16 with a remainder.
        for (int n = 1; n <= 40; ++n) {
            SCOPED_TRACE(std::string(Name(kernel)) + " n=" + std::to_string(n));
            // The buffers hold exactly n samples, so a kernel that loads a full block at the row's
            // end reads outside them.
            std::vector<uint8_t> y(static_cast<size_t>(n)), u(static_cast<size_t>(n)), v(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                // The casts wrap modulo 256 on purpose, which makes neighbouring samples differ
                // widely, so pixels swapped within a block show up. For i = 10 and n = 5, Y is 375
                // - 256 = 119 and V is 255 - 530 + 512 = 237.
                y[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + n);
                u[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 91 + 7);
                v[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i * 53);
            }
            std::vector<uint32_t> out(static_cast<size_t>(n));
            Yuv420ConvertRow(kernel, y.data(), u.data(), v.data(), out.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[static_cast<size_t>(i)], ReferenceRgb(y[static_cast<size_t>(i)], u[static_cast<size_t>(i)],
                                                                    v[static_cast<size_t>(i)]))
                    << "pixel " << i;
        }
    }
}

// --- pictures decoded by our decoder -------------------------------------------------

struct FirstPicture {
    // The mutex guards done and picture, which the decoder's callback writes while DecodedPicture
    // waits. The ring is filled and the decoder pointer stored before the decoder is started.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Picture picture;
    tVideoDecMng *decoder = nullptr;
    shm_buf_t *ring = nullptr;
};

void OnPicture(int kind, const char *, uint8_t **planes, int *linesizes, void *user, int w, int h) {
    FirstPicture *s = static_cast<FirstPicture *>(user);
    if (kind != 0) return;
    std::lock_guard<std::mutex> lock(s->m);
    // The stream holds several frames; later ones must not replace the picture the waiting thread
    // is about to use.
    if (s->done) return;
    const uint8_t *p[3] = {planes[0], planes[1], planes[2]};
    s->picture = CopyPicture(p, linesizes, w, h, linesizes);  // keeps the decoder's strides
    s->done = true;
    s->cv.notify_all();
}

// The decoder asks for its input through this callback, so ring and decoder are both reached
// through the user pointer.
void OnGetShmbuf(void *user) {
    FirstPicture *s = static_cast<FirstPicture *>(user);
    vs_decoder_set_shmbuf(s->decoder, s->ring);
}

// The first picture of each H.264 stream, as our decoder hands it on.
Picture DecodedPicture(const std::string &stream, int width, int height) {
    std::vector<media_test::AccessUnit> units = media_test::split_access_units(std::vector<uint8_t>(stream.begin(), stream.end()), false);
    FirstPicture s;
    s.ring = shm_buf_create(8 * 1024 * 1024);
    if (!s.ring || units.empty()) return Picture();
    shm_buf_set_video_info(s.ring, MEDIA_TYPE_H264, 0, 30, width, height);
    // The whole stream is written before the decoder is created, so nothing reads the ring while
    // it fills. Timestamps are in seconds at 30 frames per second and start at 1/30, not at 0.
    for (size_t i = 0; i < units.size(); ++i)
        shm_buf_write(s.ring, units[i].bytes.data(), static_cast<int>(units[i].bytes.size()),
                      units[i].key ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO, (i + 1) / 30.0);
    tVideoDecCallback callback{OnPicture, OnGetShmbuf, &s};
    s.decoder = vs_create_decoder(&callback);
    if (s.decoder && vs_start_decoder(s.decoder, 1) == 0) {
        // The lock ends with this block, so a late callback can still take the mutex while the
        // decoder is being deleted below.
        std::unique_lock<std::mutex> lock(s.m);
        // The predicate also covers a picture that arrived before the wait began. The result is
        // not looked at, as a timeout simply leaves the picture empty.
        s.cv.wait_for(lock, vs::test::kEventLimit, [&] { return s.done; });
    }
    // The decoder goes first, because its callbacks use both the ring and the local state.
    if (s.decoder) vs_delete_decoder(s.decoder);
    shm_buf_destroy(s.ring);
    // Without a decoded picture the width is still 0, which the caller's size check reports.
    return s.picture;
}

// An image buffer with its stride padded and nothing after the last row's pixels.
struct Image {
    std::vector<uint32_t> pixels;
    Rgb32Image view;
    Image(int width, int height) {
        int stride = width + 3;
        // The last row gets no padding, so a write past its end leaves the buffer. For 8x4 the
        // stride is 11 pixels and the buffer holds 11 * 3 + 8 = 41. The fill value shows whether a
        // pixel was written.
        pixels.assign(static_cast<size_t>(stride) * (height - 1) + width, 0xDEADBEEF);
        // The view points into this object's own vector, so a copied Image would still refer to
        // the first one's pixels.
        view = Rgb32Image{pixels.data(), stride * 4, width, height};
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * (view.strideBytes / 4) + x]; }
};

// Every image pixel is the formula's colour of the picture sample under its centre.
void ExpectConverted(const Picture &p, int dstWidth, int dstHeight) {
    for (Yuv420Kernel kernel : Kernels()) {
        SCOPED_TRACE(std::string(Name(kernel)) + " into " + std::to_string(dstWidth) + "x" + std::to_string(dstHeight));
        Yuv420Scaler scaler(kernel);
        Image image(dstWidth, dstHeight);
        // A failed assertion leaves only this helper, not the test that called it, so the
        // remaining sizes are still tried.
        ASSERT_TRUE(scaler.Convert(p.view(), image.view));
        // A plain comparison per pixel: an assertion's own cost, millions of times over, is
        // what a sanitizer build would spend its time on.
        for (int y = 0; y < dstHeight; ++y)
            for (int x = 0; x < dstWidth; ++x) {
                // From width 2 to width 5, for example, CentreOf gives 0, 0, 1, 1, 1: pixel 2 has
                // its centre at 5 * 2 / 10 = 1. ReferencePixel then halves the coordinates for U
                // and V.
                uint32_t want = ReferencePixel(p, CentreOf(x, p.width, dstWidth), CentreOf(y, p.height, dstHeight));
                if (image.at(x, y) != want)
                    FAIL() << "pixel " << x << "," << y << " got " << std::hex << image.at(x, y) << " want " << want;
            }
    }
}

void ExpectConvertedAtSeveralSizes(const Picture &p) {
    // An empty picture would lead to images of width 0, so it stops here.
    ASSERT_GT(p.width, 0) << "no picture";
    ExpectConverted(p, p.width, p.height);
    // Enlarges by a ratio that is not whole across and by exactly three down, so columns and rows
    // repeat in different patterns.
    ExpectConverted(p, p.width * 2 + 1, p.height * 3);
    // Rounding up keeps the target at one pixel or more even for a 1x1 picture.
    ExpectConverted(p, (p.width + 1) / 2, (p.height + 1) / 2);
    ExpectConverted(p, 1, 1);
    ExpectConverted(p, 37, 5);
}

TEST(Yuv420Rgb32, DecodedPicturesWithOurDecodersLineSizes) {
    std::vector<PictureSize> sizes;
    // Even widths from 2 to 32 end a row at different places within blocks of 8 and 16 pixels.
    for (int w = 2; w <= 32; w += 2) sizes.push_back({w, 8});
    sizes.insert(sizes.end(), {{176, 144}, {720, 576}, {1920, 1080}});
    std::vector<std::string> streams =
        FfmpegFiles("testsrc", sizes, "-frames:v 8 -pix_fmt yuv420p -c:v libx264 -x264-params aud=1 -f h264");
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PictureSize &s = sizes[i];
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Picture p = DecodedPicture(streams[i], s.width, s.height);
        ASSERT_EQ(p.width, s.width);
        // H.264 codes whole macroblocks of 16 lines, so 1080 lines are stored as 1088 and cropped;
        // the decoder must hand on the cropped height.
        ASSERT_EQ(p.height, s.height);
        ASSERT_GE(p.strideY, p.width);
        // The full set of sizes would include 3841x3240, over 12 million pixels compared per
        // kernel, so the largest picture is checked only at 1:1 and at half size.
        if (s.width == 1920) {
            ExpectConverted(p, 1920, 1080);
            ExpectConverted(p, 960, 540);
        } else {
            ExpectConvertedAtSeveralSizes(p);
        }
    }
}

// H.264 carries no odd 4:2:0 sizes; these come from FFmpeg's own frame allocator.
TEST(Yuv420Rgb32, OddSizesWithFfmpegLineSizes) {
    std::vector<PictureSize> sizes;
    // Odd widths and heights leave a last column and row whose chroma sample is shared with no
    // neighbour; a width of 33 needs 17 chroma samples.
    for (int w = 1; w <= 33; w += 2) sizes.push_back({w, 7});
    for (int w = 2; w <= 32; w += 6) sizes.push_back({w, 9});
    sizes.insert(sizes.end(), {{1, 1}, {33, 1}, {175, 143}, {721, 405}});
    std::vector<Picture> pictures = FfmpegPictures("testsrc", sizes);
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PictureSize &s = sizes[i];
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        ASSERT_EQ(pictures[i].width, s.width) << "no picture";
        ASSERT_GE(pictures[i].strideY, s.width);
        ExpectConvertedAtSeveralSizes(pictures[i]);
    }
}

// Any stride at least the plane's width is used as given: tight, odd and wide ones.
TEST(Yuv420Rgb32, AnyStrideCoveringThePlaneIsUsed) {
    // The strides vary independently, as in 1024/360/500 with a tight U beside wide Y and V, so a
    // conversion that derives one stride from another gives wrong colours.
    struct Case {
        int strides[3];
    } cases[] = {{{720, 360, 360}}, {{721, 361, 367}}, {{736, 368, 368}}, {{768, 384, 384}}, {{1024, 360, 500}}};
    const Picture bars = FfmpegPicture("smptebars", 720, 576);
    ASSERT_EQ(bars.width, 720) << "no picture";
    const uint8_t *planes[3] = {bars.y.data(), bars.u.data(), bars.v.data()};
    const int strides[3] = {bars.strideY, bars.strideU, bars.strideV};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.strides[0]) + "/" + std::to_string(c.strides[1]) + "/" +
                     std::to_string(c.strides[2]));
        ExpectConverted(CopyPicture(planes, strides, 720, 576, c.strides), 720, 576);
    }
}

// Each case breaks one thing in an otherwise valid 16x8 picture or 8x4 image. The limits are just
// missed: the chroma planes are 8 wide and get 7, and 4 * 8 + 2 = 34 bytes cover a row but are no
// multiple of 4.
TEST(Yuv420Rgb32, InvalidPicturesAndImagesAreRefusedUntouched) {
    Picture good = FfmpegPicture("testsrc", 16, 8);
    ASSERT_EQ(good.width, 16);
    struct Case {
        const char *name;
        void (*spoil)(Yuv420Picture &, Rgb32Image &);
    } cases[] = {
        {"Y stride below the width", [](Yuv420Picture &p, Rgb32Image &) { p.strideY = 15; }},
        {"U stride below half the width", [](Yuv420Picture &p, Rgb32Image &) { p.strideU = 7; }},
        {"V stride below half the width", [](Yuv420Picture &p, Rgb32Image &) { p.strideV = 7; }},
        {"negative stride", [](Yuv420Picture &p, Rgb32Image &) { p.strideY = -16; }},
        {"no U plane", [](Yuv420Picture &p, Rgb32Image &) { p.u = nullptr; }},
        {"no V plane", [](Yuv420Picture &p, Rgb32Image &) { p.v = nullptr; }},
        {"zero width", [](Yuv420Picture &p, Rgb32Image &) { p.width = 0; }},
        {"zero height", [](Yuv420Picture &p, Rgb32Image &) { p.height = 0; }},
        {"image stride below its width", [](Yuv420Picture &, Rgb32Image &i) { i.strideBytes = 4 * 7; }},
        {"image stride not whole pixels", [](Yuv420Picture &, Rgb32Image &i) { i.strideBytes = 4 * 8 + 2; }},
        {"no image", [](Yuv420Picture &, Rgb32Image &i) { i.pixels = nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image image(8, 4);
        Yuv420Picture p = good.view();
        // Only this copy of the view is spoiled; the image keeps its buffer, which is checked
        // below for any written pixel.
        Rgb32Image target = image.view;
        c.spoil(p, target);
        Yuv420Scaler scaler;
        EXPECT_FALSE(scaler.Convert(p, target));
        for (uint32_t pixel : image.pixels) ASSERT_EQ(pixel, 0xDEADBEEFu);
    }
}

}  // namespace
