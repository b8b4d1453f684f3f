// Event bus: registration rules, synchronous and asynchronous delivery, unsubscribe
// guarantees and shutdown.
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "log_catcher.h"
#include "runtime_test_util.h"
#include "vs_event.h"

namespace {

using namespace std::chrono_literals;

// Exercises the event bus through its C interface by subscribing callbacks, emitting events and
// comparing what the callbacks recorded. The fixture gives a test a fresh bus that knows events 0
// to 6 and deletes it afterwards, while the lifecycle tests build and delete their own.
// Synchronous subscribers have run by the time an emit returns, so their results are read at once;
// asynchronous ones run on the bus's worker thread, so the tests poll for them. Subscriber state
// lives on the test's stack, so deliveries must have ended, by unsubscribe or delete, before it
// goes.
struct EventTest : ::testing::Test {
    vs_event_mng_t *bus = nullptr;
    void SetUp() override {
        bus = vs_event_create();
        ASSERT_NE(bus, nullptr);
        for (int e = 0; e <= 6; ++e)
            ASSERT_EQ(vs_event_register(bus, e), 0);
    }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp failed, so the bus may still be null here.
        if (bus) {
            EXPECT_EQ(vs_event_delete(bus), 0);
        }
    }
};

// Filled by record_cb on whichever thread delivers. The mutex guards the two vectors; the atomic
// count lets a test wait without taking it.
struct Received {
    std::mutex m;
    std::vector<std::string> payloads;  // "<null>" for a null payload
    std::vector<int> lens;
    std::atomic<int> calls{0};
};

void record_cb(int event, void *data, int len, void *user) {
    Received *r = static_cast<Received *>(user);
    std::lock_guard<std::mutex> lock(r->m);
    // A negative length is clamped to 0, since the cast to size_t would otherwise turn -3 into a
    // huge size.
    r->payloads.push_back(data ? std::string(static_cast<char *>(data), (size_t)(len > 0 ? len : 0)) : "<null>");
    r->lens.push_back(len);
    // Counted last, after both vectors have grown, so a test that sees the expected count also
    // finds the matching entries.
    r->calls++;
}

TEST_F(EventTest, RegistrationAndUnknownEvents) {
    vs::test::LogCatcher log("event-test");
    // The fixture has already registered event 3, so a second registration must fail.
    EXPECT_EQ(vs_event_register(bus, 3), -1);
    Received r;
    EXPECT_EQ(vs_event_subscribe_sync(bus, 42, record_cb, &r), -1);
    EXPECT_EQ(vs_event_unsubscribe(bus, 42, record_cb, &r), -1);
    // Emit returns no result, so an unknown event can only show itself in the log and in the
    // callback count staying 0.
    vs_event_emit(bus, 42, "x", 1);
    EXPECT_TRUE(log.wait_contains("cann't re register event:3!"));
    EXPECT_TRUE(log.wait_contains("doesn't know event:42!"));
    EXPECT_EQ(r.calls.load(), 0);
    EXPECT_EQ(vs_event_unsubscribe(bus, 3, record_cb, &r), 0) << "registered, nothing matched";
    // Null bus.
    EXPECT_EQ(vs_event_register(nullptr, 1), -1);
    EXPECT_EQ(vs_event_subscribe_async(nullptr, 1, record_cb, &r), -1);
    EXPECT_EQ(vs_event_unsubscribe(nullptr, 1, record_cb, &r), -1);
    // Passes simply by returning: an emit on a null bus must do nothing.
    vs_event_emit(nullptr, 1, "x", 1);
    EXPECT_EQ(vs_event_delete(nullptr), -1);
}

TEST_F(EventTest, SyncGetsThePublishersBufferAsyncGetsACopy) {
    Received sync_r, async_r;
    ASSERT_EQ(vs_event_subscribe_async(bus, 1, record_cb, &async_r), 0);
    // A synchronous subscriber that changes the buffer after the async copy was taken.
    auto scribble = [](int, void *data, int len, void *) { memset(data, 'Z', (size_t)len); };
    ASSERT_EQ(vs_event_subscribe_sync(bus, 1, scribble, nullptr), 0);
    // Subscribed after scribble, so it runs after it and sees the changed bytes, which shows that
    // synchronous subscribers share one buffer.
    ASSERT_EQ(vs_event_subscribe_sync(bus, 1, record_cb, &sync_r), 0);
    char buf[] = "hello";
    vs_event_emit(bus, 1, buf, 5);
    strcpy(buf, "reuse");  // the publisher reuses its buffer at once
    EXPECT_EQ(sync_r.payloads, std::vector<std::string>{"ZZZZZ"});
    ASSERT_TRUE(rt::eventually([&] { return async_r.calls.load() == 1; }));
    // A queued pointer instead of a copy would show "ZZZZZ" or "reuse" here.
    EXPECT_EQ(async_r.payloads, std::vector<std::string>{"hello"});
}

