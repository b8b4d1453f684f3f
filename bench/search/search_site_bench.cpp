// A busy site: 500 fake cameras and 50 fake NVRs behind two adapters of the PC. One camera
// search and one NVR search must each find every device once per request it heard; the
// program prints the time from the start to the last answer and the answers per second
// the receive path takes. Run by hand as root (it builds private network namespaces).
#include "ipc_dev_search.h"
#include "nvr_dev_search.h"
#include "search_face.h"
#include "test_lan.h"
#include "udp_face.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace vs::test;
using Clock = std::chrono::steady_clock;

namespace {

const int kCameras = 500;
const int kNvrs = 50;

struct Counter {
    std::mutex mutex;
    std::condition_variable cond;
    std::map<std::string, int> per_id;
    size_t total = 0;
    Clock::time_point last;

    static void on_result(const tSearchResult* r, void* user) {
        auto* self = static_cast<Counter*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->per_id[r->searchType == SEARCH_TYPE_IPC ? r->ipc.sDevId : r->nvr.sDevId];
        ++self->total;
        self->last = Clock::now();
        self->cond.notify_all();
    }
    bool wait(size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, timeout, [&] { return total >= n; });
    }
    tSearchCallback callback() { return tSearchCallback{&Counter::on_result, nullptr, this}; }
};

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Every device seen exactly `each` times?
int wrong_counts(const std::map<std::string, int>& per_id, const std::vector<std::pair<std::string, int>>& expected) {
    int wrong = 0;
    for (const auto& [id, n] : expected) {
        auto it = per_id.find(id);
        if (it == per_id.end() || it->second != n)
            ++wrong;
    }
    return wrong + static_cast<int>(per_id.size() - expected.size());
}

// The receive path alone: 40 bursts of `burst` answers sent to the PC's first address as
// fast as one sender can write them, each burst waited for before the next.
void measure_receive_path(const char* what, TestLan& lan, Counter& count, const std::string& answer, uint16_t port,
                          int burst) {
    const int kBursts = 40;
    const int kBurst = burst;
    size_t before;
    {
        std::lock_guard<std::mutex> lock(count.mutex);
        before = count.total;
    }
    auto b0 = Clock::now();
    lan.lan.run([&] {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, "172.20.0.5", &a.sin_addr);
        for (int b = 0; b < kBursts; ++b) {
            for (int i = 0; i < kBurst; ++i)
                sendto(s, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            count.wait(before + static_cast<size_t>((b + 1) * kBurst), std::chrono::seconds(2));
        }
        close(s);
    });
    std::lock_guard<std::mutex> lock(count.mutex);
    size_t delivered = count.total - before;
    double ms = ms_between(b0, count.last);
    printf("%s receive path: %zu of %d answers delivered (%zu dropped) in %.1f ms, %.0f answers/s\n", what,
           delivered, kBursts * kBurst, static_cast<size_t>(kBursts * kBurst) - delivered, ms,
           delivered / (ms / 1000.0));
}

}  // namespace

