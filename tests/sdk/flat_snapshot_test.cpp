// Snapshots asked for from inside a stream's own callbacks, as a program does that takes the
// next picture when the last one is written: the request returns at once with its usual
// result, every snapshot is written and reported, the stream goes on delivering, and the
// SDK's shutdown on another thread returns. A hang ends the program through the watchdog.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "QIpcStreamDev.h"
#include "Vex_HandleTable.h"
#include "shutdown_stream_subjects.h"
#include "temp_dir.h"

namespace vs::test {
namespace {

enum class Kind { Camera, Onvif, Cloud };

std::unique_ptr<FlatStream> make_stream(Kind kind)
{
    switch (kind) {
    case Kind::Camera:
        return std::make_unique<CameraLive>();
    case Kind::Onvif:
        return std::make_unique<OnvifLive>();
    case Kind::Cloud:
        return std::make_unique<CloudLive>(false);
    }
    return nullptr;
}

const char* kind_name(Kind kind)
{
    return kind == Kind::Camera ? "Camera" : kind == Kind::Onvif ? "Onvif" : "Cloud";
}

void PrintTo(Kind kind, std::ostream* out) { *out << kind_name(kind); }

constexpr int kChain = 3;  // snapshots asked for from the reports before them

// What the event callback did: each request it made and whether the report came on the
// thread that delivers the pictures.
struct Chain {
    std::mutex lock;
    std::thread::id pictures;
    int written = 0;
    int refusedBeforeShutdown = 0;  // requests answered 0 that returned before the shutdown began
    int offPictureThread = 0;       // reports that came on another thread than the pictures
    std::atomic<bool> shutdown{false};

    int writtenNow()
    {
        std::lock_guard<std::mutex> hold(lock);
        return written;
    }
};

class FlatSnapshot : public FlatSdk, public ::testing::WithParamInterface<Kind> {
protected:
    std::string jpg(int n) const { return dir_.path() + "/snap" + std::to_string(n) + ".jpg"; }
    ::TempDir dir_{"vs-snapshot"};
};

TEST_P(FlatSnapshot, TheNextSnapshotAskedFromTheLastOnesReportIsTakenAndReported)
{
    Watchdog watchdog(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<FlatStream> subject = make_stream(GetParam());
    StreamSink sink;
    subject->start(sink);
    const VexStreamHandle stream = subject->stream();

    Chain chain;
    std::atomic<bool> pictureSeen{false};
    sink.in_next_picture([&] {
        std::lock_guard<std::mutex> hold(chain.lock);
        chain.pictures = std::this_thread::get_id();
        pictureSeen = true;
    });
    ASSERT_TRUE(eventually([&] { return pictureSeen.load(); }));
    std::function<void()> onEvent = [&] {
        const std::vector<int> events = sink.events();
        if (events.back() == STREAM_EVENT_SNAPSHOT_WRITTEN) {
            int next;
            {
                std::lock_guard<std::mutex> hold(chain.lock);
                next = ++chain.written;
                chain.offPictureThread += std::this_thread::get_id() != chain.pictures;
            }
            const int asked = Vex_DevStream_CaptureJpg(stream, jpg(next).c_str());
            if (asked != 1 && !chain.shutdown.load()) {
                std::lock_guard<std::mutex> hold(chain.lock);
                chain.refusedBeforeShutdown++;
            }
        }
        sink.in_next_event(onEvent);
    };
    sink.in_next_event(onEvent);
    ASSERT_EQ(1, Vex_DevStream_CaptureJpg(stream, jpg(0).c_str()));
    if (!eventually([&] { return chain.writtenNow() >= kChain; }))
        watchdog.hung("the snapshot chain stopped after " + std::to_string(chain.writtenNow()) + " snapshots");
    const int pictures = sink.pictures();
    if (!eventually([&] { return sink.pictures() >= pictures + 5; }))
        watchdog.hung("no picture came after the snapshots");

    // The shutdown on another thread, with the chain going on.
    chain.shutdown = true;
    std::atomic<int> uninit{-1};
    std::thread stopper([&] { uninit = Vex_Device_UnInit(); });
    if (!eventually([&] { return uninit.load() != -1; }))
        watchdog.hung("Vex_Device_UnInit on another thread did not return");
    stopper.join();
    started_ = false;
    EXPECT_EQ(VEX_INIT_DONE, uninit.load());
    {
        std::lock_guard<std::mutex> hold(chain.lock);
        EXPECT_EQ(0, chain.refusedBeforeShutdown) << "requests from the report not taken";
        EXPECT_EQ(0, chain.offPictureThread) << "reports beside the pictures' thread";
        for (int n = 0; n < chain.written; n++)
            EXPECT_GT(file_size(jpg(n)), 0) << "snapshot " << n << " reported written";
    }
    EXPECT_EQ(0, sink.overlaps()) << "fnVideo and fnEvent at the same time";
    subject->give_back();
    EXPECT_EQ(0, vex::ListedHandles());
}

INSTANTIATE_TEST_SUITE_P(Streams, FlatSnapshot, ::testing::Values(Kind::Camera, Kind::Onvif, Kind::Cloud),
                         [](const auto& test) { return std::string(kind_name(test.param)); });

// Without a decoder (a stream whose device has no layer record) the stream's worker reports
// the failed start itself: a snapshot asked from inside that report returns at once, and
// its failure is reported next.
TEST_F(FlatSdk, ASnapshotAskedFromTheWorkersOwnReportReturnsAtOnce)
{
    Watchdog watchdog("ASnapshotAskedFromTheWorkersOwnReportReturnsAtOnce");
    ::TempDir dir("vs-snapshot");
    StreamSink sink;
    std::atomic<int> asked{-1};
    {
        vex::QIpcStreamDev stream(nullptr);
        sink.in_next_event([&] { asked = stream.CaptureJpg((dir.path() + "/none.jpg").c_str()) ? 1 : 0; });
        tStreamCallback cb = sink.callbacks();
        stream.Open(STREAM_TYPE_MAIN, &cb);
        if (!eventually([&] { return asked.load() != -1; }))
            watchdog.hung("the snapshot asked from the worker's report did not return");
        if (!eventually([&] { return sink.has_event(STREAM_EVENT_SNAPSHOT_FAILED); }))
            watchdog.hung("no outcome of the snapshot");
    }
    EXPECT_EQ(1, asked.load());
    EXPECT_EQ((std::vector<int>{STREAM_EVENT_ERROR, STREAM_EVENT_SNAPSHOT_FAILED}), sink.events());
}

}  // namespace
}  // namespace vs::test
