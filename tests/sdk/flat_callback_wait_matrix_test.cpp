// Every call that waits for an answer or starts something, made from inside every kind of
// callback of the flat interface (the rows of the callback matrix): its own stream's or
// playback's snapshot; VXP text and configuration of its own device, of a camera whose
// commands the RTSP thread of the callback's source carries, and of another camera; an NVR
// command; its own (or another) playback's controls; searches of every kind (a search's own
// restart included); stream, talk and playback opens; a login. In every cell the call returns within
// its bound with the answer the same call gets from the test's thread, and the device
// received exactly what that call sent it; or the call is refused at once with its failure,
// one "<call> from a callback refused" line and nothing sent (never a camera alarm's
// commands and configuration, nor those of a camera on an RTSP playback's session thread from
// its event: no callback runs on an RTSP thread, so each may use any camera). The callbacks go on
// afterwards, everything is given back, and the SDK's shutdown leaves no thread, handle or
// ring behind (run under ASan and TSan).
//
// One program per row: the SDK, the subject and its peers are started once for all its
// cells, and each cell is made once. The faults these cells find are not races that a
// repeat might miss: a call that waits for the thread it runs on, or for a lock that thread
// holds, hangs or times out every time, and the races go to the sanitizers.
//
// A row's own device: the stream's, the playback's (an NVR playback's NVR), the alarm's
// camera or cloud device, the recording's and the push's camera. Left out, where the pair
// cannot exist:
// - OwnSnapshot for the alarms, the searches, the recording and the push: their callbacks
//   have no stream of their own.
// - VXP text and configuration of the own device for the searches: their results belong to
//   no device.
// - VXP text and configuration of a camera on the source's RTSP thread, for every row but the
//   LAN camera's alarm (the alarming camera's thread) and the RTSP playbacks' events (the
//   thread of the playback's session, which failed there; the event comes from the
//   playback's decoder): the other sources are no RTSP session, or their callbacks hand on
//   what no session of theirs reported (pictures and audio from the decoders, the live
//   streams' events, the cloud's, the searches', the recorder's and the push's).
// - SearchOwnRestart for every row but the searches: only a search has a search of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vex_HandleTable.h"
#include "callback_matrix_rows.h"
#include "callback_wait_peers.h"
#include "config_manage.h"
#include "config_records.h"
#include "playback_stream.h"
#include "search_sink.h"
#include "shmbuf_mng.h"
#include "temp_dir.h"