TEST_F(EventTest, AsyncWithoutDataGetsNullAndZero) {
    Received r;
    ASSERT_EQ(vs_event_subscribe_async(bus, 2, record_cb, &r), 0);
    // Three ways of having no data: a null pointer with a length of 10, and a real pointer with a
    // zero or a negative length. The subscriber must get null and 0 for each, never a length
    // without data behind it.
    vs_event_emit(bus, 2, nullptr, 10);
    vs_event_emit(bus, 2, "abc", 0);
    vs_event_emit(bus, 2, "abc", -3);
    ASSERT_TRUE(rt::eventually([&] { return r.calls.load() == 3; }));
    EXPECT_EQ(r.payloads, (std::vector<std::string>{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(r.lens, (std::vector<int>{0, 0, 0}));
}

TEST_F(EventTest, PointerPayloadCarriesTheWholePointer) {
    struct Slot {
        std::atomic<void *> got{nullptr};
        std::atomic<int> len{0};
    } slot;
    auto cb = [](int, void *data, int len, void *user) {
        Slot *s = static_cast<Slot *>(user);
        void *p = nullptr;
        memcpy(&p, data, sizeof p);
        // The length is stored before the pointer, because the test polls the pointer and reads
        // the length as soon as that is set.
        s->len = len;
        s->got = p;
    };
    ASSERT_EQ(vs_event_subscribe_async(bus, 3, cb, &slot), 0);
    static int target;
    void *ptr = &target;
    // The payload is the pointer variable's own bytes, not what it points to, so a copy that
    // stopped at a zero byte would cut the address short.
    vs_event_emit(bus, 3, &ptr, (int)sizeof ptr);
    ASSERT_TRUE(rt::eventually([&] { return slot.got.load() != nullptr; }));
    EXPECT_EQ(slot.got.load(), &target);
    EXPECT_EQ(slot.len.load(), (int)sizeof(void *));
}

TEST_F(EventTest, DuplicateSubscriptionsAreAllCalledAndAllRemoved) {
    Received r, other;
    ASSERT_EQ(vs_event_subscribe_sync(bus, 0, record_cb, &r), 0);
    ASSERT_EQ(vs_event_subscribe_sync(bus, 0, record_cb, &other), 0);
    ASSERT_EQ(vs_event_subscribe_sync(bus, 0, record_cb, &r), 0);
    ASSERT_EQ(vs_event_subscribe_sync(bus, 0, record_cb, &r), 0);
    vs_event_emit(bus, 0, "a", 1);
    EXPECT_EQ(r.calls.load(), 3);
    // One call removes all three subscriptions that match event, callback and user. The other
    // subscriber has the same callback but a different user, so it stays and goes from 1 call to 2
    // with the second emit.
    EXPECT_EQ(vs_event_unsubscribe(bus, 0, record_cb, &r), 0);
    vs_event_emit(bus, 0, "b", 1);
    EXPECT_EQ(r.calls.load(), 3);
    EXPECT_EQ(other.calls.load(), 2);
}

// A synchronous subscriber that waits for another thread which publishes in turn must
// not deadlock: subscribers run without the table lock.
TEST_F(EventTest, SyncSubscriberMayWaitForAnotherPublisher) {
    Received inner;
    ASSERT_EQ(vs_event_subscribe_sync(bus, 5, record_cb, &inner), 0);
    struct Ctx {
        vs_event_mng_t *bus;
    } ctx{bus};
    auto waits_for_other = [](int, void *, int, void *user) {
        Ctx *c = static_cast<Ctx *>(user);
        std::thread other([&] { vs_event_emit(c->bus, 5, "inner", 5); });
        // The join keeps the emit of event 4 under way until the emit of event 5 has finished, so
        // a lock held across the first would block both for good.
        other.join();
    };
    ASSERT_EQ(vs_event_subscribe_sync(bus, 4, waits_for_other, &ctx), 0);
    std::thread publisher([&] { vs_event_emit(bus, 4, "outer", 5); });
    publisher.join();
    EXPECT_EQ(inner.calls.load(), 1);
}

TEST_F(EventTest, SubscriberMayUnsubscribeItselfInsideItsCallback) {
    struct Ctx {
        vs_event_mng_t *bus;
        std::atomic<int> sync_calls{0};
        std::atomic<int> async_calls{0};
    } ctx{bus};
    // Static members rather than lambdas, because each callback has to name itself to unsubscribe.
    struct Self {
        static void sync(int e, void *, int, void *u) {
            Ctx *c = static_cast<Ctx *>(u);
            c->sync_calls++;
            // Must return although the callback is still running: waiting here for it to end would
            // be waiting for itself.
            EXPECT_EQ(vs_event_unsubscribe(c->bus, e, &Self::sync, u), 0);
        }
        static void async(int e, void *, int, void *u) {
            Ctx *c = static_cast<Ctx *>(u);
            c->async_calls++;
            EXPECT_EQ(vs_event_unsubscribe(c->bus, e, &Self::async, u), 0);
        }
    };
    ASSERT_EQ(vs_event_subscribe_sync(bus, 6, &Self::sync, &ctx), 0);
    ASSERT_EQ(vs_event_subscribe_async(bus, 6, &Self::async, &ctx), 0);
    vs_event_emit(bus, 6, "x", 1);
    // The synchronous subscriber is already gone by now. The asynchronous one may not have run
    // yet, so this delivery can be in the queue when it unsubscribes.
    vs_event_emit(bus, 6, "y", 1);
    EXPECT_EQ(ctx.sync_calls.load(), 1);
    ASSERT_TRUE(rt::eventually([&] { return ctx.async_calls.load() >= 1; }));
    // Flush the worker with a delivery of our own.
    Received flush;
    // Deliveries keep their publishing order, so once "z" has arrived the worker is past "y", and
    // a call for it would have been counted.
    ASSERT_EQ(vs_event_subscribe_async(bus, 6, record_cb, &flush), 0);
    vs_event_emit(bus, 6, "z", 1);
    ASSERT_TRUE(rt::eventually([&] { return flush.calls.load() == 1; }));
    EXPECT_EQ(ctx.async_calls.load(), 1) << "the queued second delivery was dropped";
}

// Once unsubscribe has returned, no call of that subscriber starts or is still running,
// whatever publishers on other threads are doing: the subscriber may then be destroyed.
TEST_F(EventTest, NoDeliveryAfterUnsubscribeReturns) {
    struct Sub {
        std::atomic<bool> gone{false};
        std::atomic<int> calls{0};
        std::atomic<int> late{0};
    };
    auto cb = [](int, void *, int, void *u) {
        Sub *s = static_cast<Sub *>(u);
        // Looked at on entry and again after the yield: the first catches a call that starts after
        // unsubscribe returned, the second one that was still running then.
        if (s->gone.load())
            s->late++;
        s->calls++;
        std::this_thread::yield();
        if (s->gone.load())
            s->late++;
    };
    // The race depends on timing, so it is run repeatedly, with fresh subscribers each round.
    for (int round = 0; round < 30; ++round) {
        Sub sync_sub, async_sub;
        ASSERT_EQ(vs_event_subscribe_sync(bus, 2, cb, &sync_sub), 0);
        ASSERT_EQ(vs_event_subscribe_async(bus, 2, cb, &async_sub), 0);
        std::atomic<bool> stop{false};
        std::vector<std::thread> publishers;
        for (int i = 0; i < 3; ++i)
            publishers.emplace_back([&] {
                while (!stop.load())
                    vs_event_emit(bus, 2, "p", 1);
            });
        // Waits until both subscribers are being called steadily, so that the unsubscribes below
        // land among deliveries under way.
        ASSERT_TRUE(rt::eventually([&] { return sync_sub.calls.load() > 5 && async_sub.calls.load() > 5; }));
        ASSERT_EQ(vs_event_unsubscribe(bus, 2, cb, &sync_sub), 0);
        // Set only after unsubscribe has returned, while the publishers still emit; from here on a
        // call counts as late.
        sync_sub.gone = true;
        ASSERT_EQ(vs_event_unsubscribe(bus, 2, cb, &async_sub), 0);
        async_sub.gone = true;
        std::this_thread::sleep_for(1ms);
        stop = true;
        for (auto &t : publishers)
            t.join();
        EXPECT_EQ(sync_sub.late.load(), 0);
        EXPECT_EQ(async_sub.late.load(), 0);
    }
}

TEST(EventLifecycle, DeleteWithIdleWorkerReturnsAndQueuedDeliveriesAreDropped) {
    vs_event_mng_t *bus = vs_event_create();
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(vs_event_delete(bus), 0);  // worker asleep on an empty queue

    bus = vs_event_create();
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(vs_event_register(bus, 1), 0);
    struct Ctx {
        rt::Gate entered, release;
        std::atomic<int> calls{0};
    } ctx;
    auto slow = [](int, void *, int, void *u) {
        Ctx *c = static_cast<Ctx *>(u);
        c->calls++;
        c->entered.open();
        // Holds the worker inside the first delivery, so the emits that follow pile up in the
        // queue.
        c->release.wait();
    };
    ASSERT_EQ(vs_event_subscribe_async(bus, 1, slow, &ctx), 0);
    constexpr int kQueued = 1000;
    for (int i = 0; i < kQueued; ++i)
        vs_event_emit(bus, 1, "data", 4);
    ASSERT_TRUE(ctx.entered.wait());
    // The delete below blocks this thread until the running delivery ends, so the gate has to be
    // opened from another one.
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);  // lets the delete raise its stop flag first
        ctx.release.open();
    });
    ASSERT_EQ(vs_event_delete(bus), 0);  // the running delivery completes first
    releaser.join();
    // The rest were dropped (and their copies freed: the sanitizer build checks leaks).
    EXPECT_GE(ctx.calls.load(), 1);
    // Reaching 1000 would mean that the delete worked off the queue instead of dropping it.
    EXPECT_LT(ctx.calls.load(), kQueued);
}

