// The ONVIF device layer and search against fakes. Prints:
//  - the login time (connect sequence and stream addresses) against the fake device answering
//    every request after 0, 50 and 500 ms, and the TCP connections one login opens;
//  - for one search among 50 WS-Discovery responders answering after random delays of up to
//    500 ms: the devices found out of 50 and the time from the start to the last one.
// Run by hand as root (the search part builds private network namespaces).
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fake_discovery.h"
#include "fake_onvif.h"
#include "ipc_dev_sdk.h"
#include "netns.h"
#include "onvif_dev_search.h"
#include "onvif_dev_sdk.h"
#include "test_lan.h"

using namespace vs::test;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The model already holds one profile when it is built, since profiles[0] is edited before
// anything is added; the pushed sub profile makes the two that the printed header names.
FakeOnvifModel camera(int delayMs)
{
    FakeOnvifModel m;
    m.user = "admin";
    m.password = "Secret-9";
    m.responseDelayMs = delayMs;
    m.profiles[0].hasPtz = true;
    m.profiles[0].streamUri = "rtsp://127.0.0.1:9/main";  // nothing listens: the login does not wait for it
    FakeOnvifProfile sub;
    sub.token = "profile_1";
    sub.vecToken = "vec_1";
    sub.streamUri = "rtsp://127.0.0.1:9/sub";
    m.profiles.push_back(sub);
    return m;
}

// Logs in one after another against a fresh fake for each delay, so a round never overlaps the
// previous one. Only the login call lies between the two clock readings; filling the parameters
// and logging out are left out of the time.
void logins()
{
    printf("login against the fake (digest on, two profiles, media2, PTZ, events)\n");
    printf("%10s %8s %12s %12s %12s %14s\n", "delay_ms", "logins", "min_ms", "median_ms", "max_ms", "tcp_per_login");
    ipc_dev_sdk_init();
    onvif_dev_sdk_init();
    for (int delay : {0, 50, 500}) {
        FakeOnvifDevice fake(camera(delay));
        // The fake delays every answer, so one login adds up several delays; at 500 ms three
        // rounds keep the run short, against ten for 0 and 50 ms.
        int rounds = delay >= 500 ? 3 : 10;
        std::vector<double> times;
        int connections = 0;
        for (int i = 0; i < rounds; ++i) {
            tDevLoginParam p{};
            p.channel = -1;
            snprintf(p.address, sizeof(p.address), "127.0.0.1");
            // The key differs for each delay and round, for example bench-50-3, so no two logins
            // of the run share one.
            snprintf(p.key, sizeof(p.key), "bench-%d-%d", delay, i);
            p.port = fake.port();
            snprintf(p.user, sizeof(p.user), "admin");
            snprintf(p.password, sizeof(p.password), "Secret-9");
            int before = fake.connections();
            tOnvifDev *dev = nullptr;
            auto t0 = Clock::now();
            onvif_dev_login(&p, &dev);
            times.push_back(ms_since(t0));
            // Taken before the logout, so connections the logout might open are not counted. Each
            // round overwrites the value, and the table shows that of the last round.
            connections = fake.connections() - before;
            onvif_dev_logout(dev);
        }
        // Sorting puts the minimum first and the maximum last. The median is the element at size /
        // 2: index 1 of 3 rounds, and index 5 of 10, the upper of the two middle values.
        std::sort(times.begin(), times.end());
        printf("%10d %8d %12.1f %12.1f %12.1f %14d\n", delay, rounds, times.front(), times[times.size() / 2],
               times.back(), connections);
    }
    onvif_dev_sdk_uninit();
    ipc_dev_sdk_uninit();
}

// Collects the results of one search. The search's callback writes it while the main thread waits
// on it, so mu guards the fields. A device that answers twice adds one to devices but two to
// results, and last moves on with the repeat as well.
struct Found {
    std::mutex mu;
    std::condition_variable cv;
    std::set<std::string> devices;
    int results = 0;
    Clock::time_point last;
    static void on_result(const tSearchResult *r, void *user)
    {
        auto *self = static_cast<Found *>(user);
        std::lock_guard<std::mutex> lk(self->mu);
        self->devices.insert(r->onvif.sDevId);
        ++self->results;
        self->last = Clock::now();
        self->cv.notify_all();
    }
};

void discovery()
{
    const int kResponders = 50;
    if (!netns_available()) {
        printf("discovery: needs network namespaces (root)\n");
        return;
    }
    TestLan lan;
    lan.add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0", {"192.168.1.1/24"});
    std::vector<std::unique_ptr<FakeDiscoveryResponder>> responders;
    {
        // The responders are created while this thread is inside the LAN's namespace, so that
        // sockets they open then belong to that side. The block ends this scope before the PC's is
        // entered, and the responders outlive it in the vector.
        NetNamespace::Scope inLan(lan.lan);
        for (int i = 0; i < kResponders; ++i) {
            FakeDiscoveryMatch m;
            char uuid[48];
            // The index fills the last group, so 7 ends in 000000000007. Distinct ids matter
            // because devices are counted by id; the 36 characters and the terminator fit in 48
            // bytes.
            snprintf(uuid, sizeof(uuid), "c0000000-0000-4000-8000-%012d", i);
            m.uuid = uuid;
            m.xaddrs = "http://" + host_address("192.168.1.0", 100 + i) + "/onvif/device_service";
            m.joinOn = {"192.168.1.1"};
            responders.push_back(std::make_unique<FakeDiscoveryResponder>(m));
        }
    }
    NetNamespace::Scope inPc(lan.pc);
    printf("\nsearch among %d responders answering after 0..500 ms\n", kResponders);
    printf("%6s %10s %16s %10s\n", "run", "found", "last_after_ms", "results");
    for (int run = 1; run <= 3; ++run) {
        Found found;
        // The callback gets the address of this round's found, which therefore has to outlive the
        // search; the search is deleted further down, before found goes out of scope.
        tSearchCallback cb{&Found::on_result, nullptr, &found};
        tOnvifDevSearchMng *search = onvif_dev_search_create(&cb);
        auto t0 = Clock::now();
        onvif_dev_search(search);
        {
            // The wait ends at the fiftieth distinct device or when the search window runs out.
            // The predicate is checked before sleeping, so results that came before this point are
            // not missed.
            std::unique_lock<std::mutex> lk(found.mu);
            found.cv.wait_for(lk, std::chrono::milliseconds(ONVIF_SEARCH_WINDOW_MS),
                              [&] { return (int)found.devices.size() >= kResponders; });
        }
        // Called with mu released: a callback still waiting for the lock can then finish, where
        // holding it here could deadlock if the delete waits for that callback.
        onvif_dev_search_delete(search);
        std::lock_guard<std::mutex> lk(found.mu);
        printf("%6d %7zu/%d %16.1f %10d\n", run, found.devices.size(), kResponders,
               std::chrono::duration<double, std::milli>(found.last - t0).count(), found.results);
    }
}

}  // namespace

int main()
{
    logins();
    discovery();
    return 0;
}
