// The callbacks of the shutdown table that are not a stream's: a LAN camera's alarms through
// the process-wide alarm callback (texts in the camera's RTSP session, from the fake camera's
// RTSP face, which answers its commands from its settings), a camera search answered by the
// fake camera site, and a firmware push to a camera's port 8006, read by the fake firmware
// face only as far as the test lets it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config_manage.h"
#include "config_records.h"
#include "firmware_face.h"
#include "firmware_push.h"
#include "netns.h"
#include "rtsp_face.h"
#include "settings_store.h"
#include "shutdown_subject.h"
#include "temp_dir.h"
#include "udp_face.h"

namespace vs::test {

// The round's sink as a kind's callbacks see it: every callback is handed on to it as a
// recording's event would be, so it is counted, counted as late once the table closed the
// sink, and runs what an order put into the next one. A callback that comes once the kind
// was given back finds no sink (it may be gone) and is kept as a stray. The kind may be
// given back from inside one of its callbacks too.
class CallbackRelay {
public:
    void attach(StreamSink& sink)
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        cb_ = sink.record_callback();
    }
    // Right after the kind's give-back returned: no callback may run any more from then on,
    // but the one that gave it back (this thread's, which holds the lock already). Once a
    // callback gave its kind back, a later detach from another thread may still meet that
    // callback finishing, and waits for it.
    void detach()
    {
        if (reporting_.load() == std::this_thread::get_id()) {
            cb_ = {};
            givenBackInside_ = true;
            return;
        }
        if (givenBackInside_.exchange(false))
            EXPECT_TRUE(eventually([&] { return running_.load() == 0; })) << "the callback that gave its kind back never returned";
        else
            EXPECT_EQ(0, running_.load()) << "a callback still ran once its give-back had returned";
        std::lock_guard<std::recursive_mutex> hold(lock_);
        cb_ = {};
    }
    // The whole of one callback: the sink's part, then then(). The lock is held throughout, so
    // a detach on another thread never leaves it on a gone sink. A call inside then() may
    // have the SDK call back again on this thread, nested (a cloud search restarted from
    // its own result reports inside the start): the lock is this thread's already.
    void report(int code, const std::function<void()>& then = nullptr)
    {
        running_++;
        {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            const std::thread::id outer = reporting_.exchange(std::this_thread::get_id());
            if (cb_.fn)
                cb_.fn(cb_.user, nullptr, code);
            else
                strays_++;
            if (then)
                then();
            reporting_ = outer;
        }
        running_--;
    }
    int strays() const { return strays_.load(); }

private:
    std::recursive_mutex lock_;
    tRecordCallback cb_{};
    std::atomic<int> running_{0}, strays_{0};
    std::atomic<std::thread::id> reporting_{};  // the thread inside report(), holding the lock
    std::atomic<bool> givenBackInside_{false};
};

