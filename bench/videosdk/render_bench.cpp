// Video display figures, run by hand inside an X server large enough for the windows:
//   xvfb-run -a -s "-screen 0 1920x1080x24" render_bench [quick]
// (a whole-screen window; the figures include none of the X server's own work)
//  - conversion and scaling alone: 720p, 1080p and 2160p pictures into 960x540 and
//    1920x1080 images, per kernel, next to ffmpeg's swscale doing the same (nearest
//    neighbour, one thread) on the same pictures;
//  - whole draws into a window (conversion, shared-memory or plain put): frames/s and
//    CPU per frame of this process on one thread, and heap calls per frame;
//  - time to rebuild after the window or the picture changes size.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "../common/bench_cpu.h"
#include "heap_calls.h"
#include "run_command.h"
#include "test_pictures.h"
#include "videorenderer.h"
#include "x11_test_window.h"
#include "yuv420_rgb32.h"

using namespace video_test;
using Clock = std::chrono::steady_clock;

namespace {

struct Size {
    int width, height;
};
const Size kPictures[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
const Size kWindows[] = {{960, 540}, {1920, 1080}};
const struct {
    Yuv420Kernel kernel;
    const char *name;
} kKernels[] = {{Yuv420Kernel::Scalar, "scalar"}, {Yuv420Kernel::Sse2, "sse2"}, {Yuv420Kernel::Avx2, "avx2"}};

struct Figure {
    double framesPerSecond = 0, cpuMsPerFrame = 0, heapCallsPerFrame = 0;
    bool ok = true;
};

// Runs step until `seconds` of wall time have passed (after a few to warm up).
template <typename Step>
Figure Measure(Step step, double seconds) {
    for (int i = 0; i < 3; ++i) step();
    Figure f;
    long heap = g_heap_calls.load();
    double cpu = cpu_seconds(RUSAGE_SELF);
    Clock::time_point start = Clock::now();
    int frames = 0;
    double elapsed = 0;
    while (elapsed < seconds) {
        f.ok = step() && f.ok;
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    f.framesPerSecond = frames / elapsed;
    f.cpuMsPerFrame = (cpu_seconds(RUSAGE_SELF) - cpu) * 1000 / frames;
    f.heapCallsPerFrame = static_cast<double>(g_heap_calls.load() - heap) / frames;
    return f;
}

std::string SizeText(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// ffmpeg's own time per frame for the same scaling and conversion (swscale, one thread,
// nearest neighbour, into 32-bit BGRA), timed around the filter by its bench filter.
double FfmpegMsPerFrame(const std::string &raw, Size picture, Size window, int frames) {
    std::string out = run_command(
        "ffmpeg -nostdin -hide_banner -threads 1 -filter_threads 1 -f rawvideo -pix_fmt yuv420p -s " +
        SizeText(picture) + " -stream_loop " + std::to_string(frames - 1) + " -i '" + raw +
        "' -vf bench=start,scale=" + std::to_string(window.width) + ":" + std::to_string(window.height) +
        ":flags=neighbor,format=bgra,bench=stop -f null - 2>&1");
    size_t avg = out.rfind("avg:");
    return avg == std::string::npos ? -1 : atof(out.c_str() + avg + 4) * 1000;
}

void ConversionFigures(const std::vector<Picture> &pictures, double seconds) {
    printf("\nConversion and scaling alone (one thread), ms of CPU per frame [frames/s]\n");
    printf("%-10s %-10s", "picture", "image");
    for (const auto &k : kKernels)
        if (Yuv420KernelAvailable(k.kernel)) printf(" %20s", k.name);
    printf(" %20s\n", "ffmpeg swscale");
    for (size_t p = 0; p < pictures.size(); ++p) {
        Size picture{pictures[p].width, pictures[p].height};
        std::string raw = "/tmp/render_bench_" + SizeText(picture) + ".yuv";
        run_command("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + SizeText(picture) +
                    " -frames:v 1 -pix_fmt yuv420p -f rawvideo '" + raw + "' 2>&1");
        for (Size window : kWindows) {
            printf("%-10s %-10s", SizeText(picture).c_str(), SizeText(window).c_str());
            std::vector<uint32_t> pixels(static_cast<size_t>(window.width) * window.height);
            Rgb32Image image{pixels.data(), window.width * 4, window.width, window.height};
            for (const auto &k : kKernels) {
                if (!Yuv420KernelAvailable(k.kernel)) continue;
                Yuv420Scaler scaler(k.kernel);
                Figure f = Measure([&] { return scaler.Convert(pictures[p].view(), image); }, seconds);
                printf(" %8.3f [%8.0f]%s", f.cpuMsPerFrame, f.framesPerSecond, f.ok ? "  " : "!!");
            }
            printf(" %8.3f %11s\n", FfmpegMsPerFrame(raw, picture, window, 200), "");
        }
        remove(raw.c_str());
    }
}

int Draw(VideoRenderer &renderer, const Picture &p) {
    return renderer.DrawYuv420(nullptr, p.y.data(), p.u.data(), p.v.data(), p.strideY, p.strideU, p.strideV);
}

void DrawFigures(X11TestWindow &window, const std::vector<Picture> &pictures, double seconds) {
    printf("\nWhole draws into an X window (conversion and put, this process's CPU on one thread)\n");
    printf("%-10s %-10s %-7s %-6s %12s %12s %12s\n", "picture", "window", "kernel", "path", "frames/s", "CPU ms/frame",
           "heap/frame");
    for (const Picture &picture : pictures) {
        for (Size size : kWindows) {
            for (const auto &k : {kKernels[0], kKernels[2]}) {
                if (!Yuv420KernelAvailable(k.kernel)) continue;
                window.Resize(size.width, size.height);
                VideoRenderer renderer(k.kernel);
                if (!renderer.Init(window.id(), picture.width, picture.height, 1)) {
                    printf("no X display to draw into\n");
                    return;
                }
                Figure f = Measure([&] { return Draw(renderer, picture) == 1; }, seconds);
                printf("%-10s %-10s %-7s %-6s %12.0f %12.3f %12.2f%s\n",
                       SizeText({picture.width, picture.height}).c_str(), SizeText(size).c_str(), k.name,
                       renderer.UsesSharedMemory() ? "shm" : "plain", f.framesPerSecond, f.cpuMsPerFrame,
                       f.heapCallsPerFrame, f.ok ? "" : "  (draws failed)");
            }
        }
    }
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void RebuildFigures(X11TestWindow &window, const Picture &p720, const Picture &p1080) {
    printf("\nRebuilding after a size change (ms of wall time)\n");
    window.Resize(960, 540);
    VideoRenderer renderer;
    if (!renderer.Init(window.id(), 1280, 720, 1)) return;
    for (int i = 0; i < 5; ++i) Draw(renderer, p720);

    // The window grows: the renderer hears of it and makes new images on a later draw.
    Clock::time_point start = Clock::now();
    window.Resize(1920, 1080);
    int draws = 0;
    for (long heap = g_heap_calls.load(); g_heap_calls.load() == heap && draws < 10000; ++draws) Draw(renderer, p720);
    printf("window 960x540 -> 1920x1080: %.2f ms until drawn at the new size (%d draws)\n", MsSince(start), draws);

    // The picture grows: the pane closes and sets the display up again, then draws.
    start = Clock::now();
    renderer.Uninit();
    renderer.Init(window.id(), 1920, 1080, 1);
    Draw(renderer, p1080);
    printf("picture 1280x720 -> 1920x1080: %.2f ms for release, set-up and the first draw\n", MsSince(start));
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = argc > 1 && strcmp(argv[1], "quick") == 0;
    double seconds = quick ? 0.3 : 1.5;
    std::vector<Picture> pictures;
    for (Size s : kPictures) pictures.push_back(FfmpegPicture("testsrc2", s.width, s.height));
    for (const Picture &p : pictures)
        if (p.width == 0) {
            printf("ffmpeg made no test picture\n");
            return 1;
        }
    ConversionFigures(pictures, seconds);
    // One window for every figure: while its connection lives the server does not reset.
    X11TestWindow window(960, 540);
    if (!window.id()) {
        printf("no X display to draw into\n");
        return 1;
    }
    DrawFigures(window, pictures, seconds);
    RebuildFigures(window, pictures[0], pictures[1]);
    return 0;
}