int main() {
    std::string why;
    if (!netns_available(&why)) {
        printf("search_site_bench: skipped, needs network namespaces: %s\n", why.c_str());
        return 0;
    }
    TestLan lan;
    std::vector<std::string> lan0, lan1;
    CameraSite cameras;
    NvrSite nvrs;
    std::vector<std::pair<std::string, int>> camera_ids, nvr_ids;
    for (int i = 0; i < kCameras; ++i) {
        bool first = i % 2 == 0;
        std::string ip = host_address(first ? "172.20.0.0" : "172.21.0.0", 256 + i);
        (first ? lan0 : lan1).push_back(ip + "/16");
        std::string id = "IPC" + std::to_string(100000 + i);
        cameras.add(FakeCamera::wired(id, ip, "255.255.0.0"));
        camera_ids.emplace_back(id, 2);  // group and broadcast of its own adapter
    }
    for (int i = 0; i < kNvrs; ++i) {
        bool first = i % 2 == 0;
        std::string ip = host_address(first ? "172.20.0.0" : "172.21.0.0", 2048 + i);
        (first ? lan0 : lan1).push_back(ip + "/16");
        std::string id = "NVR" + std::to_string(100000 + i);
        nvrs.add(FakeNvr::standard(id, ip, "255.255.0.0"));
        // The first adapter also carries the limited broadcast (default route).
        nvr_ids.emplace_back(id, first ? 3 : 2);
    }
    lan.add_adapter("eth0", "172.20.0.5/16", "02:00:00:00:00:05", "lan0", lan0);
    lan.add_adapter("eth1", "172.21.0.5/16", "02:00:00:00:01:05", "lan1", lan1);
    cameras.start(&lan.lan);
    nvrs.start(&lan.lan);

    // Camera search.
    Counter cam_count;
    tIPCDevSearchMng* cam_search;
    {
        NetNamespace::Scope in(lan.pc);
        tSearchCallback cb = cam_count.callback();
        cam_search = ipc_dev_search_create(&cb);
    }
    if (!cam_search) {
        printf("camera search could not be created\n");
        return 1;
    }
    size_t cam_expected = kCameras * 2;
    auto t0 = Clock::now();
    ipc_dev_search_start(cam_search);
    bool all = cam_count.wait(cam_expected, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // late duplicates would show here
    {
        std::lock_guard<std::mutex> lock(cam_count.mutex);
        double ms = ms_between(t0, cam_count.last);
        printf("camera search: %zu cameras, %zu answers (expected %zu), %d wrong counts, %s\n",
               cam_count.per_id.size(), cam_count.total, cam_expected, wrong_counts(cam_count.per_id, camera_ids),
               all ? "complete" : "INCOMPLETE");
        printf("camera search: start to last answer %.1f ms, %.0f answers/s\n", ms, cam_count.total / (ms / 1000.0));
    }

    // NVR search.
    Counter nvr_count;
    tNVRDevSearchMng* nvr_search;
    {
        NetNamespace::Scope in(lan.pc);
        tSearchCallback cb = nvr_count.callback();
        nvr_search = nvr_dev_search_create(&cb);
        t0 = Clock::now();
        nvr_dev_search(nvr_search);
    }
    size_t nvr_expected = 0;
    for (const auto& e : nvr_ids)
        nvr_expected += static_cast<size_t>(e.second);
    all = nvr_count.wait(nvr_expected, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard<std::mutex> lock(nvr_count.mutex);
        double ms = ms_between(t0, nvr_count.last);
        printf("nvr search: %zu NVRs, %zu answers (expected %zu), %d wrong counts, %s\n", nvr_count.per_id.size(),
               nvr_count.total, nvr_expected, wrong_counts(nvr_count.per_id, nvr_ids), all ? "complete" : "INCOMPLETE");
        printf("nvr search: start to last answer %.1f ms, %.0f answers/s\n", ms, nvr_count.total / (ms / 1000.0));
    }

    // Receive paths alone.
    measure_receive_path("camera", lan, cam_count,
                         FakeCamera::wired("IPC999999", "172.20.3.1", "255.255.0.0").search_answer(),
                         static_cast<uint16_t>(ipc_dev_search_local_port(cam_search)), kCameras * 2);
    // Four sites' worth of NVR answers per burst: with the 512 KiB an NVR search asks for,
    // a burst of 1,000 to one adapter already loses a few percent while the loop works.
    std::string nvr_answer = FakeNvr::standard("NVR999999", "172.20.9.1", "255.255.0.0").search_answer();
    measure_receive_path("nvr", lan, nvr_count, nvr_answer, NvrSite::kAnswerPort, 500);

    nvr_dev_search_delete(nvr_search);
    ipc_dev_search_delete(cam_search);
    return 0;
}
