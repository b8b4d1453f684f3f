// A scripted stand-in for the device SDK, for unit tests of the program's services and
// windows: VXP replies with their result and delay per device ID and command, searches
// that deliver scripted results from a thread of their own, NVR logins with scripted
// states and command answers, and a log of every call with the thread that made it.
// Live streams, talk channels and recordings of logged-in devices are kept with their
// callbacks, so a test plays the stream's decoder: it delivers pictures, sound and events
// from a thread of its own, and closing a stream waits for a delivery in progress, as the
// SDK's close joins its decoder.
// Operations nobody scripted answer like an absent device (no reply, null handle, -1).
// Firmware pushes, once accepted, run on threads of their own that call back as the
// SDK's pushes do, each end delivered when the test says.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "devicesdk.h"
#include "event_limit.h"

namespace vs::test {

// What a camera answers to one VXP command.
struct FakeVxpReply {
    QString text;
    int result = VXP_RESULT_SUCCESS;
    int delayMs = 0;  // how long the exchange takes (the real one takes up to ~400 ms)
};

// What an NVR answers to one configuration command.
struct FakeNvrAnswer {
    int result = 0;
    QByteArray out;  // copied into the caller's buffer, cut to its size
};

// One callback of a firmware push: progress (percent) or an error (code).
struct FakePushCall {
    bool error = false;
    int value = 0;
};

// One call of the interface.
struct FakeSdkCall {
    QString operation;  // the method's name, e.g. "SendVxpCommand"
    QString deviceId;   // the device the call addressed, "" when none
    QString detail;     // the command text, or the command id and input bytes in hex
    std::thread::id thread;
    QString address;    // the address a VXP command was given for choosing the local adapter
};

class FakeDeviceSdk : public DeviceSdk {
public:
    FakeDeviceSdk();
    ~FakeDeviceSdk() override;

    // VXP: the reply to command from deviceId. A command scripted exactly wins; otherwise
    // the longest scripted command that the sent one starts with ("" for every command of
    // the device); otherwise the default, which is no reply (VXP_RESULT_NONE).
    void ScriptVxp(const QString &deviceId, const QString &command, const FakeVxpReply &reply);
    void SetDefaultVxp(const FakeVxpReply &reply);
    // NVR text commands: what SendNvrCommand returns (default 1, sent).
    void SetNvrSendResult(int result);

    // Searches: every start of kind delivers these results, in order, from a new thread.
    void ScriptSearch(int kind, const QVector<tSearchResult> &results);

    // Logins: the state a login of deviceId ends in (default DEVICE_STATE_ONLINE).
    void ScriptLogin(const QString &deviceId, int state);
    // How long every login takes on the caller's thread (default 0; an NVR's real login
    // waits for its session).
    void SetLoginDelay(int ms);
    // Runs at the start of every Login, on the caller's thread, before its delay: lets a
    // test hold a login under way.
    void SetLoginHook(std::function<void(const QString &deviceId)> hook);
    // NVR configuration answers per device and command id (unscripted: -1).
    void ScriptNvrConfig(const QString &deviceId, int command, const FakeNvrAnswer &answer);

    // The state of a device that is logged in already (GetState), for every live login of
    // deviceId.
    void SetDeviceState(const QString &deviceId, int state);
    // Cloud wake-up: GetWakeState of deviceId reports awake from its nth call on (0: never).
    void ScriptWake(const QString &deviceId, int awakeFromCall);
    // Whether TalkOpen gives a channel (default true for a logged-in device).
    void SetTalkOpens(bool opens);

    // Streams: the open ones, and deliveries to every open stream on the caller's thread
    // (each under the stream's delivery lock); the number of streams reached.
    int OpenStreams() const;
    int DeliverPicture(const tStreamVideoFrame &frame);
    int DeliverAudio(const tStreamAudioFrame &frame);
    int DeliverEvent(int code);
    // Runs at the start of every StreamClose, on the caller's thread, while the stream is
    // still open: lets a test have the decoder deliver while a close is on its way.
    void SetStreamCloseHook(std::function<void()> hook);
    // Whether the newest open stream decodes its sound (StreamEnableAudio).
    bool NewestStreamAudio() const;
    // Recordings: the open ones, and an outcome code to each of their callbacks.
    int OpenRecordings() const;
    int DeliverRecordEvent(int code);
    // Talk-back: the bytes sent through every channel so far, in order.
    QByteArray TalkBytes() const;
    int OpenTalks() const;
    // Firmware pushes: while accepted, UpdateCreate on a logged-in device starts a push
    // (default: none, a null handle), except for devices refused here. Each push reports
    // progress 0 from its own thread and then waits; while ticking, every push keeps
    // reporting rising progress below 100, as one in the middle of its transfer.
    // UpdateFree stops the push and joins its thread: no callback comes afterwards.
    void AcceptPushes(bool accept);
    void RefusePush(const QString &deviceId);
    void SetPushTicking(bool ticking);
    // The oldest live push of deviceId makes these calls, in order, on its thread; returns
    // once they were made, false when there is no such push or it was freed first.
    bool EndPush(const QString &deviceId, const QVector<FakePushCall> &calls, int timeoutMs = kEventLimitMs);
    // Runs at the start of every UpdateFree, on the caller's thread, with the push's device:
    // lets a test hold a free at the moment it is made.
    void SetUpdateFreeHook(std::function<void(const QString &deviceId)> hook);
    // Pushes started and not yet freed; frees of a handle that was not live (0 unless
    // one was freed twice).
    int LivePushes() const;
    int StaleFrees() const;