// A LAN camera's alarms: the camera logged in against the fake camera's RTSP face, the alarm
// callback registered for the round, and a motion alarm sent whenever one is wanted.
class Alarm : public Subject {
public:
    explicit Alarm(NetNamespace&) : face_(std::make_shared<SettingsStore>()) {}
    ~Alarm() override
    {
        if (registered_.exchange(false))
            Vex_ClearAlarmCallback();
    }
    void start(StreamSink& sink) override
    {
        relay_.attach(sink);
        ASSERT_EQ(1, Vex_SetAlarmCallback(&Alarm::on_alarm, this));
        registered_ = true;
        info_ = login_info(0, DEV_TYPE_IPC, "CAM-ALARM", "127.0.0.1", face_.port());
        tDevLoginInfo copy = info_;
        // The face sends no pictures: without a long data limit the session would fail and
        // come back, handing the face to the sub stream meanwhile.
        dev_ = Vex_Dev_LoginEx(&copy, kNoPicturesLimitMs);
        ASSERT_NE(nullptr, dev_.load());
        ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(dev_) == VEX_STATE_CONNECTED; }))
            << "the camera did not connect to its RTSP face";
        const int before = sink.record_events();
        face_.send_alarm(kMotion);
        ASSERT_TRUE(eventually([&] { return sink.record_events() > before; })) << "no alarm reached the callback";
    }
    // The registration's give-back: once the clear returned, no alarm reaches this object.
    void close() override
    {
        if (registered_.exchange(false)) {
            EXPECT_EQ(1, Vex_ClearAlarmCallback());
        }
        relay_.detach();
    }
    void calls_after_shutdown(LogCatcher& log, const char* reason) override
    {
        char reply[64] = "untouched";
        expect_refused(
            log, "Vex_Dev_SendVxpText",
            [&] { EXPECT_EQ(VEX_VXP_TEXT_ERROR, Vex_Dev_SendVxpText(dev_, "sysctrl -act list", reply, sizeof reply, 300)); },
            reason);
        EXPECT_STREQ("untouched", reply);
        tNtpCfg ntp{};
        ntp.cfgSize = sizeof ntp;
        expect_refused(
            log, "Vex_Dev_ConfigGet", [&] { EXPECT_EQ(-1, Vex_Dev_ConfigGet(dev_, IPC_CONF_GET_NTP, &ntp)); }, reason);
        expect_refused(log, "Vex_Dev_Reconnect", [&] { EXPECT_EQ(-1, Vex_Dev_Reconnect(dev_, 1)); }, reason);
    }
    void in_next_callback(StreamSink& sink, std::function<void()> fn) override
    {
        sink.in_next_record_event(std::move(fn));
        face_.send_alarm(kMotion);
    }
    bool still_calls_back(StreamSink& sink) override
    {
        const int before = sink.record_events();
        face_.send_alarm(kMotion);
        return eventually([&] { return sink.record_events() > before; });
    }
    int late(const StreamSink& sink) const override { return sink.late() + relay_.strays(); }
    std::vector<std::string> received() const override { return face_.commands(); }
    // The registration's give-back by the caller, from any thread or from inside the alarm
    // callback: Vex_ClearAlarmCallback's result. Carried out, the relay is detached on the
    // clearing thread, as by close(), so it knows a clear from inside the callback, which does
    // not wait for that callback to return. Refused, the registration is still close()'s.
    int clear()
    {
        const bool held = registered_.exchange(false);
        const int cleared = Vex_ClearAlarmCallback();
        if (cleared == 1)
            relay_.detach();
        else
            registered_ = held;
        return cleared;
    }

private:
    static constexpr const char* kMotion = "TYPE=MOTIONDETECT";

    static void on_alarm(const char*, const char*, int code, void* user) { static_cast<Alarm*>(user)->relay_.report(code); }

    CameraRtspFace face_;
    CallbackRelay relay_;
    std::atomic<bool> registered_{false};
};

// A site for searches: its one camera shares the PC's adapter (one end of a veth pair whose
// other end only gives it a carrier) in the test's namespace, so a search's group and
// broadcast requests come back to the site on that adapter, and its answers go to the
// search over the namespace's own routes.
class SearchLan {
public:
    static constexpr const char* kPcIp = "192.168.1.5";
    static constexpr const char* kCameraIp = "192.168.1.20";
    static constexpr const char* kCameraId = "CAM-SITE";

    explicit SearchLan(NetNamespace& ns)
    {
        ns.must("ip link add " + std::string(kAdapter) + " type veth peer name " + kWire);
        ns.must("ip link set " + std::string(kWire) + " up");
        ns.must("ip link set " + std::string(kAdapter) + " up");
        // The PC's address first: the search sends from an adapter's first address.
        ns.add_address(kAdapter, std::string(kPcIp) + "/24 brd +");
        ns.add_address(kAdapter, std::string(kCameraIp) + "/24 brd +");
        site_.add(FakeCamera::wired(kCameraId, kCameraIp));
        site_.start(&ns);
    }
    // One more address of the site on its adapter, for another device's face.
    static void host(NetNamespace& ns, const char* ip) { ns.add_address(kAdapter, std::string(ip) + "/24 brd +"); }
    CameraSite& site() { return site_; }
    const CameraSite& site() const { return site_; }

private:
    static constexpr const char* kAdapter = "vs-pc0";
    static constexpr const char* kWire = "vs-wire0";

    CameraSite site_;
};

// A search: its handle, and its start asked again.
class SearchSubject : public Subject {
public:
    // The search's handle while held.
    VexSearchHandle handle() const { return search_.load(); }
    // Starts the search again for a pass of its own: Vex_SearchDev_Start's result.
    virtual int restart() = 0;
    // Expects the answer to the last restart's pass.
    virtual void expect_restart_answered() = 0;

protected:
    std::atomic<VexSearchHandle> search_{nullptr};
};

