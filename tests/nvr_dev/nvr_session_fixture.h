// A fake NVR on loopback and an NVR record pointing at it, with short session intervals
// so time-outs and heartbeats take milliseconds instead of seconds.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log_catcher.h"

#include "nvr_dev_session.h"
#include "protocol_face.h"

namespace vs::test {

// What a loaded machine may add to a time that the session's design fixes.
constexpr long long kSchedulingSlackMs = 1500;

inline tNvrSessionIntervals fast_intervals()
{
    tNvrSessionIntervals iv = nvr_dev_session_default_intervals();
    iv.first_delay_ms = 20;
    iv.heartbeat_ms = 50;
    iv.trans_check_ms = 20;
    // Every round trip, the login's too, must come within these: a starved process under a
    // sanitizer may take 1.5 s and more for one that takes a millisecond on a quiet
    // machine. Tests of the time-outs themselves shorten them.
    iv.trans_timeout_ms = 2500;
    iv.wait_limit_ms = 3000;
    iv.login_reply_timeout_ms = 2500;
    return iv;
}

class NvrSessionTest : public ::testing::Test {
protected:
    void SetUp() override { nvr_dev_session_set_intervals(&intervals_); }

    void TearDown() override
    {
        drop();
        nvr_dev_session_set_intervals(nullptr);
    }

    void start_fake(FakeNvrProtocol::Options opt = {})
    {
        fake_ = std::make_unique<FakeNvrProtocol>(opt);
        dev_ = std::make_unique<tNVRDev>();
        snprintf(dev_->ip, sizeof(dev_->ip), "%s", fake_->ip());
        snprintf(dev_->key, sizeof(dev_->key), "%s", "NVR-TEST-0001");
        snprintf(dev_->user, sizeof(dev_->user), "%s", opt.user.c_str());
        snprintf(dev_->pwd, sizeof(dev_->pwd), "%s", opt.password.c_str());
        dev_->port = fake_->port();
        dev_->link_count = 1;
    }

    // Time-out check age and caller's wait limit of sessions created from now on.
    void use_timeouts(int trans_timeout_ms, int wait_limit_ms)
    {
        intervals_.trans_timeout_ms = trans_timeout_ms;
        intervals_.wait_limit_ms = wait_limit_ms;
        nvr_dev_session_set_intervals(&intervals_);
    }

    // Creates the session for dev_ and logs in; returns the open's result.
    int open_session()
    {
        s_ = nvr_dev_session_create(dev_.get());
        EXPECT_NE(nullptr, s_);
        dev_->session = s_;
        return nvr_dev_session_open(s_);
    }

    // The owner's way out: close, then let go.
    void drop()
    {
        if (s_) {
            dev_->session = nullptr;
            nvr_dev_session_close(s_);
            nvr_dev_session_release(s_);
            s_ = nullptr;
        }
    }

    // The reply the fake sent to the last request of cmd (empty request body assumed).
    std::vector<uint8_t> sent_reply(int cmd, size_t nth = 0) const
    {
        auto q = fake_->requests_of(cmd);
        EXPECT_GT(q.size(), nth) << "command " << cmd;
        return q.size() > nth ? fake_->reply_body(cmd, q[nth].sequence, q[nth].body) : std::vector<uint8_t>{};
    }

    static long long ms_since(std::chrono::steady_clock::time_point t0)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    }

    tNvrSessionIntervals intervals_ = fast_intervals();
    std::unique_ptr<FakeNvrProtocol> fake_;
    std::unique_ptr<tNVRDev> dev_;
    tNVRDevSession* s_ = nullptr;
};

}  // namespace vs::test
