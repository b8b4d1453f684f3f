// A stream's worker ended by two stops at once, as the SDK's shutdown and the stream's own
// close may: each stop returns once the worker has ended, and neither ends it a second time.
// The thread sanitizer watches the worker's end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "QStreamDev.h"

namespace {

// A stream device over no layer: a snapshot request makes its worker, where the snapshot
// fails at once.
class BareStream : public vex::QStreamDev {
public:
    BareStream() : QStreamDev(nullptr) {}
};

TEST(StreamWorker, TwoStopsAtOnceEachReturnWithTheWorkerEnded)
{
    for (int round = 0; round < 20; round++) {
        BareStream stream;
        ASSERT_TRUE(stream.CaptureJpg("/nonexistent/snapshot.jpg")) << "round " << round << ": no worker was made";
        std::atomic<int> ready{0};
        std::atomic<bool> ended[2] = {false, false};
        // Both stop only once both are there, so neither stop is ordered before the other.
        auto stop = [&](int i) {
            ready++;
            while (ready.load() < 2)
                std::this_thread::yield();
            ended[i] = stream.StopWorker();
        };
        std::thread a(stop, 0), b(stop, 1);
        a.join();
        b.join();
        EXPECT_TRUE(ended[0] && ended[1]) << "round " << round << ": a stop returned without ending the worker";
        EXPECT_FALSE(stream.CaptureJpg("/nonexistent/snapshot.jpg"))
            << "round " << round << ": a snapshot was queued after the stops";
    }
}

}  // namespace