    // Runs inside every SendVxpCommand and SendVxpText, on the caller's thread, before the
    // reply is given: lets a test act at the exact moment a command is in flight.
    void SetVxpHook(std::function<void(const QString &deviceId, const QString &command)> hook);

    QVector<FakeSdkCall> Calls() const;
    QVector<FakeSdkCall> Calls(const QString &operation) const;
    // Waits until at least n calls of operation were made; false after timeoutMs (a
    // watchdog for a hang, not a measure of speed).
    bool WaitForCalls(const QString &operation, int n, int timeoutMs = kEventLimitMs) const;
    // Every login record handed to Login, in order.
    QVector<tDevLoginInfo> Logins() const;
    // Devices logged in and not yet logged out; searches not yet released.
    int LiveDevices() const;
    int LiveSearches() const;

    int Init() override;
    int UnInit() override;

    SdkSearch *SearchCreate() override;
    int SearchRelease(SdkSearch *search) override;
    int SearchStart(SdkSearch *search, int kind, const tSearchCallback &callback) override;

    int SendVxpCommand(const QString &deviceId, const QString &ip, const QString &command, QString *reply,
                       int replyCapacity = kVxpReplyCapacity) override;
    int SendNvrCommand(const QString &command) override;

    SdkDevice *Login(const tDevLoginInfo &info) override;
    int Logout(SdkDevice *device) override;
    int GetState(SdkDevice *device) override;
    int NvrConfigGet(SdkDevice *device, int command, const QByteArray &in, QByteArray *out) override;
    int NvrConfigSet(SdkDevice *device, int command, const QByteArray &in) override;
    int SendVxpText(SdkDevice *device, const QString &command, QString *reply,
                    int replyCapacity = kVxpReplyCapacity) override;
    void SetWakeState(SdkDevice *device, int state) override;
    int GetWakeState(SdkDevice *device) override;

    SdkStream *StreamOpen(SdkDevice *device, int streamType, const tStreamCallback &callback) override;
    int StreamClose(SdkStream *stream) override;
    int StreamEnableAudio(SdkStream *stream, bool enable) override;
    int StreamCaptureJpg(SdkStream *stream, const QString &path) override;

    SdkTalk *TalkOpen(SdkDevice *device) override;
    int TalkSend(SdkTalk *talk, const QByteArray &pcm) override;
    int TalkClose(SdkTalk *talk) override;

    SdkRecord *RecordStart(SdkDevice *device, const tRecordRequest &request,
                           const tRecordCallback &callback) override;
    int RecordStop(SdkRecord *record) override;

    SdkUpdate *UpdateCreate(SdkDevice *device, const QString &path, const tUpdateCallback &callback) override;
    int UpdateFree(SdkUpdate *update) override;

private:
    struct Device;
    struct Search;
    struct Stream;
    struct Talk;
    struct Record;

    template <class Fn>
    int ForEachStream(Fn fn);
    struct Push;

    void Log(const QString &operation, const QString &deviceId, const QString &detail = QString(),
             const QString &address = QString());
    FakeVxpReply VxpReply(const QString &deviceId, const QString &command) const;
    QString DeviceId(SdkDevice *device) const;

    mutable std::mutex lock_;
    mutable std::condition_variable called_;
    QVector<FakeSdkCall> calls_;
    std::function<void(const QString &, const QString &)> vxpHook_;
    QMap<QString, QMap<QString, FakeVxpReply>> vxp_;
    FakeVxpReply defaultVxp_;
    int nvrSendResult_ = 1;
    QMap<int, QVector<tSearchResult>> searchResults_;
    QMap<QString, int> loginStates_;
    int loginDelayMs_ = 0;
    std::function<void(const QString &)> loginHook_;
    QVector<tDevLoginInfo> logins_;
    QMap<QPair<QString, int>, FakeNvrAnswer> nvrAnswers_;
    std::map<Device *, std::unique_ptr<Device>> devices_;
    std::map<Search *, std::unique_ptr<Search>> searches_;
    std::map<Stream *, std::shared_ptr<Stream>> streams_;
    std::map<Talk *, std::unique_ptr<Talk>> talks_;
    std::map<Record *, std::unique_ptr<Record>> records_;
    QMap<QString, int> wakeFrom_;
    QMap<QString, int> wakeCalls_;
    bool talkOpens_ = true;
    QByteArray talkBytes_;
    Stream *newestStream_ = nullptr;
    std::function<void()> streamCloseHook_;
    bool acceptPushes_ = false;
    QVector<QString> refusedPushes_;
    std::shared_ptr<std::atomic<bool>> pushTicking_;
    std::vector<std::shared_ptr<Push>> pushes_;  // live, oldest first
    int staleFrees_ = 0;
    std::function<void(const QString &)> freeHook_;
};

// A camera's search result with its ID and address (the rest as a plain wired camera).
tSearchResult FakeCameraResult(const QString &id, const QString &ip);
// An NVR's search result with its ID and address.
tSearchResult FakeNvrResult(const QString &id, const QString &ip);

}  // namespace vs::test
