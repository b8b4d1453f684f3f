// What the camera and the NVR search tests share: a PC with one adapter on
// 192.168.1.0/24, a fake device site in the lan namespace, and the search under test
// created inside the PC namespace so its threads and sockets live there.
#pragma once

#include "search_sink.h"
#include "test_lan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vs::test {

template <class Site, class Search, Search* (*Create)(const tSearchCallback*), int (*Delete)(Search*)>
class SearchSiteTest : public ::testing::Test {
protected:
    // peers: the addresses the lan side answers on, next to the PC's 192.168.1.5.
    explicit SearchSiteTest(std::vector<std::string> peers) : peers_(std::move(peers)) {}

    void SetUp() override {
        VS_REQUIRE_NETNS();
        lan_ = std::make_unique<TestLan>();
        lan_->add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0", peers_);
    }
    void TearDown() override {
        if (search_) {
            EXPECT_EQ(Delete(search_), 0);
        }
    }

    // Creates the search inside the PC namespace, reporting to the sink.
    void create() { create(sink_.callback()); }
    void create(tSearchCallback cb) {
        NetNamespace::Scope in(lan_->pc);
        search_ = Create(&cb);
        ASSERT_NE(search_, nullptr);
    }

    std::vector<std::string> peers_;
    std::unique_ptr<TestLan> lan_;
    Site site_;
    SearchSink sink_;
    Search* search_ = nullptr;
};

// A result callback that calls back into its own search: counts its calls and how many
// of them the search refused.
template <class Search>
struct ReentryProbe {
    Search* search = nullptr;
    std::atomic<int> calls{0}, refused{0};

    // Polls, as the callback has nothing to signal with; up to the event limit.
    void wait_calls(int n) const {
        const auto end = std::chrono::steady_clock::now() + kEventLimit;
        while (calls < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

}  // namespace vs::test
