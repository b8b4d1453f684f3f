// The rows of the callback matrices: every kind of callback of the flat interface, each
// with the subject that makes it (the shutdown table's) and the way to have a function run
// inside its next callback.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "Vex_HandleTable.h"
#include "shmbuf_mng.h"
#include "shutdown_callback_subjects.h"
#include "shutdown_cloud_alarm_subjects.h"
#include "shutdown_playback_subjects.h"
#include "shutdown_stream_subjects.h"

namespace vs::test {

enum class Source {
    CameraLive,
    OnvifLive,
    CloudLive,
    CameraPlayback,
    NvrPlayback,
    CloudPlayback,
    CloudPlaybackEnd,  // the last pictures of a recording, handed out together as its stream fails
    CameraAlarm,
    CloudAlarmLibrary,  // code 25 raised on the cloud library's thread
    CloudAlarmRefresh,  // code 25 raised on the cloud layer's list-refresh timer
    Search,
    CloudSearch,  // results on the thread that starts it, inside the start
    Recording,
    Push,
};
enum class Callback { Picture, Audio, Event, Alarm, Result, Report, Progress, Error };

struct Row {
    const char* name;
    Source source;
    Callback callback;
};

// The callbacks. ONVIF devices raise alarms through the camera sessions' code, the camera
// row's. A stream's event is its snapshot's outcome; a playback's, its session's failure.
constexpr Row kRows[] = {
    {"CameraLivePicture", Source::CameraLive, Callback::Picture},
    {"CameraLiveAudio", Source::CameraLive, Callback::Audio},
    {"CameraLiveEvent", Source::CameraLive, Callback::Event},
    {"OnvifLivePicture", Source::OnvifLive, Callback::Picture},
    {"OnvifLiveAudio", Source::OnvifLive, Callback::Audio},
    {"OnvifLiveEvent", Source::OnvifLive, Callback::Event},
    {"CloudLivePicture", Source::CloudLive, Callback::Picture},
    {"CloudLiveAudio", Source::CloudLive, Callback::Audio},
    {"CloudLiveEvent", Source::CloudLive, Callback::Event},
    {"CameraPlaybackPicture", Source::CameraPlayback, Callback::Picture},
    {"CameraPlaybackAudio", Source::CameraPlayback, Callback::Audio},
    {"CameraPlaybackEvent", Source::CameraPlayback, Callback::Event},
    {"NvrPlaybackPicture", Source::NvrPlayback, Callback::Picture},
    {"NvrPlaybackAudio", Source::NvrPlayback, Callback::Audio},
    {"NvrPlaybackEvent", Source::NvrPlayback, Callback::Event},
    {"CloudPlaybackPicture", Source::CloudPlayback, Callback::Picture},
    {"CloudPlaybackAudio", Source::CloudPlayback, Callback::Audio},
    {"CloudPlaybackEvent", Source::CloudPlayback, Callback::Event},
    {"CameraAlarm", Source::CameraAlarm, Callback::Alarm},
    {"CloudAlarmLibrary", Source::CloudAlarmLibrary, Callback::Alarm},
    {"CloudAlarmRefresh", Source::CloudAlarmRefresh, Callback::Alarm},
    {"SearchResult", Source::Search, Callback::Result},
    {"CloudSearchResult", Source::CloudSearch, Callback::Result},
    {"RecordingReport", Source::Recording, Callback::Report},
    {"PushProgress", Source::Push, Callback::Progress},
    {"PushError", Source::Push, Callback::Error},
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

inline bool is_stream(Source s) { return s == Source::CameraLive || s == Source::OnvifLive || s == Source::CloudLive; }
inline bool is_playback(Source s)
{
    return s == Source::CameraPlayback || s == Source::NvrPlayback || s == Source::CloudPlayback ||
           s == Source::CloudPlaybackEnd;
}
inline bool is_cloud(Source s)
{
    return s == Source::CloudLive || s == Source::CloudPlayback || s == Source::CloudPlaybackEnd ||
           s == Source::CloudAlarmLibrary || s == Source::CloudAlarmRefresh || s == Source::CloudSearch;
}
inline bool is_search(Source s) { return s == Source::Search || s == Source::CloudSearch; }
// A LAN camera or a cloud device: the kinds with a talk channel.
inline bool device_talks(Source s) { return s != Source::OnvifLive && s != Source::NvrPlayback && !is_search(s); }

// The subject of a row. A cloud playback's event comes at its end: its recording is fed, and
// has come to its end when its stream is told finished.
inline std::unique_ptr<Subject> make_subject(const Row& row, NetNamespace& ns)
{
    switch (row.source) {
    case Source::CameraLive:
        return std::make_unique<CameraLive>();
    case Source::OnvifLive:
        return std::make_unique<OnvifLive>();
    case Source::CloudLive:
        return std::make_unique<CloudLive>(false);
    case Source::CameraPlayback:
        return std::make_unique<CameraPlayback>(ns);
    case Source::NvrPlayback:
        return std::make_unique<NvrPlayback>(ns);
    case Source::CloudPlayback:
        return std::make_unique<CloudPlayback>(row.callback == Callback::Event);
    case Source::CloudPlaybackEnd:
        return std::make_unique<CloudPlayback>(true);
    case Source::CameraAlarm:
        return std::make_unique<Alarm>(ns);
    case Source::CloudAlarmLibrary:
        return std::make_unique<CloudAlarm>(CloudAlarm::From::Library);
    case Source::CloudAlarmRefresh:
        return std::make_unique<CloudAlarm>(CloudAlarm::From::RefreshTimer);
    case Source::Search:
        return std::make_unique<Search>(ns);
    case Source::CloudSearch:
        return std::make_unique<CloudSearch>();
    case Source::Recording:
        return std::make_unique<Recording>();
    case Source::Push:
        return std::make_unique<Push>(ns);
    }
    return nullptr;
}

// Shuts the SDK down and expects nothing of it left: no thread that could call back, no
// listed handle, no ring handed out.
inline void expect_shutdown_leaves_nothing()
{
    EXPECT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
    for (const char* thread : kSdkThreads)
        EXPECT_TRUE(no_thread_named(thread)) << thread;
    EXPECT_EQ(0, vex::ListedHandles());
    EXPECT_EQ(0, shmbuf_mng_in_use()) << "rings kept past the pool's end";
}

// Has fn run inside the row's next callback of subject, whose callbacks go to sink. A
// stream's event comes from a snapshot written to snapshot; a playback's from its session
// failing.
inline void in_next(const Row& row, Subject& subject, StreamSink& sink, const std::string& snapshot,
                    std::function<void()> fn)
{
    switch (row.callback) {
    case Callback::Audio:
        sink.in_next_audio(std::move(fn));
        break;
    case Callback::Event:
        sink.in_next_event(std::move(fn));
        if (is_playback(row.source)) {
            static_cast<PlaybackSubject&>(subject).fail_session();
        } else {
            EXPECT_EQ(1, Vex_DevStream_CaptureJpg(static_cast<FlatStream&>(subject).stream(), snapshot.c_str()));
        }
        break;
    case Callback::Error:
        static_cast<vs::test::Push&>(subject).in_next_error(std::move(fn));
        break;
    default:
        subject.in_next_callback(sink, std::move(fn));
        break;
    }
}

}  // namespace vs::test