namespace vs::test {
namespace {

enum class Call {
    OwnSnapshot,
    VxpTextOwn,
    VxpTextSameThread,
    VxpTextOther,
    ConfigGetOwn,
    ConfigGetSameThread,
    ConfigGetOther,
    ConfigSetOwn,
    ConfigSetSameThread,
    ConfigSetOther,
    NvrCommand,
    PlaybackPauseResume,
    PlaybackSeek,
    PlaybackPosition,
    SearchLan,
    SearchOnvif,
    SearchCloud,
    SearchOwnRestart,
    StreamOpen,
    TalkOpen,
    PlaybackOpen,
    Login,
};
constexpr const char* kCallNames[] = {
    "OwnSnapshot",   "VxpTextOwn",   "VxpTextSameThread",   "VxpTextOther",       "ConfigGetOwn",
    "ConfigGetSameThread", "ConfigGetOther", "ConfigSetOwn", "ConfigSetSameThread", "ConfigSetOther",
    "NvrCommand",    "PlaybackPauseResume", "PlaybackSeek", "PlaybackPosition", "SearchLan",
    "SearchOnvif",   "SearchCloud",  "SearchOwnRestart",    "StreamOpen",         "TalkOpen",
    "PlaybackOpen",  "Login"};
constexpr int kCalls = static_cast<int>(sizeof kCallNames / sizeof kCallNames[0]);

enum class Target { None, Own, SameThread, Other };

Target target_of(Call call)
{
    switch (call) {
    case Call::VxpTextOwn:
    case Call::ConfigGetOwn:
    case Call::ConfigSetOwn:
        return Target::Own;
    case Call::VxpTextSameThread:
    case Call::ConfigGetSameThread:
    case Call::ConfigSetSameThread:
        return Target::SameThread;
    case Call::VxpTextOther:
    case Call::ConfigGetOther:
    case Call::ConfigSetOther:
        return Target::Other;
    default:
        return Target::None;
    }
}

// Rows whose callbacks report on an RTSP session, whose thread carries other cameras' commands:
// the alarming camera's, an RTSP playback's session failure.
bool reports_an_rtsp_session(const Row& row)
{
    return row.source == Source::CameraAlarm ||
           (row.callback == Callback::Event && (row.source == Source::CameraPlayback || row.source == Source::NvrPlayback));
}

bool has_own_stream(Source s) { return is_stream(s) || is_playback(s); }

// The pairs that exist (see the list at the top).
bool applies(const Row& row, Call call)
{
    if (call == Call::OwnSnapshot)
        return has_own_stream(row.source);
    if (call == Call::SearchOwnRestart)
        return is_search(row.source);
    switch (target_of(call)) {
    case Target::Own:
        return !is_search(row.source);
    case Target::SameThread:
        return reports_an_rtsp_session(row);
    default:
        return true;
    }
}

std::vector<Call> calls(const Row& row)
{
    std::vector<Call> out;
    for (int c = 0; c < kCalls; c++)
        if (applies(row, static_cast<Call>(c)))
            out.push_back(static_cast<Call>(c));
    return out;
}

// A camera's alarm handler may use its own camera and any other, a playback's event handler
// any camera on the thread of its session: their commands and configuration are answered
// there, never refused.
bool must_answer(const Row& row, Call call)
{
    if (row.source == Source::CameraAlarm)
        return target_of(call) != Target::None;
    return reports_an_rtsp_session(row) && target_of(call) == Target::SameThread;
}

// The name the call's refusal line gives it, and the failure it returns then.
struct Refusal {
    const char* call;
    int result;
};

Refusal refusal_of(Call call, Source source)
{
    switch (call) {
    case Call::OwnSnapshot:
        return is_stream(source) ? Refusal{"Vex_DevStream_CaptureJpg", 0} : Refusal{"playback CaptureJpg", -1};
    case Call::VxpTextOwn:
    case Call::VxpTextSameThread:
    case Call::VxpTextOther:
        return {"Vex_Dev_SendVxpText", VEX_VXP_TEXT_REFUSED};
    case Call::ConfigGetOwn:
    case Call::ConfigGetSameThread:
    case Call::ConfigGetOther:
        return {"Vex_Dev_ConfigGet", -1};
    case Call::ConfigSetOwn:
    case Call::ConfigSetSameThread:
    case Call::ConfigSetOther:
        return {"Vex_Dev_ConfigSet", -1};
    case Call::NvrCommand:
        return {"Vex_Dev_NvrConfigGet", -1};
    case Call::PlaybackPauseResume:
        return {"playback Pause", -1};
    case Call::PlaybackSeek:
        return {"playback Seek", -1};
    case Call::PlaybackPosition:
        return {"playback GetPos", -1};
    case Call::SearchLan:
    case Call::SearchOnvif:
    case Call::SearchCloud:
    case Call::SearchOwnRestart:
        return {"Vex_SearchDev_Start", -1};
    case Call::StreamOpen:
        return {"Vex_DevStream_Open", 0};
    case Call::TalkOpen:
        return {"Vex_Dev_TalkOpen", 0};
    case Call::PlaybackOpen:
        return {"playback Open", -1};
    case Call::Login:
        return {"Vex_Dev_Login", 0};
    }
    return {"", 0};
}

// The longest each call may take, from its header: the VXP text's own time-out, a camera's
// command (1.6 s per command, a configuration may take several), an NVR's (about 3 s), a
// playback's parameter request (1.5 s), a snapshot's wait for its picture (3 s), a talk
// channel's connection (3 s); the rest return at once. A starved process gets the same
// room on top as every other wait of the suite.
constexpr int kVxpTimeoutMs = 2000;

int bound_ms(Call call)
{
    switch (call) {
    case Call::VxpTextOwn:
    case Call::VxpTextSameThread:
    case Call::VxpTextOther:
        return kVxpTimeoutMs;
    case Call::ConfigGetOwn:
    case Call::ConfigGetSameThread:
    case Call::ConfigGetOther:
    case Call::ConfigSetOwn:
    case Call::ConfigSetSameThread:
    case Call::ConfigSetOther:
        return 3 * 1600;
    case Call::NvrCommand:
        return 3000;
    case Call::PlaybackSeek:
    case Call::PlaybackPosition:
        return 1500;
    case Call::OwnSnapshot:
    case Call::TalkOpen:
        return 3000;
    default:
        return 0;
    }
}

// What one call gave: its result, what else it answered (a reply, a record, a position), what
// its device received meanwhile, and how long it took.
struct Answer {
    int result = kNone;
    std::string text;
    std::vector<std::string> sent;
    long ms = 0;
    size_t outcomesBefore = 0;  // a stream's snapshot outcomes before the call
    static constexpr int kNone = -1000;
};

// Short of the programs' CTest time-out (600 s). A row whose every cell starts its subject
// again (a playback's event) took up to 255 s under a sanitizer on a loaded machine.
constexpr std::chrono::seconds kProgramLimit{580};

// What the device received from index from on, less the renewals of an ONVIF device's event
// subscription: the SDK sends those on its own timer (every 58 s), whichever call runs then.
std::vector<std::string> after(const std::vector<std::string>& all, size_t from)
{
    if (from > all.size())
        return {"(fewer than before)"};
    std::vector<std::string> sent;
    for (size_t i = from; i < all.size(); i++)
        if (all[i] != "events.Renew")
            sent.push_back(all[i]);
    return sent;
}

std::string bytes_of(const void* record, size_t size)
{
    return std::string(static_cast<const char*>(record), size);
}

class FlatCallbackWaitMatrix : public FlatSdk, public ::testing::WithParamInterface<Row> {
protected:
    const Row& row() const { return GetParam(); }

