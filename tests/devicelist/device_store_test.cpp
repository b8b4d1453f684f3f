// The device store: its tasks and events, observed by a synchronous subscriber that notes
// the thread and the payload of each announcement; queries; the miss count as one
// read-modify-write; and its life, with many threads posting while it ends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "appevents.h"
#include "device_events.h"
#include "devicestore.h"
#include "fake_device_sdk.h"
#include "stored_devices.h"

using namespace vs::test;

namespace {

// The record is allocated with new because the DeviceStore calls take it over, whether they
// succeed or fail, so no test deletes one or reads it after handing it in. The miss count of 0
// stands for a device that has just answered.
tVBatchInformation *Record(const QString &id, int kind = DEV_TYPE_IPC, const QString &ip = "192.168.1.21") {
    auto *r = new tVBatchInformation;
    r->sDeviceID = id;
    r->eDevicetype = kind;
    r->sIP = ip;
    r->nOffLinNumber = 0;
    return r;
}

// With only the ID set, merging this changes nothing except what a test adds to it. It also serves
// as the argument of Remove and CountMiss, and each call needs a new one because the store takes
// it over.
tVBatchInformation *Update(const QString &id) {
    auto *r = new tVBatchInformation;
    r->sDeviceID = id;
    return r;
}

// Each test gets its own bus, store and recorder. The store works on a thread of its own, so a
// test either waits for a number of events or calls Settle before it looks at results.
class DeviceStoreTest : public ::testing::Test {
protected:
    // The bus comes first because the store announces its events on it and the recorder subscribes
    // to it. The recorder must be there before the first device is added, or it would not see that
    // event.
    void SetUp() override {
        ASSERT_EQ(CreateAppEventBus(), 0);
        ASSERT_EQ(DeviceStore_Create(&sdk_), 0);
        events_ = std::make_unique<DeviceEventRecorder>();
    }
    // The reverse order of SetUp: the subscriber leaves while the bus still exists, and the bus
    // goes last because the store may announce until it has ended. Some tests have already
    // destroyed the store; the call then returns -1, which is ignored here.
    void TearDown() override {
        events_.reset();
        DeviceStore_Destroy();
        DeleteAppEventBus();
    }

    // Every task posted so far has run once a query returns.
    void Settle() { StoredDevices(); }

    // The store keeps a pointer to this object and still calls UnInit on it when it ends, so it
    // must outlive the store. TearDown ends the store before the members are destroyed.
    FakeDeviceSdk sdk_;
    std::unique_ptr<DeviceEventRecorder> events_;
};

}  // namespace

// The payload is the complete record, blocks included, and its length is the size of the struct.
// The later update and removal must come from the same thread as the first event, so subscribers
// never run on two of the store's threads.
TEST_F(DeviceStoreTest, NewDeviceIsAnnouncedOnTheStoresThreadWithTheWholeRecord) {
    tVBatchInformation *r = Record("IPC1001");
    r->sName = "door";
    r->osd.cfgSize = sizeof r->osd;
    r->osd.timetop = 12;
    ASSERT_EQ(DeviceStore_Add(r), 0);
    ASSERT_TRUE(events_->waitCount(1));
    const DeviceEvent added = events_->events().at(0);
    EXPECT_EQ(added.event, EVENT_DEVICE_ADD);
    EXPECT_EQ(added.length, static_cast<int>(sizeof(tVBatchInformation)));
    EXPECT_NE(added.thread, std::this_thread::get_id());
    EXPECT_EQ(added.record.sName, QString("door"));
    EXPECT_EQ(added.record.osd.timetop, 12);

    // This update sets nothing beyond the ID and is announced all the same, so three events are
    // expected. CountMiss behaves differently and stays silent when nothing changes.
    DeviceStore_Update(Update("IPC1001"));
    DeviceStore_Remove(Update("IPC1001"));
    ASSERT_TRUE(events_->waitCount(3));
    for (const DeviceEvent &e : events_->events())
        EXPECT_EQ(e.thread, added.thread) << e.event;
}

