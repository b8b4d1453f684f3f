// A decoder's thread asked to end on itself: it cannot join itself, so the end is refused
// and the thread kept, and the owner's end from another thread still ends it.
#include <atomic>

#include <gtest/gtest.h>

#include "decoder_thread.h"
#include "event_limit.h"
#include "thread_names.h"

namespace {

struct Tick {
    DecoderThread *thread;
    std::atomic<int> result{-1};  // End's result on the thread: 1 ended, 0 refused
};

TEST(DecoderThreadEnd, OnItsOwnThreadIsRefusedAndTheThreadKept) {
    DecoderThread thread;
    ASSERT_TRUE(thread.Create("dec-end-own"));
    Tick tick{&thread};
    ASSERT_EQ(thread.StartTicks(0, 1,
                                [](void *u) {
                                    Tick *t = static_cast<Tick *>(u);
                                    if (t->result.load() < 0)
                                        t->result = t->thread->End() ? 1 : 0;
                                },
                                &tick),
              0);
    ASSERT_TRUE(vs::test::wait_until([&] { return tick.result.load() >= 0; }));
    EXPECT_EQ(tick.result.load(), 0);
    EXPECT_EQ(thread.IsSelf(), 0) << "the refused end forgot the thread";
    thread.StopTicks();
    EXPECT_TRUE(thread.End());
    EXPECT_EQ(thread.IsSelf(), -1);
    EXPECT_EQ(threads_named("dec-end-own"), 0) << "the decoder's thread was left running";
}

}  // namespace