    // ---- peers ----

    void make_peers()
    {
        const Source s = row().source;
        cameras_ = std::make_unique<Cameras>(reports_an_rtsp_session(row()));
        if (reports_an_rtsp_session(row()) && row().source != Source::CameraAlarm)
            note_session_thread_camera();
        if (::testing::Test::HasFatalFailure())
            return;
        const int server = cameras_->camera().server_port();
        if (s != Source::NvrPlayback)
            nvr_ = std::make_unique<PeerNvr>();
        if (!is_playback(s))
            playback_ = std::make_unique<PeerPlayback>(cameras_->logins().front().dev, server);
        else if (s == Source::CloudPlayback)
            recordings_ = std::make_unique<RecordingService>(server);
        if (s != Source::Search)
            lan_ = std::make_unique<SearchLan>(*ns_);
        onvif_ = std::make_unique<OnvifDiscovery>();
    }
    // The cloud session the cloud search needs: the subject's own, or one of the peers'
    // (made before the subject starts the SDK's cloud layer, whose library it resets).
    void make_cloud_peer()
    {
        if (!is_cloud(row().source)) {
            cloud_ = std::make_unique<CloudSession>();
            cloud_->open("cam-peer");
            cloud_->sign_in();
        }
    }
    void drop_peers()
    {
        playback_set_test_hooks(nullptr);
        playback_.reset();
        nvr_.reset();
        cameras_.reset();
        if (cloud_)
            cloud_->close();
        cloud_.reset();
        recordings_.reset();
        onvif_.reset();
        lan_.reset();
    }
    // The recordings a playback opens: the peer playback's, the playback subject's, or (for
    // a cloud playback) the peers' own.
    RecordingService& recordings()
    {
        if (playback_)
            return playback_->service();
        if (recordings_)
            return *recordings_;
        if (row().source == Source::CameraPlayback)
            return static_cast<CameraPlayback&>(*subject_).service();
        return static_cast<NvrPlayback&>(*subject_).service();
    }

    // ---- the call's device ----

    struct Device {
        VexDevHandle dev = nullptr;
        std::function<std::vector<std::string>()> received;
    };

    // A playback's session fails on its RTSP thread: the camera whose commands that thread
    // carries is noted there, before the event is posted.
    void note_session_thread_camera()
    {
        static FlatCallbackWaitMatrix* self;
        self = this;
        static const playback_test_hooks hooks = {nullptr, [] {
                                                      self->sessionThreadCamera_ = self->cameras_->find(
                                                          [](const vs_scheduler_t* t) { return vs_scheduler_is_self(t) != 0; });
                                                  },
                                                  nullptr};
        playback_set_test_hooks(&hooks);
    }

    // The device a cell's call reaches, chosen inside the callback for the camera on the
    // source's RTSP thread (or not on it).
    Device device_for(Target target)
    {
        switch (target) {
        case Target::Own:
            return {subject_->device(), [this] { return subject_->received(); }};
        case Target::SameThread:
        case Target::Other: {
            const bool same = target == Target::SameThread;
            const vs_scheduler_t* source = nullptr;
            if (row().source == Source::CameraAlarm)
                source = command_thread(subject_->device());
            else if (reports_an_rtsp_session(row()))
                source = command_thread(sessionThreadCamera_.load());
            VexDevHandle dev = cameras_->find([&](const vs_scheduler_t* t) {
                const bool on = source ? t == source : vs_scheduler_is_self(t) != 0;
                return on == same;
            });
            return {dev, [this] { return cameras_->received(); }};
        }
        default:
            return {};
        }
    }

