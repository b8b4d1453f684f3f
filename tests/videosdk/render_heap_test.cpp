// Drawing allocates nothing once the renderer is set up for a window size, while the
// server keeps up, through shared memory or without it (the same program runs on both
// kinds of server), with every kernel. Counted over the whole process, libxcb included.
#include <gtest/gtest.h>

#include "heap_calls.h"
#include "test_pictures.h"
#include "videorenderer.h"
#include "x11_test_window.h"

using namespace video_test;

namespace {

int Draw(VideoRenderer &renderer, Picture &p) {
    return renderer.DrawYuv420(nullptr, p.y.data(), p.u.data(), p.v.data(), p.strideY, p.strideU, p.strideV);
}

// What a run of pictures cost the heap. A server far behind (on a loaded machine) is
// asked directly, and libxcb allocates that reply: such a run tells nothing about the
// picture path.
struct DrawRun {
    bool drawn = true;
    long heapCalls = 0;
    bool serverWaited = false;
};

DrawRun DrawPictures(VideoRenderer &renderer, Picture &p, int pictures) {
    DrawRun run;
    const long waits = renderer.SlowServerWaits();
    const long before = g_heap_calls.load();
    for (int i = 0; i < pictures && run.drawn; ++i) run.drawn = Draw(renderer, p) == 1;
    run.heapCalls = g_heap_calls.load() - before;
    run.serverWaited = renderer.SlowServerWaits() != waits;
    return run;
}

// Thirty pictures drawn while the server keeps up allocate nothing; a run during which
// it fell behind is drawn again.
void ExpectNoHeapCalls(VideoRenderer &renderer, Picture &bars) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const DrawRun run = DrawPictures(renderer, bars, 30);
        ASSERT_TRUE(run.drawn);
        if (run.serverWaited) continue;
        EXPECT_EQ(run.heapCalls, 0);
        return;
    }
    ADD_FAILURE() << "the server never kept up with thirty pictures";
}

TEST(RendererHeap, PicturesAllocateNothingBetweenSizeChanges) {
    Picture bars = FfmpegPicture("smptebars", 1280, 720);
    ASSERT_EQ(bars.width, 1280);
    // One window for the whole test: its connection keeps the server from resetting
    // between the cases, as it does when its last client leaves.
    X11TestWindow window(960, 540);
    ASSERT_NE(window.id(), 0u);
    int grow = 0;
    for (Yuv420Kernel kernel : {Yuv420Kernel::Scalar, Yuv420Kernel::Best}) {
        VideoRenderer renderer(kernel);
        ASSERT_EQ(renderer.Init(window.id(), 1280, 720, 1), 1);
        ASSERT_EQ(Draw(renderer, bars), 1);  // makes the images for the window's size
        ExpectNoHeapCalls(renderer, bars);

        // The new size arrives as the window's structure event: draw until the renderer
        // has made its images for it (a draw that does waits for no server), then
        // drawing allocates nothing again.
        ++grow;
        window.Resize(960 + grow, 540 + grow);
        bool resized = false;
        for (int i = 0; i < 10000 && !resized; ++i) {
            const DrawRun run = DrawPictures(renderer, bars, 1);
            ASSERT_TRUE(run.drawn);
            resized = run.heapCalls != 0 && !run.serverWaited;
        }
        ASSERT_TRUE(resized);
        ExpectNoHeapCalls(renderer, bars);
    }
}

}  // namespace
