// What a test sees of one RTSP client session: the frames and the error its
// callbacks reported, with waits, and a check that nothing arrives after close.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fake_rtsp_server.h"
#include "vs_rtsp_client.h"
#include "vs_rtsp_clisession.h"

namespace vs_test {

struct ClientProbe {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> types;
    std::vector<int> lengths;
    // The bytes of every picture (types 20 and 21), when keep_pictures is set before the open.
    bool keep_pictures = false;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<std::string> alarms;
    std::string sdp;
    std::atomic<int> error{0};
    std::atomic<int> except_calls{0};
    std::atomic<bool> closed{false};
    std::atomic<int> after_close{0};
    // Runs inside the frame callback (on the session thread) when set.
    std::function<void(int type)> on_frame;
    std::function<void()> on_except;

    static void frame_cb(void *user, const uint8_t *data, int32_t length, rtsp_frame_type type, double)
    {
        ClientProbe *p = static_cast<ClientProbe *>(user);
        if (p->closed)
            p->after_close++;
        {
            std::lock_guard<std::mutex> g(p->lock);
            p->types.push_back(type);
            p->lengths.push_back(length);
            if (p->keep_pictures && (type == RTSP_FRAME_VIDEO || type == RTSP_FRAME_VIDEO_KEY))
                p->pictures.emplace_back(data, data + length);
            if (type == RTSP_FRAME_SDP)
                p->sdp.assign((const char *)data, (size_t)length);
            if (type == RTSP_FRAME_ALARM_TEXT)
                p->alarms.emplace_back((const char *)data);  // must be zero-terminated
        }
        p->changed.notify_all();
        if (p->on_frame)
            p->on_frame(type);
    }
    static void except_cb(void *user, rtsp_client_error error)
    {
        ClientProbe *p = static_cast<ClientProbe *>(user);
        if (p->closed)
            p->after_close++;
        p->error = error;
        p->except_calls++;
        p->changed.notify_all();
        if (p->on_except)
            p->on_except();
    }

    int count(int type)
    {
        std::lock_guard<std::mutex> g(lock);
        int n = 0;
        for (int t : types)
            n += t == type;
        return n;
    }
    std::vector<std::vector<uint8_t>> kept_pictures()
    {
        std::lock_guard<std::mutex> g(lock);
        return pictures;
    }
    std::vector<int> seen_types()
    {
        std::lock_guard<std::mutex> g(lock);
        return types;
    }
    // The waits are true once what they wait for holds; without a limit they give up at
    // the event limit.
    bool wait(const std::function<bool()> &cond, int timeout_ms = vs::test::kEventLimitMs)
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] {
            g.unlock();
            bool ok = cond();
            g.lock();
            return ok;
        });
    }
    bool wait_state(VRTSPCliSession *s, int state, int timeout_ms = vs::test::kEventLimitMs)
    {
        return poll_until([&] { return rtsp_client_get_state(s) == state; }, timeout_ms);
    }
    bool wait_error(int timeout_ms = vs::test::kEventLimitMs)
    {
        return poll_until([&] { return except_calls > 0; }, timeout_ms);
    }
    static bool poll_until(const std::function<bool()> &cond, int timeout_ms = vs::test::kEventLimitMs)
    {
        return wait_until(cond, timeout_ms);
    }
};

// Reply callback of a caller request.
struct TransProbe {
    std::atomic<int> calls{0};
    std::atomic<int> timed_out{-1};
    std::string body;
    static void cb(void *user, const char *body, int timed_out)
    {
        TransProbe *p = static_cast<TransProbe *>(user);
        p->body = body ? body : "(null)";
        p->timed_out = timed_out;
        p->calls++;
    }
};

// Starts the library with its 16 threads for each test and stops it after.
class RtspClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, rtsp_client_lib_init(16)); }
    void TearDown() override { rtsp_client_lib_uninit(); }

    VRTSPCliSession *create(ClientProbe &probe)
    {
        return rtsp_client_create_session(ClientProbe::frame_cb, ClientProbe::except_cb, &probe);
    }
    // Closes and checks that no callback runs afterwards.
    void close_and_check(VRTSPCliSession *s, ClientProbe &probe, int settle_ms = 300);
};

}  // namespace vs_test