    // ---- the calls ----

    // The playback the controls reach: the subject's own, or the peer's.
    vex::VPlayBackDev& controlled()
    {
        return playback_ ? playback_->playback() : *static_cast<PlaybackSubject&>(*subject_).playback();
    }
    std::vector<std::string> control_exchanges()
    {
        std::vector<std::string> out;
        if (row().source == Source::CloudPlayback) {
            for (const std::string& c : linkv_control::calls())
                if (c.find("LinkV_Stream_Pause") == 0 || c.find("LinkV_Stream_Seek") == 0)
                    out.push_back(c);
            return out;
        }
        for (const CommandRelay::Answered& a : recordings().parameters())
            out.push_back(a.method + " " + a.body);
        return out;
    }

    // Runs the cell's call; device is the one chosen (for the calls that reach one), jpg the
    // snapshot's file, opened collects what the call opened for the follow-up.
    Answer run(Call call, const Device& device, const std::string& jpg)
    {
        Answer a;
        std::function<std::vector<std::string>()> received = device.received;
        if (call == Call::PlaybackPauseResume || call == Call::PlaybackSeek || call == Call::PlaybackPosition)
            received = [this] { return control_exchanges(); };
        else if (call == Call::NvrCommand)
            received = [this] { return nvr_commands(nvr()); };
        opened_ = std::make_unique<Opened>();
        if (call == Call::OwnSnapshot && is_stream(row().source))
            a.outcomesBefore = snapshot_outcomes().size();
        const size_t before = received ? received().size() : 0;
        const auto began = std::chrono::steady_clock::now();
        a.result = perform(call, device.dev, jpg, a.text);
        a.ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
        if (received)
            a.sent = after(received(), before);
        return a;
    }

    FakeNvrProtocol& nvr() { return nvr_ ? nvr_->nvr() : static_cast<NvrPlayback&>(*subject_).nvr(); }
    VexDevHandle nvr_device() { return nvr_ ? nvr_->device() : subject_->device(); }

    int perform(Call call, VexDevHandle dev, const std::string& jpg, std::string& text)
    {
        const Source s = row().source;
        switch (call) {
        case Call::OwnSnapshot:
            if (is_stream(s))
                return Vex_DevStream_CaptureJpg(static_cast<FlatStream&>(*subject_).stream(), jpg.c_str());
            return static_cast<PlaybackSubject&>(*subject_).playback()->CaptureJpg(jpg.c_str());
        case Call::VxpTextOwn:
        case Call::VxpTextSameThread:
        case Call::VxpTextOther: {
            char reply[1024] = "untouched";
            const int r = Vex_Dev_SendVxpText(dev, kVxpCommand, reply, sizeof reply, kVxpTimeoutMs);
            text = reply;
            return r;
        }
        case Call::ConfigGetOwn:
        case Call::ConfigGetSameThread:
        case Call::ConfigGetOther: {
            tImageCfg image{};
            image.cfgSize = sizeof image;
            const int r = Vex_Dev_ConfigGet(dev, IPC_CONF_GET_IMAGE, &image);
            text = bytes_of(&image, sizeof image);
            return r;
        }
        case Call::ConfigSetOwn:
        case Call::ConfigSetSameThread:
        case Call::ConfigSetOther:
            return Vex_Dev_ConfigSet(dev, IPC_CONF_SET_IMAGE, &image_);
        case Call::NvrCommand: {
            unsigned char out[136] = {};
            const int r = Vex_Dev_NvrConfigGet(nvr_device(), kNvrInfo, nullptr, out);
            text = bytes_of(out, sizeof out);
            return r;
        }
        case Call::PlaybackPauseResume: {
            vex::VPlayBackDev& pb = controlled();
            const int paused = pb.Pause(true);
            text = std::to_string(pb.Pause(false));
            return paused;
        }
        case Call::PlaybackSeek:
            return controlled().Seek(kSeekTo);
        case Call::PlaybackPosition:
            return controlled().GetPos();
        case Call::SearchLan:
        case Call::SearchOnvif:
        case Call::SearchCloud: {
            VexSearchHandle search = Vex_SearchDev_Create();
            opened_->search = search;
            const int kind = call == Call::SearchLan ? SEARCH_TYPE_IPC : call == Call::SearchOnvif ? SEARCH_TYPE_ONVIF : SEARCH_TYPE_CLOUD;
            opened_->searchCb = opened_->searchSink.callback();
            return Vex_SearchDev_Start(search, kind, &opened_->searchCb);
        }
        case Call::SearchOwnRestart:
            return static_cast<SearchSubject&>(*subject_).restart();
        case Call::StreamOpen: {
            opened_->streamCb = opened_->streamSink.callbacks();
            opened_->stream = Vex_DevStream_Open(cameras_->logins().front().dev, STREAM_TYPE_MAIN, &opened_->streamCb);
            return opened_->stream ? 1 : 0;
        }
        case Call::TalkOpen:
            opened_->talk = Vex_Dev_TalkOpen(cameras_->logins().front().dev);
            return opened_->talk ? (opened_->talk->subHandle ? 1 : 2) : 0;
        case Call::PlaybackOpen: {
            opened_->playback = std::make_unique<vex::QIpc_PlayBackDev>(layer_of(cameras_->logins().front().dev));
            opened_->playbackCb = opened_->playbackSink.callbacks();
            return opened_->playback->Open(PeerPlayback::request(), &opened_->playbackCb);
        }
        case Call::Login: {
            tDevLoginInfo info = cameras_->info("CAM-LOGIN-" + std::to_string(++logins_));
            opened_->login = Vex_Dev_Login(&info);
            return opened_->login ? 1 : 0;
        }
        }
        return Answer::kNone;
    }