// Add is what a search answer leads to, so it may come again for a device already stored. The
// second one is merged into the record and announced as an update, not as another new device.
TEST_F(DeviceStoreTest, SecondAnswerForANewDeviceUpdatesIt) {
    DeviceStore_Add(Record("IPC1001"));
    tVBatchInformation *again = Record("IPC1001", DEV_TYPE_IPC, "192.168.1.99");
    again->sName = "hall";
    DeviceStore_Add(again);
    ASSERT_TRUE(events_->waitCount(2));
    EXPECT_EQ(events_->events().at(0).event, EVENT_DEVICE_ADD);
    const DeviceEvent updated = events_->events().at(1);
    EXPECT_EQ(updated.event, EVENT_DEVICE_UPDATE);
    EXPECT_EQ(updated.record.sIP, QString("192.168.1.99"));
    EXPECT_EQ(updated.record.sName, QString("hall"));
    EXPECT_EQ(updated.record.eDevicetype, DEV_TYPE_IPC);
}

// While nRebooting is 1 in the stored record, an Add for the same ID is dropped without an event,
// so the old address stays. Update is not held back, which is how the outcome of the reboot can
// still reach the record.
TEST_F(DeviceStoreTest, RebootingDeviceIgnoresAnswersButTakesUpdates) {
    tVBatchInformation *r = Record("IPC1001");
    r->nRebooting = 1;
    DeviceStore_Add(r);
    DeviceStore_Add(Record("IPC1001", DEV_TYPE_IPC, "192.168.1.99"));
    // An event that should not come cannot be waited for. Settle makes sure the second Add has
    // been handled before the count is checked.
    Settle();
    EXPECT_EQ(events_->count(), 1u);
    EXPECT_EQ(StoredDevice("IPC1001").value().sIP, QString("192.168.1.21"));

    tVBatchInformation *status = Update("IPC1001");
    status->sStatus = "Reboot reset was successful";
    DeviceStore_Update(status);
    ASSERT_TRUE(events_->waitCount(2));
    EXPECT_EQ(events_->events().at(1).event, EVENT_DEVICE_UPDATE);
    EXPECT_EQ(StoredDevice("IPC1001").value().sStatus, QString("Reboot reset was successful"));
}

TEST_F(DeviceStoreTest, RemoveAnnouncesTheStoredRecordWhileItIsStillThere) {
    tVBatchInformation *r = Record("IPC1001");
    r->sName = "gate";
    DeviceStore_Add(r);
    QList<tVBatchInformation> seenDuringRemoval;
    // A query made inside an announcement must not wait for the store's thread, since it is
    // already running on it. The list is written there and read by the test only after Settle, so
    // the two do not overlap.
    DeviceEventRecorder lookup([&](const DeviceEvent &e) {
        if (e.event == EVENT_DEVICE_DEL)
            seenDuringRemoval = StoredDevices();  // on the store's thread: runs at once
    });
    tVBatchInformation *gone = new tVBatchInformation;  // only the ID counts
    gone->sDeviceID = "IPC1001";
    DeviceStore_Remove(gone);
    Settle();  // the removal and every subscriber of its announcement have run
    ASSERT_EQ(events_->count(), 2u);
    // The caller handed in a record without a name, so "gate" can only have come from the stored
    // one. Subscribers can therefore rely on the payload to tell what was removed.
    const DeviceEvent removed = events_->events().at(1);
    EXPECT_EQ(removed.event, EVENT_DEVICE_DEL);
    EXPECT_EQ(removed.record.sName, QString("gate"));
    EXPECT_EQ(removed.length, static_cast<int>(sizeof(tVBatchInformation)));
    // One device during the announcement and none afterwards shows the order: announce first, then
    // erase.
    ASSERT_EQ(seenDuringRemoval.size(), 1);
    EXPECT_TRUE(StoredDevices().isEmpty());
}

// Every call is accepted as a task, but an empty ID is not stored, and an ID that is not in the
// store creates nothing. The single event belongs to the first Add.
TEST_F(DeviceStoreTest, UnknownOrEmptyIdsChangeNothing) {
    DeviceStore_Add(Record("IPC1001"));
    DeviceStore_Add(Record(""));
    DeviceStore_Update(Update(""));
    DeviceStore_Update(Update("IPC9999"));
    DeviceStore_Remove(Update("IPC9999"));
    DeviceStore_Remove(Update(""));
    DeviceStore_CountMiss(Update("IPC9999"), MISS_MISSED, true);
    DeviceStore_CountMiss(Update(""), MISS_MISSED, true);
    Settle();
    EXPECT_EQ(events_->count(), 1u);
    ASSERT_EQ(StoredDevices().size(), 1);
}

