// A camera playback's position asked while its pictures play. The request waits on the
// asking thread's stack for its answer, which the session's thread hands over: once the
// asking thread has returned with it, that thread must touch nothing of the request. The
// session's thread is held right after each hand-over until the asker has returned, and the
// address sanitizer watches the returned stack frames.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "event_limit.h"
#include "ipc_dev_playback.h"
#include "ipc_dev_sdk.h"
#include "layer_environment.h"
#include "media_tools.h"
#include "media_util.h"
#include "playback_face.h"
#include "playback_stream.h"
#include "stream_log.h"

#if defined(__SANITIZE_ADDRESS__)
#define VS_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VS_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(VS_TEST_ADDRESS_SANITIZER)
// A frame is poisoned when its function returns, so a late use of it is reported.
extern "C" const char *__asan_default_options() { return "detect_stack_use_after_return=1"; }
#endif

namespace {

::testing::Environment *const kLayer =
    ::testing::AddGlobalTestEnvironment(new vs::test::LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}}));

// Holds the session's thread after each answer it hands over until the asker has returned,
// and (when asked to) the asker after sending each request until its answer is handed
// over, so that the answer comes before the asker waits.
struct AnswerGate {
    std::mutex m;
    std::condition_variable changed;
    int handed = 0, returned = 0;
    bool askerNeverReturned = false, answerNeverCame = false;

    static AnswerGate *current;
    static void on_answered() {
        AnswerGate &g = *current;
        std::unique_lock<std::mutex> hold(g.m);
        ++g.handed;
        g.changed.notify_all();
        if (!g.changed.wait_for(hold, vs::test::kEventLimit, [&] { return g.returned >= g.handed; }))
            g.askerNeverReturned = true;
    }
    static void on_asked() {
        AnswerGate &g = *current;
        std::unique_lock<std::mutex> hold(g.m);
        if (!g.changed.wait_for(hold, vs::test::kEventLimit, [&] { return g.handed > g.returned; }))
            g.answerNeverCame = true;
    }
    void asker_returned() {
        std::lock_guard<std::mutex> hold(m);
        ++returned;
        changed.notify_all();
    }
};
AnswerGate *AnswerGate::current = nullptr;

// A camera playing its clip, watched until its pictures come.
class IpcPlaybackPosition : public ::testing::Test {
protected:
    void SetUp() override {
        std::string es = dir.file("clip.h264");
        ASSERT_TRUE(media_test::make_stream(es, "-c:v libx264 -bf 0 -g 25 -x264-params aud=1 -f h264", 250, 160, 120, 25));
        std::vector<vs::test::CameraPlaybackFace::Frame> frames;
        for (const auto &au : media_test::split_access_units(media_test::read_file(es), false))
            frames.push_back({au.bytes, au.key});
        cam = std::make_unique<vs::test::CameraPlaybackFace>(frames, 25, vs_test::private_loopback_address(), 554);
        ASSERT_GT(cam->port(), 0);
        tIPCDev dev{};
        dev.channel = -1;
        snprintf(dev.address, sizeof dev.address, "%s", vs_test::private_loopback_address().c_str());
        tStreamCallback cb = sink.callbacks(false);
        pb = ipc_dev_playback_create(&dev, &cb, "rec/a.mp4");
        ASSERT_NE(pb, nullptr);
        ASSERT_EQ(ipc_dev_playback_play_video(pb, 1), 0);
        ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() >= 2; })) << "the first pictures never came";
        AnswerGate::current = &gate;
    }
    void TearDown() override {
        if (pb) ipc_dev_playback_delete(pb);
        playback_set_test_hooks(nullptr);
    }
    // Asks the position three times under hooks; each answer must be had.
    void ask(const playback_test_hooks &hooks) {
        playback_set_test_hooks(&hooks);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(ipc_dev_playback_get_pos(pb), 0) << "request " << i;
            gate.asker_returned();
        }
        EXPECT_FALSE(gate.answerNeverCame) << "the asker was held: its answer was never handed over";
        EXPECT_FALSE(gate.askerNeverReturned) << "the session's thread was held: the asker never returned";
        EXPECT_TRUE(sink.wait([&] { return sink.md5s.size() >= 10; })) << "the pictures did not go on";
    }

    media_test::TempDir dir;
    std::unique_ptr<vs::test::CameraPlaybackFace> cam;
    media_test::StreamLog sink{true};
    tIPCPlaybackMng *pb = nullptr;
    AnswerGate gate;
};

TEST_F(IpcPlaybackPosition, AskedWhilePicturesPlay) {
    static const playback_test_hooks kHooks{&AnswerGate::on_answered, nullptr, nullptr};
    ask(kHooks);
}

// The answer is in before the asker waits: the asker returns without a wake-up, while the
// session's thread still has its hand-over to end.
TEST_F(IpcPlaybackPosition, AnsweredBeforeTheAskerWaits) {
    static const playback_test_hooks kHooks{&AnswerGate::on_answered, nullptr, &AnswerGate::on_asked};
    ask(kHooks);
}

}  // namespace