    // What the call opened, checked on the test's thread and given back.
    struct Opened {
        VexSearchHandle search = nullptr;
        SearchSink searchSink;
        tSearchCallback searchCb{};
        VexStreamHandle stream = nullptr;
        StreamSink streamSink;
        tStreamCallback streamCb{};
        _tDevHandleInfo* talk = nullptr;
        std::unique_ptr<vex::VPlayBackDev> playback;
        StreamSink playbackSink;
        tStreamCallback playbackCb{};
        VexDevHandle login = nullptr;
    };

    // The follow-up of a start: what it started works. Adds to text what a call from any
    // thread finds, and gives it all back.
    void follow_up(Call call, std::string& text)
    {
        Opened& o = *opened_;
        switch (call) {
        case Call::OwnSnapshot:
            break;
        case Call::SearchLan:
            if (o.search)
                text += found(o.searchSink, SEARCH_TYPE_IPC, SearchLan::kCameraId) ? "found the camera" : "found nothing";
            break;
        case Call::SearchOnvif:
            if (o.search)
                text += found(o.searchSink, SEARCH_TYPE_ONVIF, OnvifDiscovery::kUuid) ? "found the device" : "found nothing";
            break;
        case Call::SearchCloud:
            // Reported before the start returned.
            for (const tSearchResult& r : o.searchSink.results())
                text += std::string(r.cloud.iotId) + ";";
            break;
        case Call::StreamOpen:
            if (o.stream)
                text += eventually([&] { return o.streamSink.pictures() >= 3; }) ? "pictures" : "no pictures";
            break;
        case Call::TalkOpen:
            if (o.talk && o.talk->subHandle) {
                static const uint8_t pcm[320] = {};
                const int sent = Vex_Dev_TalkSend(o.talk, pcm, sizeof pcm);
                text += std::to_string(sent) + " " + std::to_string(talk_->wait_bytes(sizeof pcm).size()) + " bytes";
            }
            break;
        case Call::PlaybackOpen:
            if (o.playback)
                text += eventually([&] { return o.playbackSink.pictures() >= 3; }) ? "pictures" : "no pictures";
            break;
        case Call::Login:
            if (o.login)
                text += eventually([&] { return Vex_Dev_GetState(o.login) == VEX_STATE_CONNECTED; }) ? "connected"
                                                                                                     : "not connected";
            break;
        default:
            break;
        }
        give_back_opened();
    }
    void give_back_opened()
    {
        Opened& o = *opened_;
        if (o.search) {
            EXPECT_EQ(1, Vex_SearchDev_Release(o.search));
        }
        if (o.stream) {
            EXPECT_EQ(1, Vex_DevStream_Close(o.stream));
        }
        if (o.talk) {
            EXPECT_EQ(0, Vex_Dev_TalkClose(o.talk));
        }
        o.playback.reset();
        if (o.login) {
            EXPECT_EQ(0, Vex_Dev_Logout(o.login));
        }
        o.search = nullptr;
        o.stream = nullptr;
        o.talk = nullptr;
        o.login = nullptr;
    }
    static bool found(const SearchSink& sink, int type, const char* id)
    {
        return eventually([&] {
            for (const tSearchResult& r : sink.results())
                if (r.searchType == type && strcmp(type == SEARCH_TYPE_ONVIF ? r.onvif.sDevId : r.ipc.sDevId, id) == 0)
                    return true;
            return false;
        });
    }