// Nobody is told about a clear, so the count stays at the two Adds. The device added again
// afterwards is announced as new, which shows that its old record is really gone and was not
// merged into.
TEST_F(DeviceStoreTest, ClearIsSilentAndForgetsDevices) {
    DeviceStore_Add(Record("IPC1001"));
    DeviceStore_Add(Record("IPC1002"));
    ASSERT_EQ(DeviceStore_Clear(), 0);
    Settle();
    EXPECT_EQ(events_->count(), 2u);
    EXPECT_TRUE(StoredDevices().isEmpty());
    DeviceStore_Add(Record("IPC1001"));
    ASSERT_TRUE(events_->waitCount(3));
    EXPECT_EQ(events_->events().at(2).event, EVENT_DEVICE_ADD);
}

// The devices are added as C, A, B, D, and the results must still come sorted by ID. The filters
// therefore compare with fixed lists.
TEST_F(DeviceStoreTest, QueriesFilterAndCountInKeyOrder) {
    DeviceStore_Add(Record("C", DEV_TYPE_NVR, "10.0.0.3"));
    DeviceStore_Add(Record("A", DEV_TYPE_IPC, "10.0.0.1"));
    DeviceStore_Add(Record("B", DEV_TYPE_IPC_ZFR, "10.0.0.2"));
    tVBatchInformation *cloud = Record("D", DEV_TYPE_IPC, "10.0.0.1");
    cloud->nLinkMode = LINK_MODE_CLOUD;
    DeviceStore_Add(cloud);
    // D is left out and keeps LINK_MODE_CLOUD, so the link filter has exactly one device to find.
    for (const char *id : {"A", "B", "C"}) {
        tVBatchInformation *lan = Update(id);
        lan->nLinkMode = LINK_MODE_LAN;
        DeviceStore_Update(lan);
    }
    struct Case {
        const char *name;
        tDeviceQuery filter;
        QStringList ids;
        int scanned;
    };
    // For each field one value means "do not filter": -1 for the two numbers, an empty text for
    // address and ID, and 0 for no limit on the count.
    auto query = [](int kind, int link, const char *ip, const char *id, int max) {
        tDeviceQuery q;
        q.eDevicetype = kind;
        q.nLinkMode = link;
        q.sIP = ip;
        q.sDeviceID = id;
        q.nMaxCount = max;
        return q;
    };
    // The last number is how many records the query looked at. It stops once the limit is reached:
    // for ID B with at most one, it looks at A and B and stops at 2. Without a limit it goes
    // through all 4, even when an ID is given. The address "10.0.0" finds nothing because texts
    // must match in full, not as a prefix.
    const Case cases[] = {
        {"all", tDeviceQuery(), {"A", "B", "C", "D"}, 4},
        {"kind", query(DEV_TYPE_IPC, -1, "", "", 0), {"A", "D"}, 4},
        {"link", query(-1, LINK_MODE_CLOUD, "", "", 0), {"D"}, 4},
        {"address", query(-1, -1, "10.0.0.1", "", 0), {"A", "D"}, 4},
        {"id, at most one", query(-1, -1, "", "B", 1), {"B"}, 2},
        {"at most two", query(-1, -1, "", "", 2), {"A", "B"}, 2},
        {"every field", query(DEV_TYPE_IPC, LINK_MODE_LAN, "10.0.0.1", "A", 0), {"A"}, 4},
        {"exact text", query(-1, -1, "10.0.0", "", 0), {}, 4},
        {"no match", query(DEV_TYPE_ONVIF, -1, "", "", 0), {}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tDeviceQueryResult result;
        ASSERT_EQ(DeviceStore_Query(&c.filter, &result), 0);
        QStringList ids;
        for (const tVBatchInformation &d : result.devices)
            ids << d.sDeviceID;
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(result.nMatched, c.ids.size());
        EXPECT_EQ(result.nScanned, c.scanned);
    }
}

// Finding nothing is a success: the return value is 0, and -1 is left for a store that is not
// there.
TEST_F(DeviceStoreTest, EmptyStoreQueryFindsNothing) {
    tDeviceQuery all;
    tDeviceQueryResult result;
    ASSERT_EQ(DeviceStore_Query(&all, &result), 0);
    EXPECT_EQ(result.nMatched, 0);
    EXPECT_EQ(result.nScanned, 0);
    EXPECT_TRUE(result.devices.isEmpty());
}

// A subscriber that changes the store from inside an announcement sees its change made at
// once, before any task posted after the one being announced.
TEST_F(DeviceStoreTest, CallsFromInsideAnAnnouncementRunAtOnce) {
    DeviceEventRecorder nested([](const DeviceEvent &e) {
        // The update made below is announced too and comes back to this same subscriber. Without
        // this check it would answer its own event again and again.
        if (e.event != EVENT_DEVICE_ADD)
            return;
        tVBatchInformation *status = Update(e.record.sDeviceID);
        status->sStatus = "seen";
        DeviceStore_Update(status);
    });
    DeviceStore_Add(Record("IPC1001"));
    tVBatchInformation *later = Update("IPC1001");
    later->sStatus = "later";
    DeviceStore_Update(later);
    // The three events are the Add, the nested update and the posted one. If the nested call were
    // queued like a call from outside, "later" could come before "seen".
    ASSERT_TRUE(events_->waitCount(3));
    const std::vector<DeviceEvent> seen = events_->events();
    EXPECT_EQ(seen[0].event, EVENT_DEVICE_ADD);
    EXPECT_EQ(seen[1].record.sStatus, QString("seen"));
    EXPECT_EQ(seen[2].record.sStatus, QString("later"));
}

// Each case stores a count, applies one change and looks at the second event. The limit is three
// misses, and reaching it removes the device only when removeAtLimit is set.
TEST_F(DeviceStoreTest, MissCountIsChangedWhereItIsStored) {
    struct Case {
        const char *name;
        int stored;
        eMissChange change;
        bool removeAtLimit;
        int expected;  // -2: removed
    };
    // A stored 2 plus a miss is 3, which removes the device, or stays as 3 when only counting. An
    // unset count of -1 is taken as 0, so its first miss gives 1 and not 0. MISS_UNCHANGED adds
    // nothing but still checks the limit, so a stored 3 is removed.
    const Case cases[] = {
        {"answer resets", 2, MISS_ANSWERED, true, 0},
        {"first miss of a new count", -1, MISS_MISSED, true, 1},
        {"second miss", 1, MISS_MISSED, true, 2},
        {"third miss removes", 2, MISS_MISSED, true, -2},
        {"third miss kept when counting only", 2, MISS_MISSED, false, 3},
        {"unchanged below the limit", 2, MISS_UNCHANGED, true, 2},
        {"unchanged at the limit removes", 3, MISS_UNCHANGED, true, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With the recorder emptied, event 0 is this case's Add and event 1 is the result of
        // CountMiss.
        events_->clear();
        tVBatchInformation *r = Record("NVR2001", DEV_TYPE_NVR);
        r->nOffLinNumber = c.stored;
        DeviceStore_Add(r);
        tVBatchInformation *change = Update("NVR2001");
        // The stored record has nFetchCount at -1, so this 0 is a real change. Without it the case
        // "unchanged below the limit" would change nothing, no second event would come, and the
        // wait below would fail.
        change->nFetchCount = 0;
        DeviceStore_CountMiss(change, c.change, c.removeAtLimit);
        ASSERT_TRUE(events_->waitCount(2));
        const DeviceEvent last = events_->events().at(1);
        if (c.expected == -2) {
            EXPECT_EQ(last.event, EVENT_DEVICE_DEL);
            EXPECT_TRUE(StoredDevices().isEmpty());
        } else {
            EXPECT_EQ(last.event, EVENT_DEVICE_UPDATE);
            EXPECT_EQ(last.record.nOffLinNumber, c.expected);
            EXPECT_EQ(last.record.nFetchCount, 0);
            EXPECT_EQ(StoredDevice("NVR2001").value().nOffLinNumber, c.expected);
            // The device must be gone before the next case adds it again, or that Add would be an
            // update. Settle also lets the removal event arrive now, so it cannot land after the
            // next clear of the recorder.
            DeviceStore_Remove(Update("NVR2001"));
            Settle();
        }
    }
}

// A beat that finds an answering camera already counted as answering changes nothing and
// announces nothing; the first miss after it is announced.
TEST_F(DeviceStoreTest, MissCountThatChangesNothingIsNotAnnounced) {
    tVBatchInformation *r = Record("IPC2001");
    r->nOffLinNumber = 0;
    DeviceStore_Add(r);
    ASSERT_TRUE(events_->waitCount(1));
    DeviceStore_CountMiss(Update("IPC2001"), MISS_ANSWERED, true);
    DeviceStore_CountMiss(Update("IPC2001"), MISS_UNCHANGED, true);
    // The stored count goes from 0 to 1. Since this is the second event to arrive, the two calls
    // before it cannot have announced anything.
    DeviceStore_CountMiss(Update("IPC2001"), MISS_MISSED, true);
    ASSERT_TRUE(events_->waitCount(2));
    StoredDevices();  // every task posted before has run
    ASSERT_EQ(events_->count(), 2u);
    EXPECT_EQ(events_->events().at(1).event, EVENT_DEVICE_UPDATE);
    EXPECT_EQ(events_->events().at(1).record.nOffLinNumber, 1);
}

// The heartbeat's miss, counted from what is stored when it runs: an answer that arrived
// after the beat read the store is kept, so a device at two misses that just answered is
// not removed.
TEST_F(DeviceStoreTest, MissAfterAnAnswerDoesNotRemove) {
    tVBatchInformation *r = Record("IPC1001");
    r->nOffLinNumber = 2;
    DeviceStore_Add(r);
    // This copy holds a count of 2. Counting from it would give 3 and remove the device, while the
    // task counts from the 0 that the answer has stored since, and ends at 1.
    const tVBatchInformation seenByTheBeat = StoredDevice("IPC1001").value();
    DeviceStore_Add(Record("IPC1001"));  // a search answer: count 0
    DeviceStore_CountMiss(Update(seenByTheBeat.sDeviceID), MISS_MISSED, true);
    Settle();
    EXPECT_EQ(StoredDevice("IPC1001").value().nOffLinNumber, 1);
    EXPECT_TRUE(events_->events(EVENT_DEVICE_DEL).empty());
}

TEST_F(DeviceStoreTest, SdkLivesAsLongAsTheStore) {
    EXPECT_EQ(sdk_.Calls("Init").size(), 1);
    // The refused second Create must not start the SDK again, as the unchanged number of Init
    // calls shows.
    EXPECT_EQ(DeviceStore_Create(&sdk_), -1);  // one store only
    EXPECT_EQ(sdk_.Calls("Init").size(), 1);
    EXPECT_TRUE(sdk_.Calls("UnInit").isEmpty());
    // The recorder is dropped first, as in TearDown, which later finds both it and the store
    // already gone.
    events_.reset();
    ASSERT_EQ(DeviceStore_Destroy(), 0);
    EXPECT_EQ(sdk_.Calls("UnInit").size(), 1);
    EXPECT_EQ(DeviceStore_Destroy(), -1);
}

// A fake SDK whose start-up ends as scripted.
class ScriptedStartSdk : public FakeDeviceSdk {
public:
    explicit ScriptedStartSdk(int result) : result_(result) {}
    // The base is still called so that the start is noted among the fake's calls; only the result
    // is replaced.
    int Init() override {
        FakeDeviceSdk::Init();
        return result_;
    }

private:
    int result_;
};

// An SDK that cannot start gets no store over it (the program ends then) and is not
// stopped for it; one that was running already serves the store.
TEST(DeviceStoreStart, TheSdksStartDecidesTheStore) {
    struct Case {
        int init;
        int created;
    };
    // A start result of -1 gives no store, while 0 and 1 both do. The second number is also what
    // Query and Destroy return afterwards, because without a store they fail in the same way.
    const Case cases[] = {{-1, -1}, {0, 0}, {1, 0}};
    for (const Case &c : cases) {
        ScriptedStartSdk sdk(c.init);
        EXPECT_EQ(DeviceStore_Create(&sdk), c.created) << c.init;
        tDeviceQuery all;
        tDeviceQueryResult result;
        EXPECT_EQ(DeviceStore_Query(&all, &result), c.created) << c.init;
        EXPECT_EQ(DeviceStore_Destroy(), c.created) << c.init;
        EXPECT_EQ(sdk.Calls("UnInit").size(), c.created == 0 ? 1 : 0) << c.init;
    }
}

// Without a store every call fails and the handed record is destroyed (the leak checker
// sees it otherwise); a query fails instead of waiting.
TEST(DeviceStoreAbsent, EveryCallFailsAndRecordsAreDestroyed) {
    tDeviceQuery all;
    tDeviceQueryResult result;
    EXPECT_EQ(DeviceStore_Add(Record("IPC1001")), -1);
    EXPECT_EQ(DeviceStore_Update(Record("IPC1001")), -1);
    EXPECT_EQ(DeviceStore_Remove(Record("IPC1001")), -1);
    EXPECT_EQ(DeviceStore_CountMiss(Record("IPC1001"), MISS_MISSED, true), -1);
    EXPECT_EQ(DeviceStore_Clear(), -1);
    EXPECT_EQ(DeviceStore_Query(&all, &result), -1);
    EXPECT_EQ(DeviceStore_Destroy(), -1);
    // The same must hold after a store has come and gone, not only before the first one, so a
    // short-lived store is made and two of the calls are repeated.
    FakeDeviceSdk sdk;
    ASSERT_EQ(DeviceStore_Create(&sdk), 0);
    ASSERT_EQ(DeviceStore_Destroy(), 0);
    EXPECT_EQ(DeviceStore_Add(Record("IPC1001")), -1);
    EXPECT_EQ(DeviceStore_Query(&all, &result), -1);
}

// Tasks posted before the end still run, in order, and are announced.
TEST_F(DeviceStoreTest, DestroyRunsWhatWasPostedBeforeIt) {
    const int kDevices = 200;
    // The number is padded with zeros to four digits, so 7 gives "IPC0007", and the 200 IDs are
    // all different. Each Add is therefore a new device with its own event.
    for (int i = 0; i < kDevices; ++i)
        ASSERT_EQ(DeviceStore_Add(Record(QString("IPC%1").arg(i, 4, 10, QChar('0')))), 0);
    ASSERT_EQ(DeviceStore_Destroy(), 0);
    // No Settle is needed: Destroy returns only after the posted tasks have run, so all 200 events
    // are already recorded.
    EXPECT_EQ(events_->events(EVENT_DEVICE_ADD).size(), static_cast<size_t>(kDevices));
}

// The store's own thread cannot end the store (it would wait for itself).
TEST_F(DeviceStoreTest, DestroyFromTheStoresThreadIsRefused) {
    // Starts at 1, which Destroy does not return in these tests, so a subscriber that was never
    // called would not pass for a refusal.
    std::atomic<int> result{1};
    DeviceEventRecorder ender([&](const DeviceEvent &) { result = DeviceStore_Destroy(); });
    DeviceStore_Add(Record("IPC1001"));
    Settle();
    EXPECT_EQ(result.load(), -1);
    // After the refusal the store goes on working and still holds the device.
    EXPECT_EQ(StoredDevices().size(), 1);
}

// Eight threads post and one queries while the store ends under them: each call either
// runs or is refused, none blocks, and nothing is lost or freed twice (run under TSan and
// ASan as well).
TEST(DeviceStoreLifetime, PostersAndAQueryWhileTheStoreEnds) {
    ASSERT_EQ(CreateAppEventBus(), 0);
    FakeDeviceSdk sdk;
    ASSERT_EQ(DeviceStore_Create(&sdk), 0);
    std::atomic<int> accepted{0};
    std::atomic<bool> queried{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &accepted] {
            for (int i = 0;; ++i) {
                // Each thread uses 50 IDs of its own and takes the three calls in turn. As 3 and
                // 50 have no common factor, every ID meets every kind of call within 150 rounds.
                const QString id = QString("IPC%1-%2").arg(t).arg(i % 50);
                tVBatchInformation *r = Record(id);
                const int rc = i % 3 == 0   ? DeviceStore_Add(r)
                               : i % 3 == 1 ? DeviceStore_Update(r)
                                            : DeviceStore_CountMiss(r, MISS_MISSED, true);
                // A refusal is the only way out of the loop, so the thread posts until the store
                // has ended. The record is not touched after the call, whatever the result,
                // because it no longer belongs to this thread.
                if (rc != 0)
                    return;
                ++accepted;
            }
        });
    }
    threads.emplace_back([&queried] {
        tDeviceQuery all;
        for (;;) {
            tDeviceQueryResult result;
            if (DeviceStore_Query(&all, &result) != 0)
                return;
            queried = true;
        }
    });
    // Destroy is held back until 2000 tasks were accepted and at least one query was answered, so
    // it really falls into the middle of running traffic.
    while (accepted.load() < 2000 || !queried.load())
        std::this_thread::yield();
    ASSERT_EQ(DeviceStore_Destroy(), 0);
    // The threads are joined after Destroy because they stop only when a call is refused. Joining
    // them earlier would wait forever.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(sdk.Calls("UnInit").size(), 1);
    DeleteAppEventBus();
}