// A camera search of the site's camera.
class Search : public SearchSubject {
public:
    explicit Search(NetNamespace& ns) : lan_(ns)
    {
        // What a program logs in from the camera's answer.
        info_ = login_info(0, DEV_TYPE_IPC, SearchLan::kCameraId, SearchLan::kCameraIp, 554);
    }
    void start(StreamSink& sink) override
    {
        relay_.attach(sink);
        const size_t requests = search_requests().size();
        VexSearchHandle search = Vex_SearchDev_Create();
        ASSERT_NE(nullptr, search);
        search_ = search;
        cb_ = {&Search::on_result, nullptr, this};
        ASSERT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_IPC, &cb_));
        ASSERT_TRUE(eventually([&] { return sink.record_events() > 0; })) << "the camera's answer did not come";
        // The search's own port, from its request (recorded once the site had answered it).
        ASSERT_TRUE(eventually([&] { return search_requests().size() > requests; }))
            << "the camera answered, but the site never noted the search's request";
        port_ = local_port(search_requests().back());
        ASSERT_GT(port_, 0);
    }
    void close() override
    {
        if (VexSearchHandle search = search_.exchange(nullptr)) {
            EXPECT_EQ(1, Vex_SearchDev_Release(search));
        }
        relay_.detach();
    }
    void calls_after_shutdown(LogCatcher& log, const char* reason) override
    {
        expect_refused(
            log, "Vex_SearchDev_Start", [&] { EXPECT_EQ(0, Vex_SearchDev_Start(search_.load(), SEARCH_TYPE_IPC, &cb_)); },
            reason);
        if (strcmp(reason, kShutDown) == 0) {
            // One made while shut down does not start either (one made after a new start would).
            VexSearchHandle fresh = Vex_SearchDev_Create();
            ASSERT_NE(nullptr, fresh);
            expect_refused(log, "Vex_SearchDev_Start",
                           [&] { EXPECT_EQ(0, Vex_SearchDev_Start(fresh, SEARCH_TYPE_IPC, &cb_)); });
            EXPECT_EQ(1, Vex_SearchDev_Release(fresh));
        }
        // The held search still listens: an answer that reaches it now is taken in and dropped.
        const std::string id = unique_name("CAM-LATE-");
        ASSERT_TRUE(send_unasked(FakeCamera::wired(id, kCameraIp)));
        EXPECT_TRUE(log.wait_contains("Device-ID:" + id + "\r")) << "the held search did not read the answer";
    }
    // fn runs in an answer that the camera sends of its own accord, named for fn alone.
    // Not in the answer to a new pass: a site that reads an earlier pass's request late
    // answers it with the new pass's name, and fn would then hold the search's thread while
    // the new pass's start waits for that thread, so the test could not go on to what fn
    // waits for.
    void in_next_callback(StreamSink&, std::function<void()> fn) override
    {
        const std::string name = unique_name("UNASKED-");
        {
            std::lock_guard<std::mutex> hold(nextLock_);
            next_ = std::move(fn);
            nextName_ = name;
        }
        FakeCamera camera = FakeCamera::wired(kCameraId, kCameraIp);
        camera.set("Device-Name:", name);
        ASSERT_TRUE(send_unasked(camera));
    }
    int restart() override
    {
        const std::string name = new_pass();
        {
            std::lock_guard<std::mutex> hold(nextLock_);
            restartName_ = name;
        }
        return Vex_SearchDev_Start(search_.load(), SEARCH_TYPE_IPC, &cb_);
    }
    void expect_restart_answered() override
    {
        EXPECT_TRUE(eventually([&] {
            std::lock_guard<std::mutex> hold(nextLock_);
            for (const std::string& name : answered_)
                if (name == restartName_)
                    return true;
            return false;
        })) << "the restarted search found nothing";
    }
    bool still_calls_back(StreamSink& sink) override
    {
        const int before = sink.record_events();
        EXPECT_EQ(1, Vex_SearchDev_Start(search_.load(), SEARCH_TYPE_IPC, &cb_));
        return eventually([&] { return sink.record_events() > before; });
    }
    int late(const StreamSink& sink) const override { return sink.late() + relay_.strays(); }

