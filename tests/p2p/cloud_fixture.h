// A cloud session on the stand-in cloud library for each test: the library scripted from
// scratch, the ring pool started, the platform signed in; everything ended afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "event_limit.h"
#include "linkv_stream_control.h"
#include "p2p_dev_sdk.h"
#include "p2p_dev_session.h"
#include "shmbuf_mng.h"

namespace cloudtest {

constexpr char kPassword[] = "Pa55-w0rd-Cloud";
constexpr char kAppSecret[] = "0123456789abcdef0123456789abcdef";

inline tP2pSessionRequest sessionRequest() {
    tP2pSessionRequest r{};
    r.region = 1;
    snprintf(r.user, sizeof r.user, "installer@example.com");
    snprintf(r.password, sizeof r.password, "%s", kPassword);
    snprintf(r.appKey, sizeof r.appKey, "21000111");
    snprintf(r.appSecret, sizeof r.appSecret, "%s", kAppSecret);
    snprintf(r.host, sizeof r.host, "https://api.cloud.example.com");
    return r;
}

// Waits for a state the code under test reaches on its own threads, checking it again and
// again; false after timeout_ms.
inline bool eventually(const std::function<bool()>& done, int timeout_ms = vs::test::kEventLimitMs) {
    return vs::test::wait_until(done, timeout_ms);
}

class CloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        linkv_control::reset();
        shmbuf_mng_init();
        tP2pSessionRequest r = sessionRequest();
        ASSERT_EQ(LINKV_CODE_OK, p2p_dev_session_open(&r));
    }
    void TearDown() override {
        p2p_dev_session_close();
        shmbuf_mng_uninit();
    }

    // The library handle of iotId's live stream, once the queued opening ran; 0 if none came.
    static int liveHandle(const std::string& iotId) {
        int handle = 0;
        eventually([&] {
            auto open = linkv_control::open_handles(iotId);
            handle = open.empty() ? 0 : open.back();
            return handle != 0;
        });
        return handle;
    }
};

}  // namespace cloudtest
