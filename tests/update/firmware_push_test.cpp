// Firmware pushes to cameras and NVRs against the fake devices' port 8006: every byte
// arrives, progress steps as installers know it, and every way a device or a file can
// fail ends in exactly one error and never in a 100.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

#include "event_limit.h"
#include "ipc_dev_update.h"
#include "nvr_dev_update.h"
#include "push_fixture.h"
#include "thread_names.h"

namespace vs::test {
namespace {

using namespace std::chrono_literals;

enum class Kind { Camera, Nvr };

const char* name(Kind k)
{
    return k == Kind::Camera ? "camera" : "nvr";
}

const size_t kMiB = 1024 * 1024;

// One push through the camera's or the NVR's front door, deleted with the object.
class Push {
public:
    Push(Kind kind, const std::string& ip, const std::string& path, PushRecorder& rec) : kind_(kind)
    {
        tUpdateCallback cb = rec.callback();
        if (kind == Kind::Camera) {
            tIpcUpdateRequest r{};
            snprintf(r.address, sizeof(r.address), "%s", ip.c_str());
            snprintf(r.path, sizeof(r.path), "%s", path.c_str());
            r.self = &self_;
            camera_ = ipc_dev_update_create(&r, &cb);
        } else {
            nvr_ = std::make_unique<tNVRDev>();
            snprintf(nvr_->ip, sizeof(nvr_->ip), "%s", ip.c_str());
            tNvrUpdateRequest r{};
            r.nvrHandle = nvr_.get();
            snprintf(r.path, sizeof(r.path), "%s", path.c_str());
            r.self = &self_;
            nvr_push_ = nvr_dev_update_create(&r, &cb);
        }
    }
    ~Push() { stop(); }