    // A stream's snapshot outcomes (written or failed) so far.
    std::vector<int> snapshot_outcomes() const
    {
        std::vector<int> out;
        for (int e : sink_->events())
            if (e == STREAM_EVENT_SNAPSHOT_WRITTEN || e == STREAM_EVENT_SNAPSHOT_FAILED)
                out.push_back(e);
        return out;
    }
    // The outcome of the snapshot a call asked for: a stream's comes as its event (the one
    // after the outcomes seen before the call), a playback's file is written by the time
    // the call returns, or from its own picture callback, once that callback has returned.
    std::string snapshot_outcome(const Answer& a, const std::string& jpg)
    {
        if (!is_stream(row().source))
            return a.result == 0 && eventually([&] { return file_size(jpg) > 0; }) ? "written" : "";
        if (a.result != 1)
            return "";
        if (!eventually([&] { return snapshot_outcomes().size() > a.outcomesBefore; }))
            return "no outcome";
        const bool written = snapshot_outcomes()[a.outcomesBefore] == STREAM_EVENT_SNAPSHOT_WRITTEN;
        return written && file_size(jpg) > 0 ? "written" : "failed";
    }

    // ---- one cell ----

    void cell(Call call, const Watchdog& watchdog)
    {
        const std::string name = std::string(row().name) + "_" + kCallNames[static_cast<int>(call)];
        const Refusal refusal = refusal_of(call, row().source);
        const std::string refusedLine = std::string(refusal.call) + " from a callback refused";
        const size_t refusals = log().count_containing(" callback refused");
        const size_t lines = log().count_containing(refusedLine);
        if (call == Call::TalkOpen)
            talk_ = std::make_unique<TalkFace>(true, "127.0.0.1", TalkFace::kPort);
        static int marks = 0;
        const std::string mark = "wait matrix: " + name + " returned " + std::to_string(++marks);
        const std::string jpgInside = dir_.path() + "/inside-" + std::to_string(marks) + ".jpg";
        CallInCallback progress;
        Answer inside;
        Device device;
        in_next(row(), *subject_, *sink_, dir_.path() + "/event.jpg", [&] {
            progress.callback_came();
            device = device_for(target_of(call));
            // A recording reports the renewal of its device's connection: the call is made
            // once the device is connected again (on another thread), still inside the report.
            if (row().source == Source::Recording && target_of(call) == Target::Own)
                eventually([&] { return Vex_Dev_GetState(device.dev) == VEX_STATE_CONNECTED; });
            progress.call_made();
            inside = run(call, device, jpgInside);
            VS_LOG_UI_TRACE("%s\n", mark.c_str());
            progress.returned();
        });
        progress.wait_returned(watchdog, *sink_);
        // A refusal's line comes before it.
        EXPECT_TRUE(log().wait_contains(mark)) << "the call returned, but its line never came back";
        if (target_of(call) != Target::None) {
            ASSERT_NE(nullptr, device.dev) << "no device for the call";
        }
        const bool refused = log().count_containing(refusedLine) > lines;
        if (call == Call::OwnSnapshot && !refused)
            inside.text = snapshot_outcome(inside, jpgInside);
        if (!refused)
            follow_up(call, inside.text);
        else
            give_back_opened();
        talk_.reset();

        if (refused) {
            EXPECT_FALSE(must_answer(row(), call)) << "refused where the call must be answered";
            EXPECT_EQ(lines + 1, log().count_containing(refusedLine)) << refusedLine;
            EXPECT_EQ(refusals + 1, log().count_containing(" callback refused"));
            EXPECT_EQ(refusal.result, inside.result) << "refused with another result";
            EXPECT_EQ(std::vector<std::string>{}, inside.sent) << "sent although refused";
            EXPECT_LE(inside.ms, kAtOnceMs) << "a refusal that took its time";
        } else {
            EXPECT_EQ(refusals, log().count_containing(" callback refused")) << "another call refused";
            // The same call from the test's thread, to the same device.
            if (call == Call::TalkOpen)
                talk_ = std::make_unique<TalkFace>(true, "127.0.0.1", TalkFace::kPort);
            if (call == Call::SearchOwnRestart)
                static_cast<SearchSubject&>(*subject_).expect_restart_answered();
            const std::string jpgHere = dir_.path() + "/here-" + std::to_string(marks) + ".jpg";
            Answer here = run(call, device, jpgHere);
            if (call == Call::OwnSnapshot)
                here.text = snapshot_outcome(here, jpgHere);
            follow_up(call, here.text);
            talk_.reset();
            if (call == Call::OwnSnapshot && row().callback == Callback::Event && is_playback(row().source)) {
                // A playback whose session has just ended may still hand out a picture it had:
                // its snapshot is written, or fails within its bound, wherever it is asked.
                EXPECT_TRUE((inside.result == 0 && inside.text == "written") || (inside.result == -1 && inside.text == ""))
                    << inside.result << " " << inside.text;
            } else if (call == Call::PlaybackPosition && row().source == Source::CloudPlayback) {
                // A cloud playback's position is its last picture's time: it moves with the
                // pictures in real time, and is 0 after a seek until the first picture from
                // there. Wherever it is asked, it is a time of the recording.
                for (const int position : {inside.result, here.result})
                    EXPECT_TRUE(position >= 0 && position <= CloudPlayback::kSeconds)
                        << position << " is no time of the recording (inside " << inside.result << ", here "
                        << here.result << ")";
            } else if (call == Call::NvrCommand) {
                EXPECT_EQ(here.result, inside.result) << "another result than from the test's thread";
                expect_nvr_answers(inside, here);
            } else {
                EXPECT_EQ(here.result, inside.result) << "another result than from the test's thread";
                EXPECT_EQ(here.text, inside.text) << "another answer than from the test's thread";
            }
            EXPECT_EQ(here.sent, inside.sent) << "the device received other than from the test's thread";
            EXPECT_LE(inside.ms, bound_ms(call) + kAtOnceMs) << "longer than its bound";
            if (target_of(call) != Target::None && here.result == want_answered(call, device)) {
                EXPECT_EQ(1u, inside.sent.size()) << "not one command for one call";
            }
        }
        if (call == Call::SearchOwnRestart && !refused)
            static_cast<SearchSubject&>(*subject_).expect_restart_answered();
        expect_goes_on();
    }