private:
    static constexpr const char* kPcIp = SearchLan::kPcIp;
    static constexpr const char* kCameraIp = SearchLan::kCameraIp;
    static constexpr const char* kCameraId = SearchLan::kCameraId;

    // A name no earlier answer of this program carried, so an answer is known by it alone.
    static std::string unique_name(const char* prefix)
    {
        static std::atomic<int> names{0};
        return prefix + std::to_string(++names);
    }
    // An answer from the camera's address to the search's port, as a camera repeats its
    // answer: the search reads it whatever pass is under way.
    bool send_unasked(const FakeCamera& camera)
    {
        return lan_.site().udp().send_from(kCameraIp, kPcIp, static_cast<uint16_t>(port_), camera.search_answer());
    }
    // Names the site's camera for a new pass: the answers to a pass are told apart by it.
    std::string new_pass()
    {
        const std::string name = unique_name("PASS-");
        lan_.site().set_answer_line(kCameraId, "Device-Name:", name);
        return name;
    }

    static void on_result(const tSearchResult* result, void* user)
    {
        Search* self = static_cast<Search*>(user);
        std::function<void()> once;
        {
            std::lock_guard<std::mutex> hold(self->nextLock_);
            self->answered_.push_back(result->ipc.sName);
            if (self->next_ && self->nextName_ == result->ipc.sName) {
                once = std::move(self->next_);
                self->next_ = nullptr;
            }
        }
        self->relay_.report(0, once);
    }

    std::vector<std::string> search_requests() const
    {
        std::vector<std::string> out;
        for (const Datagram& d : lan_.site().received())
            if (d.bytes.rfind("SEARCH *HDS/1.0 ", 0) == 0)
                out.push_back(d.bytes);
        return out;
    }
    static int local_port(const std::string& request)
    {
        const size_t at = request.find("LOCALPORT=");
        return at == std::string::npos ? 0 : atoi(request.c_str() + at + strlen("LOCALPORT="));
    }

    SearchLan lan_;
    CallbackRelay relay_;
    tSearchCallback cb_{};
    int port_ = 0;
    std::mutex nextLock_;
    std::function<void()> next_;  // runs in the first answer named nextName_
    std::string nextName_;
    std::string restartName_;           // the pass of the last restart
    std::vector<std::string> answered_;  // the names of the answers, oldest first
};

// A firmware push to a LAN camera. The file is far larger than a row ever lets through: the
// face reads only as far as the test allows, so the push waits with its buffers full, and
// each further allowance makes it send on and report a few more percent.
class Push : public Subject {
public:
    explicit Push(NetNamespace&) : face_(face_options()), camera_(std::make_shared<SettingsStore>())
    {
        // A push held back longer than the default stall limit must not end on its own.
        tFirmwarePushLimits limits = {0, 10 * 60 * 1000, 0};
        firmware_push_set_limits(&limits);
        file_ = dir_.path() + "/firmware.bin";
        const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_TRUE(fd >= 0 && ftruncate(fd, kFileSize) == 0) << "no firmware file at " << file_;
        if (fd >= 0)
            ::close(fd);
    }
    ~Push() override { firmware_push_set_limits(nullptr); }
    void start(StreamSink& sink) override
    {
        relay_.attach(sink);
        face_.reset_after(FirmwareFace::kNever);  // an earlier round's error ended its connection
        conn_ = face_.transfers().size();
        allowed_ = kStep;
        face_.stop_reading_after(allowed_);
        // The camera's commands go to its RTSP face, which sends no pictures.
        info_ = login_info(0, DEV_TYPE_IPC, "CAM-PUSH", face_.ip(), camera_.port());
        tDevLoginInfo copy = info_;
        dev_ = Vex_Dev_LoginEx(&copy, kNoPicturesLimitMs);
        ASSERT_NE(nullptr, dev_.load());
        cb_ = {&Push::on_progress, &Push::on_error, this};
        _tDevHandleInfo* push = Vex_Dev_UpdateCreate(dev_, file_.c_str(), &cb_);
        ASSERT_NE(nullptr, push);
        push_ = push;
        ASSERT_TRUE(face_read_allowance()) << "the push did not reach the face";
        // Progress 0 and the percentages of what went out so far.
        ASSERT_TRUE(eventually([&] { return sink.record_events() >= 2; })) << "no progress came";
    }
    // Stops the push and waits for it.
    void close() override
    {
        if (_tDevHandleInfo* push = push_.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_UpdateFree(push));
        }
        relay_.detach();
    }
    void calls_after_shutdown(LogCatcher& log, const char* reason) override
    {
        tUpdateCallback cb{[](void* user, void*, int) { ++*static_cast<std::atomic<int>*>(user); },
                           [](void* user, void*, int) { ++*static_cast<std::atomic<int>*>(user); }, &refusedCalls_};
        _tDevHandleInfo* push = nullptr;
        expect_refused(
            log, "Vex_Dev_UpdateCreate",
            [&] {
                push = Vex_Dev_UpdateCreate(dev_, file_.c_str(), &cb);
                EXPECT_EQ(nullptr, push);
            },
            reason);
        if (push) {
            EXPECT_EQ(0, Vex_Dev_UpdateFree(push));
        }
        let_peer_send();
    }
    // The held push still runs: the face reads on, the push sends on and reaches further
    // percentages, none of which may be reported.
    void let_peer_send() override
    {
        if (push_.load()) {
            EXPECT_TRUE(read_more() && face_read_allowance()) << "the held push did not go on";
        }
    }
    void in_next_callback(StreamSink& sink, std::function<void()> fn) override
    {
        sink.in_next_record_event(std::move(fn));
        EXPECT_TRUE(read_more());
    }
    bool still_calls_back(StreamSink& sink) override
    {
        const int before = sink.record_events();
        return read_more() && eventually([&] { return sink.record_events() > before; });
    }
    // The push's record while held.
    _tDevHandleInfo* handle() const { return push_.load(); }
    // The push's record, now the caller's to give back.
    _tDevHandleInfo* take_handle() { return push_.exchange(nullptr); }
    // The firmware file the push sends (another push may send it too).
    const std::string& file() const { return file_; }
    // Runs fn inside the push's error report: the face resets the connection, which ends
    // the push.
    void in_next_error(std::function<void()> fn)
    {
        {
            std::lock_guard<std::mutex> hold(errorLock_);
            inError_ = std::move(fn);
        }
        face_.reset_after(0);
    }
    int late(const StreamSink& sink) const override { return sink.late() + relay_.strays() + refusedCalls_.load(); }
    std::vector<std::string> received() const override { return camera_.commands(); }

