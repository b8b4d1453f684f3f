// Handle registry: key rules, ordered listing, and the reference taken under the lock.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vs_mng.h"

namespace {

TEST(VsMng, AddFindDeleteAndList) {
    vs_mng_t *m = vs_create_mng();
    ASSERT_NE(m, nullptr);
    int a, b, c;
    EXPECT_EQ(vs_mng_add_val(m, "cam-b", &b), 1);
    EXPECT_EQ(vs_mng_add_val(m, "cam-a", &a), 1);
    EXPECT_EQ(vs_mng_add_val(m, "cam-c", &c), 1);
    EXPECT_EQ(vs_mng_add_val(m, "cam-a", &c), -1) << "a present key is refused";
    EXPECT_EQ(vs_mng_find_val(m, "cam-a"), &a) << "and the first value stays";
    EXPECT_EQ(vs_mng_add_val(m, "x", nullptr), -1);
    EXPECT_EQ(vs_mng_add_val(m, nullptr, &a), -1);
    EXPECT_EQ(vs_mng_find_val(m, "cam-"), nullptr) << "whole keys only";
    EXPECT_EQ(vs_mng_find_val(m, nullptr), nullptr);

    void *all[8] = {};
    EXPECT_EQ(vs_mng_get_all_val(m, all, 8), 3);
    EXPECT_EQ(all[0], &a);
    EXPECT_EQ(all[1], &b);
    EXPECT_EQ(all[2], &c);
    void *two[2] = {};
    void *guard = &guard;
    EXPECT_EQ(vs_mng_get_all_val(m, two, 2), 3) << "the full count, although only 2 fit";
    EXPECT_EQ(two[1], &b);
    EXPECT_EQ(guard, &guard);
    EXPECT_EQ(vs_mng_get_all_val(m, nullptr, 2), -1);
    EXPECT_EQ(vs_mng_get_all_val(nullptr, all, 2), -1);

    EXPECT_EQ(vs_mng_del_val(m, "absent"), 0);
    EXPECT_EQ(vs_mng_get_all_val(m, all, 8), 3);
    EXPECT_EQ(vs_mng_del_val(m, "cam-b"), 0);
    EXPECT_EQ(vs_mng_find_val(m, "cam-b"), nullptr);
    EXPECT_EQ(vs_mng_del_val(m, nullptr), -1);
    EXPECT_EQ(vs_delete_mng(m), 0);
    EXPECT_EQ(vs_delete_mng(nullptr), -1);

    vs_mng_t *empty = vs_create_mng();
    all[0] = &a;
    EXPECT_EQ(vs_mng_get_all_val(empty, all, 8), 0);
    EXPECT_EQ(all[0], &a) << "nothing written";
    vs_delete_mng(empty);
}

// A record shared by the registry's users: the last release frees it. The layer removes
// the record from the registry before dropping the registry's reference.
struct Record {
    std::atomic<int> refs{1};
    int magic = 0x5ec0de;
};

void ref_record(void *value, void *) { static_cast<Record *>(value)->refs.fetch_add(1); }

void release(Record *r) {
    if (r->refs.fetch_sub(1) == 1) {
        r->magic = 0;
        delete r;
    }
}

// With the reference taken under the lock, a concurrent last release can never free a
// record between the find and the caller's use (the sanitizer build sees any such use).
TEST(VsMng, FindAndReferenceRacesTheLastRelease) {
    vs_mng_t *m = vs_create_mng();
    std::atomic<bool> stop{false};
    std::atomic<long> uses{0};
    std::thread finder([&] {
        while (!stop.load()) {
            Record *r = static_cast<Record *>(vs_mng_find_val_ref(m, "dev", ref_record, nullptr));
            if (r) {
                EXPECT_EQ(r->magic, 0x5ec0de);
                uses++;
                release(r);
            }
            void *all[4];
            int n = vs_mng_get_all_val_ref(m, all, 4, ref_record, nullptr);
            for (int i = 0; i < n && i < 4; ++i) {
                EXPECT_EQ(static_cast<Record *>(all[i])->magic, 0x5ec0de);
                release(static_cast<Record *>(all[i]));
            }
        }
    });
    // At least 20000 rounds, and on until the finder got in at least once (a loaded
    // machine may start it late), within a bound that fails instead of hanging.
    for (long i = 0; i < 20000 || (uses.load() == 0 && i < 20000000); ++i) {
        Record *r = new Record;
        ASSERT_EQ(vs_mng_add_val(m, "dev", r), 1);
        ASSERT_EQ(vs_mng_del_val(m, "dev"), 0);
        release(r);
    }
    stop = true;
    finder.join();
    // The finder held a record between an add and its delete: the race was run.
    EXPECT_GT(uses.load(), 0);
    EXPECT_EQ(vs_delete_mng(m), 0);
}

}  // namespace
