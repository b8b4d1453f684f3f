// The program's bus: its seven ids, and the payload contracts of the events that carry a
// pointer (who frees a log line or a column map, the search request's own copy, the
// credentials text).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "appevents.h"

namespace {

class AppEventsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateAppEventBus(), 0); }
    void TearDown() override { DeleteAppEventBus(); }
};

// A one-shot gate between threads.
class Latch {
public:
    void open() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        cond_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> hold(lock_);
        cond_.wait(hold, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    bool open_ = false;
};

struct LogTaker {
    std::vector<QString> lines;
    int nulls = 0;
    static void Take(int, void *data, int len, void *user) {
        auto *self = static_cast<LogTaker *>(user);
        EXPECT_EQ(len, static_cast<int>(sizeof(void *)));
        std::unique_ptr<QString> line = TakeEventPayload<QString>(data);
        if (line)
            self->lines.push_back(*line);
        else
            ++self->nulls;
    }
};

}  // namespace

TEST_F(AppEventsTest, IdsZeroToSixAreRegisteredOnce) {
    auto noop = [](int, void *, int, void *) {};
    for (int id = EVENT_DEVICE_ADD; id <= EVENT_HEADER_STYLE; ++id) {
        EXPECT_EQ(vs_event_register(g_pEventMng, id), -1) << id;  // already there
        EXPECT_EQ(vs_event_subscribe_sync(g_pEventMng, id, noop, nullptr), 0) << id;
    }
    EXPECT_EQ(vs_event_subscribe_sync(g_pEventMng, EVENT_APP_COUNT, noop, nullptr), -1);
    EXPECT_EQ(CreateAppEventBus(), -1);  // one bus only
}

TEST_F(AppEventsTest, EventIdsHaveTheirNumbers) {
    EXPECT_EQ(EVENT_DEVICE_ADD, 0);
    EXPECT_EQ(EVENT_DEVICE_DEL, 1);
    EXPECT_EQ(EVENT_DEVICE_UPDATE, 2);
    EXPECT_EQ(EVENT_ADD_LOG, 3);
    EXPECT_EQ(EVENT_SEARCH, 4);
    EXPECT_EQ(EVENT_GET_PASSWORD, 5);
    EXPECT_EQ(EVENT_HEADER_STYLE, 6);
}

// Taken once by the first taker; a second subscriber gets nothing to free, and the raiser
// frees nothing (the leak checker and ASan see a leak or a double free otherwise).
TEST_F(AppEventsTest, LogLineIsTakenByExactlyOneSubscriber) {
    LogTaker first, second;
    vs_event_subscribe_sync(g_pEventMng, EVENT_ADD_LOG, &LogTaker::Take, &first);
    vs_event_subscribe_sync(g_pEventMng, EVENT_ADD_LOG, &LogTaker::Take, &second);
    EmitAddLog("Device reboot successful(192.168.1.21)");
    EXPECT_EQ(first.lines, std::vector<QString>{"Device reboot successful(192.168.1.21)"});
    EXPECT_TRUE(second.lines.empty());
    EXPECT_EQ(second.nulls, 1);
}

// Nobody takes them: no subscriber, a subscriber that only looks, or no bus at all. The
// raiser frees each payload; under the leak checker a lost one fails the run.
TEST_F(AppEventsTest, UntakenPayloadsAreFreedByTheRaiser) {
    int looked = 0;
    auto look = [](int, void *data, int, void *user) {
        EXPECT_FALSE(static_cast<QString *>(data)->isEmpty());
        ++*static_cast<int *>(user);
    };
    EmitAddLog("nobody listens");
    EmitHeaderStyle({{BATCH_COLUMN_IP, 1}});
    vs_event_subscribe_sync(g_pEventMng, EVENT_ADD_LOG, look, &looked);
    EmitAddLog("only looked at");
    EXPECT_EQ(looked, 1);
    DeleteAppEventBus();
    EmitAddLog("no bus");
    EmitHeaderStyle({{BATCH_COLUMN_MAC, 0}});
    ASSERT_EQ(CreateAppEventBus(), 0);
}

TEST_F(AppEventsTest, HeaderStyleReachesItsTaker) {
    QMap<eBatchTableType, int> seen;
    auto take = [](int, void *data, int, void *user) {
        auto style = TakeEventPayload<QMap<eBatchTableType, int>>(data);
        *static_cast<QMap<eBatchTableType, int> *>(user) = *style;
    };
    vs_event_subscribe_sync(g_pEventMng, EVENT_HEADER_STYLE, take, &seen);
    const QMap<eBatchTableType, int> style{{BATCH_COLUMN_IP, 1}, {BATCH_COLUMN_DHCP, 0}};
    EmitHeaderStyle(style);
    EXPECT_EQ(seen, style);
}