// A delete from inside one of the bus's own callbacks must be refused instead of freeing
// the bus under the feet of the worker (which cannot join itself) or of the publisher.
TEST_F(EventTest, DeleteFromInsideACallbackIsRefused) {
    struct Ctx {
        vs_event_mng_t *bus;
        // Starts at 1, which is neither the success value 0 nor the refusal -1, so a result that
        // was never stored cannot pass.
        std::atomic<int> result{1};
        std::atomic<int> calls{0};
    };
    auto deleter = [](int, void *, int, void *u) {
        Ctx *c = static_cast<Ctx *>(u);
        c->result = vs_event_delete(c->bus);
        // Counted after the result is stored, because the test reads the result once it sees the
        // count.
        c->calls++;
    };
    for (int async = 0; async <= 1; ++async) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        Ctx ctx{bus};
        ASSERT_EQ(vs_event_subscribe(bus, 3, deleter, &ctx, async), 0);
        vs_event_emit(bus, 3, nullptr, 0);
        ASSERT_TRUE(rt::eventually([&] { return ctx.calls.load() == 1; }));
        EXPECT_EQ(ctx.result.load(), -1);
        // The context belongs to this turn of the loop, and the deleter must not be called again
        // by the emit below.
        ASSERT_EQ(vs_event_unsubscribe(bus, 3, deleter, &ctx), 0);
        // The bus still works after the refusal.
        Received r;
        ASSERT_EQ(vs_event_subscribe_async(bus, 3, record_cb, &r), 0);
        vs_event_emit(bus, 3, "a", 1);
        EXPECT_TRUE(rt::eventually([&] { return r.calls.load() == 1; }));
        ASSERT_EQ(vs_event_unsubscribe(bus, 3, record_cb, &r), 0);
    }
}

TEST(EventLifecycle, AsyncDeliveriesKeepPublishingOrder) {
    vs_event_mng_t *bus = vs_event_create();
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(vs_event_register(bus, 0), 0);
    ASSERT_EQ(vs_event_register(bus, 1), 0);
    Received r;
    ASSERT_EQ(vs_event_subscribe_async(bus, 0, record_cb, &r), 0);
    ASSERT_EQ(vs_event_subscribe_async(bus, 1, record_cb, &r), 0);
    std::vector<std::string> sent;
    for (int i = 0; i < 200; ++i) {
        std::string p = std::to_string(i);
        sent.push_back(p);
        // The string dies at the end of each turn, so the queue must hold its own copy.
        // Alternating between events 0 and 1 checks one order across the whole bus: separate
        // queues per event could deliver "2" before "1".
        vs_event_emit(bus, i % 2, p.data(), (int)p.size());
    }
    ASSERT_TRUE(rt::eventually([&] { return r.calls.load() == 200; }));
    EXPECT_EQ(r.payloads, sent);
    EXPECT_EQ(vs_event_delete(bus), 0);
}

}  // namespace