    bool started() const { return camera_ || nvr_push_; }
    void* self() { return &self_; }
    void stop()
    {
        ipc_dev_update_delete(camera_);
        nvr_dev_update_delete(nvr_push_);
        camera_ = nullptr;
        nvr_push_ = nullptr;
    }

private:
    Kind kind_;
    _tDevHandleInfo self_{};
    std::unique_ptr<tNVRDev> nvr_;
    tIpcUpdateMng* camera_ = nullptr;
    tNvrUpdateMng* nvr_push_ = nullptr;
};

// A push deleted from inside its own progress callback: its thread cannot join itself, so
// the delete is refused there and frees nothing the thread still uses; the delete from
// outside then ends the thread and frees the push.
TEST_F(PushTest, DeleteFromItsOwnCallbackIsRefusedAndFreesNothing)
{
    FirmwareFace face(device(1));
    std::string file = dir_.make_file("own.bin", 10000, 1);
    struct Own {
        std::atomic<tIpcUpdateMng*> push{nullptr};
        std::atomic<int> result{1};
        std::atomic<bool> asked{false};
    } own;
    tUpdateCallback cb{};
    cb.user = &own;
    cb.fnProgress = [](void* user, void*, int) {
        Own* o = static_cast<Own*>(user);
        if (o->asked.load()) {
            return;
        }
        ASSERT_TRUE(wait_until([o] { return o->push.load() != nullptr; }));
        o->result = ipc_dev_update_delete(o->push.load());
        o->asked = true;
    };
    tIpcUpdateRequest r{};
    snprintf(r.address, sizeof(r.address), "%s", face.ip().c_str());
    snprintf(r.path, sizeof(r.path), "%s", file.c_str());
    own.push = ipc_dev_update_create(&r, &cb);
    ASSERT_NE(nullptr, own.push.load());
    ASSERT_TRUE(wait_until([&] { return own.asked.load(); }));
    EXPECT_EQ(-1, own.result.load());
    EXPECT_EQ(0, ipc_dev_update_delete(own.push.load()));
    EXPECT_EQ(0, threads_named("ipcUpdateScher"));
}

// The file arrives whole and unchanged, the device saw the end of the transfer, and the
// progress runs from 0 to 100: in the steps of 2,048-byte blocks for a camera and of
// 23,360-byte blocks for an NVR (the bytes sent before each block x 100 / size).
TEST_F(PushTest, EveryByteArrivesWithTheProgressOfItsKind)
{
    struct Case {
        Kind kind;
        size_t size;
        bool slow_reader;
        std::vector<int> progress;  // empty: rising from 0 to 100, whatever the steps
    } cases[] = {
        {Kind::Camera, 10000, false, {0, 20, 40, 61, 81, 100}},
        {Kind::Nvr, 100000, false, {0, 23, 46, 70, 93, 100}},
        {Kind::Camera, 0, false, {0, 100}},
        {Kind::Nvr, 0, false, {0, 100}},
        {Kind::Camera, 3 * kMiB + 17, false, {}},
        {Kind::Nvr, 3 * kMiB + 17, false, {}},
        {Kind::Camera, 2 * kMiB, true, {}},
        {Kind::Nvr, 2 * kMiB, true, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        SCOPED_TRACE(std::string(name(c.kind)) + " " + std::to_string(c.size) + (c.slow_reader ? " slow" : ""));
        FirmwareFace face(device(n));
        if (c.slow_reader) {
            face.read_slowly(64 * 1024, 5);
        }
        std::string file = dir_.make_file("fw" + std::to_string(n) + ".bin", c.size, static_cast<uint32_t>(n));
        PushRecorder rec;
        Push push(c.kind, face.ip(), file, rec);
        ASSERT_TRUE(push.started());
        ASSERT_TRUE(rec.wait_end());
        EXPECT_TRUE(rec.errors().empty());
        auto progress = rec.progress();
        if (!c.progress.empty()) {
            EXPECT_EQ(c.progress, progress);
        }
        ASSERT_GE(progress.size(), 2u);
        EXPECT_EQ(0, progress.front());
        EXPECT_EQ(100, progress.back());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.end(), std::adjacent_find(progress.begin(), progress.end())) << "each value once";
        for (const auto& call : rec.calls()) {
            EXPECT_EQ(push.self(), call.handle);
        }
        ASSERT_TRUE(face.wait_ended(1));
        auto t = face.transfers();
        ASSERT_EQ(1u, t.size());
        EXPECT_TRUE(t[0].whole);
        EXPECT_EQ(c.size, t[0].bytes);
        EXPECT_EQ(sha256_of(file), sha256_of(t[0].path));
    }
}

// Each failure of the device or of the file ends in exactly one error callback with its
// code and no progress 100, for both kinds of push. A reset mid-transfer must not raise
// SIGPIPE, which would end this test program.
TEST_F(PushTest, EveryFailureGivesOneErrorAndNoHundred)
{
    struct Case {
        const char* what;
        int code;
        void (*arrange)(FirmwareFace&);
        bool refuse = false;
        const char* file = "big";  // "big", "small", "missing" or "folder"
    } cases[] = {
        {"refused", UPDATE_ERROR_SEND, [](FirmwareFace&) {}, true},
        {"reset mid-transfer", UPDATE_ERROR_SEND, [](FirmwareFace& f) { f.reset_after(kMiB); }},
        {"closed mid-transfer", UPDATE_ERROR_SEND, [](FirmwareFace& f) { f.close_after(kMiB); }},
        {"stalled reader", UPDATE_ERROR_SEND, [](FirmwareFace& f) { f.stop_reading_after(kMiB); }},
        // All of it fits the buffers: only the end of the transfer can tell.
        {"closed before the end", UPDATE_ERROR_SEND, [](FirmwareFace& f) { f.close_after(4000); }, false, "small"},
        {"stalled before the end", UPDATE_ERROR_SEND, [](FirmwareFace& f) { f.stop_reading_after(4000); }, false,
         "small"},
        {"missing file", UPDATE_ERROR_STAT, [](FirmwareFace&) {}, false, "missing"},
        {"not a file", UPDATE_ERROR_OPEN, [](FirmwareFace&) {}, false, "folder"},
    };
    // More than the buffers of both ends hold, so a device that stops reading is noticed
    // while sending.
    std::string big = dir_.make_file("big.bin", 24 * kMiB);
    std::string small = dir_.make_file("small.bin", 10000);
    std::string folder = dir_.path() + "/folder.bin";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    int n = 0;
    for (Kind kind : {Kind::Camera, Kind::Nvr}) {
        for (const auto& c : cases) {
            ++n;
            SCOPED_TRACE(std::string(name(kind)) + " " + c.what);
            FirmwareFace face(device(n, c.refuse));
            c.arrange(face);
            std::string kind_of_file = c.file;
            std::string file = kind_of_file == "big"       ? big
                               : kind_of_file == "small"   ? small
                               : kind_of_file == "missing" ? dir_.path() + "/missing.bin"
                                                           : folder;
            PushRecorder rec;
            Push push(kind, face.ip(), file, rec);
            ASSERT_TRUE(push.started());
            ASSERT_TRUE(rec.wait_end());
            push.stop();  // every callback has come once this returns
            EXPECT_EQ(std::vector<int>{c.code}, rec.errors());
            auto progress = rec.progress();
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(0, progress.front());
            EXPECT_EQ(progress.end(), std::find(progress.begin(), progress.end(), 100));
        }
    }
}

// A file cut shorter while it is sent was not sent whole: the device got less than the
// size it was promised, and the push says so.
TEST_F(PushTest, FileThatShrinksDuringThePushFails)
{
    tFirmwarePushLimits patient = {2000, 30000, 30000};
    firmware_push_set_limits(&patient);
    int n = 0;
    for (Kind kind : {Kind::Camera, Kind::Nvr}) {
        ++n;
        SCOPED_TRACE(name(kind));
        FirmwareFace face(device(n));
        face.stop_reading_after(kMiB);
        std::string file = dir_.make_file("shrinks" + std::to_string(n) + ".bin", 48 * kMiB);
        PushRecorder rec;
        Push push(kind, face.ip(), file, rec);
        ASSERT_TRUE(face.wait_received(kMiB));
        // The push is held at about 1 MiB plus what the buffers take, far below the cut.
        ASSERT_EQ(0, truncate(file.c_str(), 24 * kMiB));
        face.resume_reading();
        ASSERT_TRUE(rec.wait_end());
        EXPECT_EQ(std::vector<int>{UPDATE_ERROR_OPEN}, rec.errors());
        auto progress = rec.progress();
        EXPECT_EQ(progress.end(), std::find(progress.begin(), progress.end(), 100));
        // The device is told by a reset that its file is incomplete.
        ASSERT_TRUE(face.wait_ended(1));
        auto t = face.transfers()[0];
        EXPECT_TRUE(t.reset);
        EXPECT_FALSE(t.whole);
        EXPECT_LE(t.bytes, 24 * kMiB);
    }
}

// Deleting a push that waits on a device that stopped reading ends it at once, with no
// callback afterwards, however long the push would have waited.
TEST_F(PushTest, DeletingARunningPushStopsIt)
{
    tFirmwarePushLimits patient = {60000, 60000, 60000};
    firmware_push_set_limits(&patient);
    int n = 0;
    for (Kind kind : {Kind::Camera, Kind::Nvr}) {
        ++n;
        SCOPED_TRACE(name(kind));
        FirmwareFace face(device(n));
        face.stop_reading_after(kMiB);
        std::string file = dir_.make_file("stopped" + std::to_string(n) + ".bin", 24 * kMiB);
        PushRecorder rec;
        Push push(kind, face.ip(), file, rec);
        ASSERT_TRUE(face.wait_received(kMiB));
        auto deleted = std::async(std::launch::async, [&] { push.stop(); });
        // A guard against a hang, not a measure of speed: the push would wait a minute.
        ASSERT_EQ(std::future_status::ready, deleted.wait_for(30s));
        EXPECT_TRUE(rec.errors().empty());
        auto progress = rec.progress();
        EXPECT_EQ(progress.end(), std::find(progress.begin(), progress.end(), 100));
        ASSERT_TRUE(face.wait_ended(1)) << "the transfer was aborted";
        EXPECT_TRUE(face.transfers()[0].reset);
    }
}

// Fifty devices updated at once, half cameras and half NVRs, each with its own file:
// every one gets its own file whole.
TEST_F(PushTest, FiftyPushesInParallelAllArriveWhole)
{
    const int kDevices = 50;
    std::vector<std::unique_ptr<FirmwareFace>> faces;
    std::vector<std::string> files;
    std::vector<std::unique_ptr<PushRecorder>> recs;
    std::vector<std::unique_ptr<Push>> pushes;
    for (int i = 1; i <= kDevices; ++i) {
        faces.push_back(std::make_unique<FirmwareFace>(device(i)));
        files.push_back(dir_.make_file("fw" + std::to_string(i) + ".bin", kMiB + static_cast<size_t>(i) * 4099,
                                       static_cast<uint32_t>(i)));
    }
    for (int i = 0; i < kDevices; ++i) {
        recs.push_back(std::make_unique<PushRecorder>());
        pushes.push_back(std::make_unique<Push>(i % 2 ? Kind::Nvr : Kind::Camera, faces[i]->ip(), files[i], *recs[i]));
        ASSERT_TRUE(pushes.back()->started());
    }
    for (int i = 0; i < kDevices; ++i) {
        SCOPED_TRACE(device_ip(i + 1));
        ASSERT_TRUE(recs[i]->wait_end());
        EXPECT_TRUE(recs[i]->errors().empty());
        EXPECT_EQ(100, recs[i]->progress().back());
        ASSERT_TRUE(faces[i]->wait_ended(1));
        auto t = faces[i]->transfers();
        ASSERT_EQ(1u, t.size());
        EXPECT_EQ(sha256_of(files[i]), sha256_of(t[0].path));
    }
}

TEST_F(PushTest, RequestsThatCannotBeSentAreRefused)
{
    PushRecorder rec;
    tUpdateCallback cb = rec.callback();
    tIpcUpdateRequest camera{};
    snprintf(camera.address, sizeof(camera.address), "%s", "127.0.0.1");
    memset(camera.path, 'p', sizeof(camera.path));  // no end inside the field
    EXPECT_EQ(nullptr, ipc_dev_update_create(&camera, &cb));
    EXPECT_EQ(nullptr, ipc_dev_update_create(nullptr, &cb));
    tNvrUpdateRequest nvr{};
    snprintf(nvr.path, sizeof(nvr.path), "%s", "/tmp/fw.bin");
    EXPECT_EQ(nullptr, nvr_dev_update_create(&nvr, &cb)) << "no NVR record";
    ipc_dev_update_delete(nullptr);
    nvr_dev_update_delete(nullptr);
    EXPECT_TRUE(rec.calls().empty());
}

}  // namespace
}  // namespace vs::test