// The device list takes search requests on the bus's worker, later than the raise: each
// delivery must carry its own copy, not the raiser's long-gone local.
TEST_F(AppEventsTest, SearchRequestCopyOutlivesTheRaiser) {
    struct Seen {
        Latch firstMayEnd;
        Latch firstStarted;
        std::mutex lock;
        std::vector<int> kinds;
        std::vector<int> lengths;
        std::vector<std::thread::id> threads;
    } seen;
    auto onSearch = [](int, void *data, int len, void *user) {
        auto *s = static_cast<Seen *>(user);
        bool first;
        {
            std::lock_guard<std::mutex> hold(s->lock);
            first = s->kinds.empty();
            s->kinds.push_back(static_cast<tSearchRequest *>(data)->nSearchType);
            s->lengths.push_back(len);
            s->threads.push_back(std::this_thread::get_id());
        }
        if (first) {
            s->firstStarted.open();
            s->firstMayEnd.wait();
        }
    };
    vs_event_subscribe_async(g_pEventMng, EVENT_SEARCH, onSearch, &seen);
    EmitSearch(0);
    seen.firstStarted.wait();
    EmitSearch(2);  // queued behind the held delivery; its raiser's local is gone at once
    EmitSearch(1);
    seen.firstMayEnd.open();
    // Deleting the bus drops what is still queued, so wait for all three first.
    for (;;) {
        std::lock_guard<std::mutex> hold(seen.lock);
        if (seen.kinds.size() == 3)
            break;
        std::this_thread::yield();
    }
    EXPECT_EQ(seen.kinds, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(seen.lengths, (std::vector<int>{4, 4, 4}));
    EXPECT_NE(seen.threads[0], std::this_thread::get_id());
}

TEST_F(AppEventsTest, CredentialsComeBackInTheRaisersText) {
    EXPECT_EQ(RequestCredentials(), QString());  // nobody answers
    auto answer = [](int, void *data, int len, void *) {
        EXPECT_EQ(len, static_cast<int>(sizeof(void *)));
        *static_cast<QString *>(data) = "admin,pa,ss";
    };
    vs_event_subscribe_sync(g_pEventMng, EVENT_GET_PASSWORD, answer, nullptr);
    EXPECT_EQ(RequestCredentials(), QString("admin,pa,ss"));
}

TEST(AppEventsNoBus, RaisingWithoutABusDoesNothing) {
    ASSERT_EQ(g_pEventMng, nullptr);
    tVBatchInformation record;
    EmitAppEvent(EVENT_DEVICE_ADD, &record, sizeof record);
    EmitSearch(0);
    EXPECT_EQ(RequestCredentials(), QString());
    EXPECT_EQ(DeleteAppEventBus(), -1);
}

// Deleting the bus while another thread's raise is inside a subscriber waits for that
// raise, so the bus is never freed under it; deleting from inside a delivery is refused.
TEST(AppEventsLifetime, DeleteWaitsForARaiseInProgress) {
    ASSERT_EQ(CreateAppEventBus(), 0);
    struct Held {
        Latch inside;
        Latch release;
        std::atomic<int> probes{0};
        int deleteFromInside = 0;
    } held;
    auto hold = [](int, void *data, int, void *user) {
        auto *h = static_cast<Held *>(user);
        h->deleteFromInside = DeleteAppEventBus();
        h->inside.open();
        h->release.wait();
    };
    auto probe = [](int, void *, int, void *user) { static_cast<Held *>(user)->probes++; };
    vs_event_subscribe_sync(g_pEventMng, EVENT_DEVICE_UPDATE, hold, &held);
    vs_event_subscribe_sync(g_pEventMng, EVENT_DEVICE_ADD, probe, &held);
    tVBatchInformation record;
    std::thread raiser([&] { EmitAppEvent(EVENT_DEVICE_UPDATE, &record, sizeof record); });
    held.inside.wait();
    EXPECT_EQ(held.deleteFromInside, -1);
    std::atomic<int> deleted{1};
    std::thread deleter([&] { deleted = DeleteAppEventBus(); });
    // The bus is unpublished first: a probe raise that is no longer delivered shows it.
    for (int before = -1; before != held.probes.load();) {
        before = held.probes.load();
        EmitAppEvent(EVENT_DEVICE_ADD, &record, sizeof record);
    }
    EXPECT_EQ(deleted.load(), 1);  // still waiting for the held raise
    held.release.open();
    raiser.join();
    deleter.join();
    EXPECT_EQ(deleted.load(), 0);
}