    // What the call answers when its device took it: a LAN camera's and a cloud device's
    // commands are sent one each; NVRs and ONVIF devices take none.
    int want_answered(Call call, const Device& device)
    {
        tDevLoginInfo info{};
        Vex_Dev_GetLoginInfo(device.dev, &info);
        if (info.devType == DEV_TYPE_NVR || info.devType == DEV_TYPE_ONVIF)
            return Answer::kNone;  // another exchange: the operations are compared as they are
        switch (call) {
        case Call::VxpTextOwn:
        case Call::VxpTextSameThread:
        case Call::VxpTextOther:
            return VEX_VXP_TEXT_SUCCESS;
        default:
            return 0;
        }
    }

    // Each answer is the NVR's own reply to the request it got (replies differ by sequence).
    void expect_nvr_answers(const Answer& inside, const Answer& here)
    {
        const std::vector<NvrRequest> got = nvr().requests_of(kNvrInfo);
        ASSERT_GE(got.size(), 2u);
        const NvrRequest& first = got[got.size() - 2];
        const NvrRequest& second = got.back();
        EXPECT_EQ(bytes_of(nvr().reply_body(kNvrInfo, second.sequence, second.body).data(), 136), here.text);
        EXPECT_EQ(bytes_of(nvr().reply_body(kNvrInfo, first.sequence, first.body).data(), 136), inside.text)
            << "not the NVR's reply";
    }