private:
    // Far more than the socket buffers of both ends hold, so every allowance moves the push
    // on by at least one percent of the file, and the file room for 64 of them: a row of the
    // wait matrix uses two a cell.
    static constexpr size_t kStep = 64u << 20;
    static constexpr off_t kFileSize = off_t{4} << 30;  // sparse: nothing is written

    static FirmwareFace::Options face_options()
    {
        FirmwareFace::Options o;
        o.ip = "127.0.0.1";
        return o;
    }
    static void on_progress(void* user, void*, int percent) { static_cast<Push*>(user)->relay_.report(percent); }
    static void on_error(void* user, void*, int code)
    {
        Push* self = static_cast<Push*>(user);
        std::function<void()> once;
        {
            std::lock_guard<std::mutex> hold(self->errorLock_);
            once = std::move(self->inError_);
            self->inError_ = nullptr;
        }
        self->relay_.report(-code, once);
    }

    // Two pushes' callbacks may be asked for at once.
    bool read_more()
    {
        if (face_.transfers().size() <= conn_)
            return false;
        std::lock_guard<std::mutex> hold(readLock_);
        allowed_ += kStep;
        // An allowance that lets the whole file through brings no further percentage.
        EXPECT_LT(allowed_ + kStep, static_cast<size_t>(kFileSize)) << "the firmware file is too small for the row";
        face_.stop_reading_after(allowed_);
        return true;
    }
    // The round's connection received all it may read (or ended).
    bool face_read_allowance() const
    {
        return eventually([&] {
            const std::vector<FirmwareFace::Transfer> t = face_.transfers();
            return t.size() > conn_ && (t[conn_].bytes >= allowed_ || t[conn_].reset || t[conn_].whole);
        });
    }

    ::TempDir dir_{"vs-shutdown-push"};
    std::string file_;
    FirmwareFace face_;
    CameraRtspFace camera_;
    CallbackRelay relay_;
    tUpdateCallback cb_{};
    std::atomic<_tDevHandleInfo*> push_{nullptr};
    size_t conn_ = 0;  // the round's connection among the face's
    std::mutex readLock_;
    size_t allowed_ = 0;  // read_more() changes it under readLock_
    std::atomic<int> refusedCalls_{0};  // callbacks of a push whose start was refused
    std::mutex errorLock_;
    std::function<void()> inError_;  // runs in the next error report
};

}  // namespace vs::test
