// Write watches run on the writer's thread with no lock of the ring held: a watch may wait
// for a lock of its reader's while that reader adds or removes watches, and a watch may
// remove itself. A removal still returns only once no notice calls the removed watch.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "event_limit.h"
#include "shm_buf.h"

namespace {

struct Watched {
    std::mutex *readerLock = nullptr;  // taken by the watch, when set
    std::atomic<bool> inside{false};
    std::atomic<bool> leaving{false};  // the watch is to return
    std::atomic<int> calls{0};
    shm_buf_t *ring = nullptr;
    bool removeItself = false;
    std::atomic<int> removed{-2};
};

void watch(void *user)
{
    auto *w = static_cast<Watched *>(user);
    w->calls++;
    w->inside = true;
    if (w->readerLock) {
        w->readerLock->lock();
        w->readerLock->unlock();
    }
    while (!w->leaving.load())
        std::this_thread::yield();
    if (w->removeItself)
        w->removed = shm_buf_remove_watch(w->ring, watch, w);
    w->inside = false;
}

void other_watch(void *) {}

void write_one(shm_buf_t *ring)
{
    const uint8_t frame[32] = {0, 0, 0, 1, 0x65};
    ASSERT_EQ(shm_buf_write(ring, frame, sizeof frame, SHM_FRAME_VIDEO_KEY, 1.0), 0);
}

TEST(ShmBufWatch, AWatchWaitingForItsReadersLockDoesNotHoldUpTheReadersOwnWatchCalls)
{
    shm_buf_t *ring = shm_buf_create(64 * 1024);
    ASSERT_NE(ring, nullptr);
    std::mutex readerLock;
    Watched w;
    w.readerLock = &readerLock;
    w.leaving = true;
    ASSERT_EQ(shm_buf_add_watch(ring, watch, &w), 0);
    std::atomic<bool> added{false};
    std::thread writer, adder;
    {
        std::lock_guard<std::mutex> hold(readerLock);
        writer = std::thread([ring] { write_one(ring); });
        ASSERT_TRUE(vs::test::wait_until([&] { return w.inside.load(); }));
        // The watch now waits for readerLock: the reader, holding it, adds a watch.
        adder = std::thread([&] { added = shm_buf_add_watch(ring, other_watch, nullptr) == 0; });
        EXPECT_TRUE(vs::test::wait_until([&] { return added.load(); })) << "the add waited for the writer's watch";
    }
    adder.join();
    writer.join();
    EXPECT_EQ(shm_buf_remove_watch(ring, other_watch, nullptr), 0);
    EXPECT_EQ(shm_buf_remove_watch(ring, watch, &w), 0);
    shm_buf_destroy(ring);
}

TEST(ShmBufWatch, ARemovalReturnsAfterTheNoticeUnderWayAndAWatchMayRemoveItself)
{
    shm_buf_t *ring = shm_buf_create(64 * 1024);
    ASSERT_NE(ring, nullptr);
    Watched w;
    ASSERT_EQ(shm_buf_add_watch(ring, watch, &w), 0);
    std::thread writer([ring] { write_one(ring); });
    ASSERT_TRUE(vs::test::wait_until([&] { return w.inside.load(); }));
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        EXPECT_EQ(shm_buf_remove_watch(ring, watch, &w), 0);
        EXPECT_FALSE(w.inside.load()) << "the removal returned while the watch ran";
        removed = true;
    });
    w.leaving = true;
    remover.join();
    writer.join();
    EXPECT_TRUE(removed.load());
    write_one(ring);
    EXPECT_EQ(w.calls.load(), 1) << "a removed watch was called";

    Watched self;
    self.ring = ring;
    self.removeItself = true;
    self.leaving = true;
    ASSERT_EQ(shm_buf_add_watch(ring, watch, &self), 0);
    std::thread selfWriter([ring] { write_one(ring); });
    if (!vs::test::wait_until([&] { return self.removed.load() != -2; })) {
        selfWriter.detach();  // stuck in the watch: the ring stays
        FAIL() << "a watch removing itself did not return";
    }
    selfWriter.join();
    EXPECT_EQ(self.removed.load(), 0);
    write_one(ring);
    EXPECT_EQ(self.calls.load(), 1);
    shm_buf_destroy(ring);
}

}  // namespace