    // The callbacks go on: the next picture, audio block, snapshot event, alarm, search
    // result or progress comes. A playback's event ended its session, a push's error the
    // push, a recording's report the recording and a list refresh's alarm came from a search
    // of its own: each is started again.
    void expect_goes_on()
    {
        if (restarts_each_cell()) {
            subject_->give_back();
            sink_->closed();
            EXPECT_EQ(0, subject_->late(*sink_)) << "callbacks after the give-back had returned";
            sink_ = std::make_unique<StreamSink>();
            subject_->start(*sink_);
            return;
        }
        switch (row().callback) {
        case Callback::Audio: {
            const int blocks = sink_->audioBlocks();
            EXPECT_TRUE(eventually([&] { return sink_->audioBlocks() >= blocks + 5; })) << "the audio stopped";
            break;
        }
        case Callback::Event: {
            const size_t written = count_events(STREAM_EVENT_SNAPSHOT_WRITTEN);
            EXPECT_EQ(1, Vex_DevStream_CaptureJpg(static_cast<FlatStream&>(*subject_).stream(),
                                                  (dir_.path() + "/goes-on.jpg").c_str()));
            EXPECT_TRUE(eventually([&] { return count_events(STREAM_EVENT_SNAPSHOT_WRITTEN) > written; }))
                << "no snapshot came";
            break;
        }
        default:
            EXPECT_TRUE(subject_->still_calls_back(*sink_)) << "the callbacks stopped";
            break;
        }
    }
    size_t count_events(int code) const
    {
        size_t n = 0;
        for (int e : sink_->events())
            n += e == code;
        return n;
    }
    bool restarts_each_cell() const
    {
        const Row& r = row();
        return (r.callback == Callback::Event && is_playback(r.source)) || r.callback == Callback::Error ||
               r.source == Source::Recording || r.source == Source::CloudAlarmRefresh;
    }

    static constexpr const char* kVxpCommand = "sysctrl -act list";
    static constexpr int kNvrInfo = 97;     // the NVR's device information
    static constexpr int kSeekTo = 1010;    // ten seconds into the recording
    static constexpr long kAtOnceMs = 10000;  // a starved process's room

    std::unique_ptr<Subject> subject_;
    std::unique_ptr<StreamSink> sink_ = std::make_unique<StreamSink>();
    std::unique_ptr<Cameras> cameras_;
    std::unique_ptr<PeerNvr> nvr_;
    std::unique_ptr<PeerPlayback> playback_;
    std::unique_ptr<SearchLan> lan_;
    std::unique_ptr<OnvifDiscovery> onvif_;
    std::unique_ptr<CloudSession> cloud_;
    std::unique_ptr<RecordingService> recordings_;
    std::unique_ptr<TalkFace> talk_;
    std::unique_ptr<Opened> opened_;
    tImageCfg image_{};  // what the configuration sets: the device's own values
    int logins_ = 0;
    std::atomic<VexDevHandle> sessionThreadCamera_{nullptr};  // an RTSP playback's, at its failure
    ::TempDir dir_{"vs-callback-wait-matrix"};
};

TEST_P(FlatCallbackWaitMatrix, CallAnswersAsAnywhereAndNothingIsLeft)
{
    // Named before CTest's time-out ends the program without a word.
    Watchdog program(row().name, kProgramLimit);
    wait_schedulers_named(log());
    make_cloud_peer();
    subject_ = make_subject(row(), *ns_);
    {
        Watchdog watchdog(std::string(row().name) + " set-up");
        subject_->start(*sink_);
        ASSERT_FALSE(HasFatalFailure());
        make_peers();
        ASSERT_FALSE(HasFatalFailure());
    }
    image_.cfgSize = sizeof image_;
    ASSERT_EQ(0, Vex_Dev_ConfigGet(cameras_->logins().front().dev, IPC_CONF_GET_IMAGE, &image_));
    const int handles = vex::ListedHandles();
    const int rings = shmbuf_mng_in_use();
    for (Call call : calls(row())) {
        const std::string name = std::string(row().name) + "_" + kCallNames[static_cast<int>(call)];
        SCOPED_TRACE(name);
        printf("%s starts\n", name.c_str());
        fflush(stdout);  // a sanitizer's report ends the program: it comes after its cell's name
        const auto began = std::chrono::steady_clock::now();
        Watchdog watchdog(name);
        cell(call, watchdog);
        EXPECT_TRUE(eventually([&] { return vex::ListedHandles() == handles; }))
            << vex::ListedHandles() << " handles listed, " << handles << " before";
        EXPECT_TRUE(eventually([&] { return shmbuf_mng_in_use() == rings; }))
            << shmbuf_mng_in_use() << " rings handed out, " << rings << " before";
        printf("%s: %.1f s\n", name.c_str(),
               std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    {
        Watchdog watchdog(std::string(row().name) + " shutdown");
        subject_->give_back();
        sink_->closed();
        drop_peers();
        EXPECT_EQ(0, subject_->late(*sink_)) << "callbacks after the give-back had returned";
        expect_shutdown_leaves_nothing();
        started_ = false;
        subject_.reset();
    }
    EXPECT_EQ(0, shmbuf_mng_count()) << "rings left in the pool";
}

INSTANTIATE_TEST_SUITE_P(Matrix, FlatCallbackWaitMatrix, ::testing::ValuesIn(kRows),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vs::test
