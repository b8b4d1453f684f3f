/*
 * Implements the device SDK in memory for tests: scripted answers go in through the Script and Set
 * methods, the program's calls are logged, and tests trigger stream, recording and push callbacks.
 * Handles are addresses of objects held in containers guarded by lock_, and are looked up there
 * first, so an unknown one is never dereferenced. Hooks and callbacks run without lock_, because
 * they may call back into the fake. Log and DeviceId take lock_ themselves, so methods call them
 * before locking it. Push and search threads are joined on release or in the destructor.
 */
#include "fake_device_sdk.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>

namespace vs::test {

struct FakeDeviceSdk::Device {
    tDevLoginInfo info;
    int state;
};

// The map holds a stream while it is open, and a delivery under way keeps its own reference, so
// closing does not destroy the stream in the middle of a callback.
struct FakeDeviceSdk::Stream {
    QString deviceId;
    tStreamCallback callback;
    std::mutex delivery;  // held while a callback runs; close takes it to wait for one
    bool closed = false;
    bool audio = false;
};

struct FakeDeviceSdk::Talk {
    QString deviceId;
};

struct FakeDeviceSdk::Record {
    QString deviceId;
    tRecordCallback callback;
};

// A push's thread: progress 0, then the calls a test asks for (and, while ticking, rising
// progress) until it is stopped.
struct FakeDeviceSdk::Push {
    QString deviceId;
    tUpdateCallback callback{};
    // One flag shared by the fake's pushes, so a single store in SetPushTicking changes it for
    // running and later pushes alike.
    std::shared_ptr<std::atomic<bool>> ticking;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<FakePushCall> queued;
    int made = 0;          // calls asked for by the test and made
    bool calling = false;  // one of them is being made (a free may come meanwhile)
    bool stop = false;
    std::thread thread;

    // Both callback functions must be set, as neither is checked. The push's own address is passed
    // as the handle, the same address that UpdateCreate returns.
    void Call(const FakePushCall &call) {
        if (call.error)
            callback.fnError(callback.user, this, call.value);
        else
            callback.fnProgress(callback.user, this, call.value);
    }

    // Body of the push's thread. Calls are made with the lock released, so EndPush can queue more
    // and Stop can set its flag while a callback runs. Queued calls go before ticking progress,
    // and a stop leaves calls that are still queued unmade.
    void Run() {
        Call({false, 0});
        int percent = 0;
        std::unique_lock<std::mutex> hold(lock);
        while (!stop) {
            if (!queued.empty()) {
                // The call stays at the front of queued until it has been made, so that EndPush,
                // which adds made and queued.size(), counts it exactly once.
                const FakePushCall call = queued.front();
                calling = true;
                hold.unlock();
                Call(call);
                hold.lock();
                queued.pop_front();
                ++made;
                calling = false;
                changed.notify_all();
            } else if (ticking->load()) {
                // Cycles through 1 to 99: 0 gives 1, 98 gives 99 and 99 gives 1 again, so ticking
                // does not report 100.
                percent = percent % 99 + 1;
                hold.unlock();
                Call({false, percent});
                hold.lock();
                // The short wait releases the lock between ticks, and a newly queued call ends it
                // early.
                changed.wait_for(hold, std::chrono::milliseconds(1));
            } else {
                changed.wait(hold);
            }
        }
        changed.notify_all();
    }

    // Must run on another thread than the push's own, since a thread cannot join itself. It
    // returns after a callback in progress has returned.
    void Stop() {
        {
            // Setting the flag under the lock keeps the notification from falling between the
            // thread's test of stop and its wait.
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        changed.notify_all();
        thread.join();
    }
};

struct FakeDeviceSdk::Search {
    std::mutex lock;
    std::map<int, tSearchCallback> callbacks;  // per kind, taken at its first start
    std::vector<std::thread> deliveries;
};

namespace {

template <class Handle, class Object>
Handle *ToHandle(Object *object) {
    return reinterpret_cast<Handle *>(object);
}

QString Hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); }

// Cuts the UTF-8 bytes to N - 1 and adds the terminator: a 16-byte field takes at most 15 bytes of
// text. The cut counts bytes, so it can fall inside a multi-byte character.
template <size_t N>
void CopyText(char (&field)[N], const QString &text) {
    const QByteArray bytes = text.toUtf8().left(static_cast<int>(N) - 1);
    memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
    field[bytes.size()] = '\0';
}

}  // namespace

// Until SetDefaultVxp is called, a command that matches no script gets VXP_RESULT_NONE as its
// result.
FakeDeviceSdk::FakeDeviceSdk() : pushTicking_(std::make_shared<std::atomic<bool>>(false)) {
    defaultVxp_.result = VXP_RESULT_NONE;
}

FakeDeviceSdk::~FakeDeviceSdk() {
    std::vector<std::shared_ptr<Push>> pushes;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Pushes are taken out under lock_ but stopped without it: a push callback that is calling
        // the fake needs lock_ to finish, and the join would otherwise wait for it forever.
        pushes.swap(pushes_);
    }
    for (const auto &push : pushes)
        push->Stop();
    std::vector<Search *> open;
    {
        // The handles are collected first because SearchRelease takes lock_ itself and erases from
        // searches_.
        std::lock_guard<std::mutex> hold(lock_);
        for (auto &entry : searches_)
            open.push_back(entry.first);
    }
    for (Search *s : open)
        SearchRelease(ToHandle<SdkSearch>(s));
}

void FakeDeviceSdk::ScriptVxp(const QString &deviceId, const QString &command, const FakeVxpReply &reply) {
    std::lock_guard<std::mutex> hold(lock_);
    vxp_[deviceId][command] = reply;
}

void FakeDeviceSdk::SetDefaultVxp(const FakeVxpReply &reply) {
    std::lock_guard<std::mutex> hold(lock_);
    defaultVxp_ = reply;
}

void FakeDeviceSdk::SetNvrSendResult(int result) {
    std::lock_guard<std::mutex> hold(lock_);
    nvrSendResult_ = result;
}

void FakeDeviceSdk::ScriptSearch(int kind, const QVector<tSearchResult> &results) {
    std::lock_guard<std::mutex> hold(lock_);
    searchResults_[kind] = results;
}

// The state applies to logins made afterwards; SetDeviceState changes devices that are already
// logged in.
void FakeDeviceSdk::ScriptLogin(const QString &deviceId, int state) {
    std::lock_guard<std::mutex> hold(lock_);
    loginStates_[deviceId] = state;
}

void FakeDeviceSdk::SetLoginDelay(int ms) {
    std::lock_guard<std::mutex> hold(lock_);
    loginDelayMs_ = ms;
}

void FakeDeviceSdk::SetLoginHook(std::function<void(const QString &)> hook) {
    std::lock_guard<std::mutex> hold(lock_);
    loginHook_ = std::move(hook);
}

void FakeDeviceSdk::ScriptNvrConfig(const QString &deviceId, int command, const FakeNvrAnswer &answer) {
    std::lock_guard<std::mutex> hold(lock_);
    nvrAnswers_[qMakePair(deviceId, command)] = answer;
}

void FakeDeviceSdk::AcceptPushes(bool accept) {
    std::lock_guard<std::mutex> hold(lock_);
    acceptPushes_ = accept;
}

void FakeDeviceSdk::RefusePush(const QString &deviceId) {
    std::lock_guard<std::mutex> hold(lock_);
    refusedPushes_.push_back(deviceId);
}

void FakeDeviceSdk::SetPushTicking(bool ticking) {
    pushTicking_->store(ticking);
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto &push : pushes_) {
        // Locking each push before notifying closes the gap between its thread's look at the flag
        // and its wait. The order is lock_ first, then the push's lock.
        std::lock_guard<std::mutex> holdPush(push->lock);
        push->changed.notify_all();
    }
}

// Queues the calls on the first live push of the device and waits until its thread has made them.
// False means no such push, a time-out, or a push freed before its calls were made.
bool FakeDeviceSdk::EndPush(const QString &deviceId, const QVector<FakePushCall> &calls, int timeoutMs) {
    std::shared_ptr<Push> push;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = std::find_if(pushes_.begin(), pushes_.end(),
                                     [&](const std::shared_ptr<Push> &p) { return p->deviceId == deviceId; });
        if (it == pushes_.end())
            return false;
        // The shared reference keeps the push valid below even if UpdateFree removes it meanwhile.
        push = *it;
    }
    std::unique_lock<std::mutex> hold(push->lock);
    // With 2 calls made, 1 still queued and 2 new ones, the target is 5. Earlier calls are
    // included because they run first.
    const int target = push->made + static_cast<int>(push->queued.size() + calls.size());
    push->queued.insert(push->queued.end(), calls.begin(), calls.end());
    push->changed.notify_all();
    // An end the dialog handles at once may free the push before the call has returned.
    push->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                           [&] { return push->made >= target || (push->stop && !push->calling); });
    return push->made >= target;
}

void FakeDeviceSdk::SetUpdateFreeHook(std::function<void(const QString &)> hook) {
    std::lock_guard<std::mutex> hold(lock_);
    freeHook_ = std::move(hook);
}

int FakeDeviceSdk::LivePushes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(pushes_.size());
}

int FakeDeviceSdk::StaleFrees() const {
    std::lock_guard<std::mutex> hold(lock_);
    return staleFrees_;
}

void FakeDeviceSdk::SetVxpHook(std::function<void(const QString &, const QString &)> hook) {
    std::lock_guard<std::mutex> hold(lock_);
    vxpHook_ = std::move(hook);
}

bool FakeDeviceSdk::WaitForCalls(const QString &operation, int n, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(lock_);
    // n is a total over the recorded calls, not a number of new ones, so calls made before the
    // wait count.
    return called_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        return std::count_if(calls_.begin(), calls_.end(),
                             [&](const FakeSdkCall &call) { return call.operation == operation; }) >= n;
    });
}

// A copy of its own: a vector sharing its buffer with calls_ would be detached on
// the reader's thread while the recording thread appends, which Qt's reference count does
// not order.
QVector<FakeSdkCall> FakeDeviceSdk::Calls() const {
    std::lock_guard<std::mutex> hold(lock_);
    return QVector<FakeSdkCall>(calls_.begin(), calls_.end());
}

QVector<FakeSdkCall> FakeDeviceSdk::Calls(const QString &operation) const {
    QVector<FakeSdkCall> matching;
    for (const FakeSdkCall &call : Calls()) {
        if (call.operation == operation)
            matching.push_back(call);
    }
    return matching;
}

QVector<tDevLoginInfo> FakeDeviceSdk::Logins() const {
    std::lock_guard<std::mutex> hold(lock_);
    return QVector<tDevLoginInfo>(logins_.begin(), logins_.end());  // unshared, as Calls()
}

int FakeDeviceSdk::LiveDevices() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(devices_.size());
}

int FakeDeviceSdk::LiveSearches() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(searches_.size());
}

// Methods such as Login log on entry, so WaitForCalls can return while the call is still in its
// hook or delay.
void FakeDeviceSdk::Log(const QString &operation, const QString &deviceId, const QString &detail,
                        const QString &address) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back({operation, deviceId, detail, std::this_thread::get_id(), address});
    }
    called_.notify_all();
}

// Looks for the exact command, then for the longest scripted prefix, then falls back to the
// default. With "GET" and "GET LIGHT" scripted, "GET LIGHT 1" takes the second, whose 9 characters
// beat 3.
FakeVxpReply FakeDeviceSdk::VxpReply(const QString &deviceId, const QString &command) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto device = vxp_.find(deviceId);
    if (device == vxp_.end())
        return defaultVxp_;
    const auto exact = device->find(command);
    if (exact != device->end())
        return *exact;
    const FakeVxpReply *best = nullptr;
    int bestLength = -1;
    for (auto it = device->begin(); it != device->end(); ++it) {
        if (command.startsWith(it.key()) && it.key().size() > bestLength) {
            best = &it.value();
            bestLength = it.key().size();
        }
    }
    return best != nullptr ? *best : defaultVxp_;
}

// The ID is empty when the handle belongs to no logged-in device; NvrConfigGet and SendVxpText,
// for example, use that as their test for an unknown handle.
QString FakeDeviceSdk::DeviceId(SdkDevice *device) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = devices_.find(reinterpret_cast<Device *>(device));
    return it == devices_.end() ? QString() : QString::fromUtf8(it->second->info.devId);
}

int FakeDeviceSdk::Init() {
    Log("Init", "");
    return 0;
}

int FakeDeviceSdk::UnInit() {
    Log("UnInit", "");
    return 0;
}

SdkSearch *FakeDeviceSdk::SearchCreate() {
    Log("SearchCreate", "");
    auto search = std::make_unique<Search>();
    Search *raw = search.get();
    std::lock_guard<std::mutex> hold(lock_);
    searches_[raw] = std::move(search);
    return ToHandle<SdkSearch>(raw);
}

// Takes the search out of the map first, so later SearchStart calls with the handle fail, then
// joins its threads without lock_. It must not be called from a result callback, whose thread
// would be joining itself.
int FakeDeviceSdk::SearchRelease(SdkSearch *handle) {
    std::unique_ptr<Search> search;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = searches_.find(reinterpret_cast<Search *>(handle));
        if (it != searches_.end()) {
            search = std::move(it->second);
            searches_.erase(it);
        }
    }
    // As with the SDK, no result arrives once the release has returned. Logged then: a test
    // that saw the release finds every answer of the search delivered.
    if (search) {
        std::lock_guard<std::mutex> hold(search->lock);
        for (std::thread &t : search->deliveries)
            t.join();
    }
    Log("SearchRelease", "");
    return search ? 1 : 0;
}

// Returns 0 for a kind out of range or an unknown handle, and 1 once a delivery thread has
// started. A kind with no scripted results still returns 1 and delivers nothing.
int FakeDeviceSdk::SearchStart(SdkSearch *handle, int kind, const tSearchCallback &callback) {
    Log("SearchStart", "", QString::number(kind));
    if (kind < SEARCH_TYPE_IPC || kind > SEARCH_TYPE_ONVIF)
        return 0;
    QVector<tSearchResult> results;
    Search *search = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = searches_.find(reinterpret_cast<Search *>(handle));
        if (it == searches_.end())
            return 0;
        search = it->second.get();
        results = searchResults_.value(kind);
    }
    std::lock_guard<std::mutex> hold(search->lock);
    // emplace leaves an existing entry alone, so a repeated start of a kind ignores the callback
    // it is given.
    const tSearchCallback cb = search->callbacks.emplace(kind, callback).first->second;
    search->deliveries.emplace_back([cb, results] {
        for (const tSearchResult &result : results)
            cb.fnResult(&result, cb.user);
    });
    return 1;
}

int FakeDeviceSdk::SendVxpCommand(const QString &deviceId, const QString &ip, const QString &command, QString *reply,
                                  int replyCapacity) {
    Log("SendVxpCommand", deviceId, command, ip);
    std::function<void(const QString &, const QString &)> hook;
    {
        std::lock_guard<std::mutex> hold(lock_);
        hook = vxpHook_;
    }
    // The hook runs before the answer is looked up, so it can script the reply to the very command
    // that triggered it.
    if (hook)
        hook(deviceId, command);
    const FakeVxpReply answer = VxpReply(deviceId, command);
    if (answer.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
    if (reply != nullptr) {
        // One byte of the capacity is set aside as for a terminator: 16 allows 15 bytes of UTF-8,
        // and 0 or less allows none.
        const int room = std::max(replyCapacity, 1) - 1;
        *reply = QString::fromUtf8(answer.text.toUtf8().left(room));
    }
    return answer.result;
}

int FakeDeviceSdk::SendNvrCommand(const QString &command) {
    Log("SendNvrCommand", "", command);
    std::lock_guard<std::mutex> hold(lock_);
    return nvrSendResult_;
}

// Gives a handle whatever state is scripted: a device scripted as something other than online
// still logs in, and GetState then reports that state.
SdkDevice *FakeDeviceSdk::Login(const tDevLoginInfo &info) {
    const QString id = QString::fromUtf8(info.devId);
    Log("Login", id, QString("type=%1 ip=%2 user=%3").arg(info.devType).arg(info.ip).arg(info.user));
    int delayMs;
    std::function<void(const QString &)> hook;
    {
        std::lock_guard<std::mutex> hold(lock_);
        delayMs = loginDelayMs_;
        hook = loginHook_;
    }
    if (hook)
        hook(id);
    // Sleeps without lock_, so other threads can use the fake during a slow login. The device
    // joins devices_ after the delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    std::lock_guard<std::mutex> hold(lock_);
    logins_.push_back(info);
    // The braces build the aggregate, as make_unique itself initialises with parentheses.
    auto device = std::make_unique<Device>(Device{info, loginStates_.value(id, DEVICE_STATE_ONLINE)});
    Device *raw = device.get();
    devices_[raw] = std::move(device);
    return ToHandle<SdkDevice>(raw);
}

// Returns 0 for an unknown handle too. The ID is read for the log while the device is still in the
// map.
int FakeDeviceSdk::Logout(SdkDevice *device) {
    Log("Logout", DeviceId(device));
    std::lock_guard<std::mutex> hold(lock_);
    devices_.erase(reinterpret_cast<Device *>(device));
    return 0;
}

// Polls of the state leave no entry in the call log.
int FakeDeviceSdk::GetState(SdkDevice *device) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = devices_.find(reinterpret_cast<Device *>(device));
    return it == devices_.end() ? DEVICE_STATE_NONE : it->second->state;
}

// Needs an answer scripted for this device and command; otherwise it returns -1 and leaves out as
// it was.
int FakeDeviceSdk::NvrConfigGet(SdkDevice *device, int command, const QByteArray &in, QByteArray *out) {
    const QString id = DeviceId(device);
    Log("NvrConfigGet", id, QString("%1 %2").arg(command).arg(Hex(in)));
    FakeNvrAnswer answer;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (id.isEmpty() || !nvrAnswers_.contains(qMakePair(id, command)))
            return -1;
        answer = nvrAnswers_.value(qMakePair(id, command));
    }
    if (out != nullptr) {
        // The caller's buffer keeps its size: for 8 bytes, a 3-byte answer is followed by 5 zeros
        // and a 12-byte answer is cut to 8.
        const int size = out->size();
        out->fill('\0');
        out->replace(0, std::min(size, answer.out.size()), answer.out.left(size));
    }
    return answer.result;
}

// Shares the script of NvrConfigGet: the result is the one scripted for the same device and
// command number, and the payload just goes to the log as hex.
int FakeDeviceSdk::NvrConfigSet(SdkDevice *device, int command, const QByteArray &in) {
    const QString id = DeviceId(device);
    Log("NvrConfigSet", id, QString("%1 %2").arg(command).arg(Hex(in)));
    std::lock_guard<std::mutex> hold(lock_);
    if (id.isEmpty() || !nvrAnswers_.contains(qMakePair(id, command)))
        return -1;
    return nvrAnswers_.value(qMakePair(id, command)).result;
}

// Unlike SendVxpCommand, this takes the device from a login handle and derives its return value
// from the reply text, not from the scripted result. An unknown handle gives -1 without running
// the hook.
int FakeDeviceSdk::SendVxpText(SdkDevice *device, const QString &command, QString *reply, int replyCapacity) {
    const QString id = DeviceId(device);
    Log("SendVxpText", id, command);
    if (id.isEmpty())
        return -1;
    std::function<void(const QString &, const QString &)> hook;
    {
        std::lock_guard<std::mutex> hold(lock_);
        hook = vxpHook_;
    }
    if (hook)
        hook(id, command);
    const FakeVxpReply answer = VxpReply(id, command);
    if (reply != nullptr)
        *reply = QString::fromUtf8(answer.text.toUtf8().left(std::max(replyCapacity, 1) - 1));
    // These tests use the whole scripted text, not the copy cut to replyCapacity. [Error] is
    // looked for first, so a text holding both marks gives -1.
    if (answer.text.isEmpty())
        return -3;
    if (answer.text.contains("[Error]"))
        return -1;
    return answer.text.contains("[Success]") ? 1 : 0;
}

void FakeDeviceSdk::SetWakeState(SdkDevice *device, int state) {
    Log("SetWakeState", DeviceId(device), QString::number(state));
}

// Counts polls per device ID and reports awake from the scripted poll onward: with 3, the first
// two polls give 0 and the third gives 1. Without a script, or with 0, the answer stays 0.
// ScriptWake leaves the count alone, so polls made before it count as well.
int FakeDeviceSdk::GetWakeState(SdkDevice *device) {
    const QString id = DeviceId(device);
    Log("GetWakeState", id);
    std::lock_guard<std::mutex> hold(lock_);
    const int calls = ++wakeCalls_[id];
    const int from = wakeFrom_.value(id, 0);
    return from > 0 && calls >= from ? 1 : 0;
}

// Changes each current login of the device, but not its scripted state, which the next Login uses
// again.
void FakeDeviceSdk::SetDeviceState(const QString &deviceId, int state) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto &entry : devices_)
        if (QString::fromUtf8(entry.second->info.devId) == deviceId)
            entry.second->state = state;
}

void FakeDeviceSdk::ScriptWake(const QString &deviceId, int awakeFromCall) {
    std::lock_guard<std::mutex> hold(lock_);
    wakeFrom_[deviceId] = awakeFromCall;
}

void FakeDeviceSdk::SetTalkOpens(bool opens) {
    std::lock_guard<std::mutex> hold(lock_);
    talkOpens_ = opens;
}

SdkStream *FakeDeviceSdk::StreamOpen(SdkDevice *device, int streamType, const tStreamCallback &callback) {
    const QString id = DeviceId(device);
    Log("StreamOpen", id, QString::number(streamType));
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = devices_.find(reinterpret_cast<Device *>(device));
    if (it == devices_.end() || it->second->info.devType == 2)
        return nullptr;  // no device, or an NVR, which has no stream of its own
    auto stream = std::make_shared<Stream>();
    stream->deviceId = id;
    stream->callback = callback;
    Stream *raw = stream.get();
    streams_[raw] = std::move(stream);
    newestStream_ = raw;
    return ToHandle<SdkStream>(raw);
}

void FakeDeviceSdk::SetStreamCloseHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(lock_);
    streamCloseHook_ = std::move(hook);
}

// The hook runs while the stream is still open and can still receive deliveries. It also runs for
// a handle that turns out to be unknown, for which the result is 0.
int FakeDeviceSdk::StreamClose(SdkStream *handle) {
    Log("StreamClose", "");
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> hold(lock_);
        hook = streamCloseHook_;
    }
    if (hook)
        hook();
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = streams_.find(reinterpret_cast<Stream *>(handle));
        if (it == streams_.end())
            return 0;
        stream = it->second;
        streams_.erase(it);
        // The mark is cleared, not moved to an older stream, so NewestStreamAudio is false until
        // the next StreamOpen.
        if (newestStream_ == stream.get())
            newestStream_ = nullptr;
    }
    // Waits for a callback in progress, so none runs after this returns. A stream's own callback
    // must not close it, as its thread already holds delivery.
    std::lock_guard<std::mutex> delivering(stream->delivery);
    stream->closed = true;
    return 1;
}

int FakeDeviceSdk::StreamEnableAudio(SdkStream *handle, bool enable) {
    Log("StreamEnableAudio", "", QString::number(enable));
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = streams_.find(reinterpret_cast<Stream *>(handle));
    if (it == streams_.end())
        return 0;
    it->second->audio = enable;
    return 1;
}

// Writes no image; the result tells whether the stream is open.
int FakeDeviceSdk::StreamCaptureJpg(SdkStream *handle, const QString &path) {
    Log("StreamCaptureJpg", "", path);
    std::lock_guard<std::mutex> hold(lock_);
    return streams_.count(reinterpret_cast<Stream *>(handle)) ? 1 : 0;
}

int FakeDeviceSdk::OpenStreams() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(streams_.size());
}

bool FakeDeviceSdk::NewestStreamAudio() const {
    std::lock_guard<std::mutex> hold(lock_);
    return newestStream_ != nullptr && newestStream_->audio;
}

// Calls fn for the streams open at the start and returns how many it reached. The list is copied
// so that callbacks run without lock_; a stream closed since then is skipped by its closed flag.
template <class Fn>
int FakeDeviceSdk::ForEachStream(Fn fn) {
    std::vector<std::shared_ptr<Stream>> open;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto &entry : streams_)
            open.push_back(entry.second);
    }
    int reached = 0;
    for (auto &stream : open) {
        std::lock_guard<std::mutex> delivering(stream->delivery);
        if (stream->closed)
            continue;
        fn(*stream);
        ++reached;
    }
    return reached;
}

int FakeDeviceSdk::DeliverPicture(const tStreamVideoFrame &frame) {
    return ForEachStream([&](Stream &s) {
        if (s.callback.fnVideo)
            s.callback.fnVideo(&frame, s.callback.user);
    });
}

// A stream gets audio after StreamEnableAudio has turned it on. The result counts open streams, so
// with two streams and one enabled, one gets the frame and 2 is returned.
int FakeDeviceSdk::DeliverAudio(const tStreamAudioFrame &frame) {
    return ForEachStream([&](Stream &s) {
        if (s.callback.fnAudio && s.audio)
            s.callback.fnAudio(&frame, s.callback.user);
    });
}

int FakeDeviceSdk::DeliverEvent(int code) {
    return ForEachStream([&](Stream &s) {
        if (s.callback.fnEvent)
            s.callback.fnEvent(code, s.callback.user);
    });
}

SdkTalk *FakeDeviceSdk::TalkOpen(SdkDevice *device) {
    const QString id = DeviceId(device);
    Log("TalkOpen", id);
    std::lock_guard<std::mutex> hold(lock_);
    if (!talkOpens_ || !devices_.count(reinterpret_cast<Device *>(device)))
        return nullptr;
    auto talk = std::make_unique<Talk>(Talk{id});
    Talk *raw = talk.get();
    talks_[raw] = std::move(talk);
    return ToHandle<SdkTalk>(raw);
}

// Bytes from different talks are appended to one buffer, which TalkClose does not clear, so
// TalkBytes can be read after the talk has ended.
int FakeDeviceSdk::TalkSend(SdkTalk *handle, const QByteArray &pcm) {
    Log("TalkSend", "", QString::number(pcm.size()));
    std::lock_guard<std::mutex> hold(lock_);
    if (!talks_.count(reinterpret_cast<Talk *>(handle)))
        return -1;
    talkBytes_.append(pcm);
    return pcm.size();
}

// 0 is success and -1 an unknown handle, unlike StreamClose, where 1 is success and 0 an unknown
// handle.
int FakeDeviceSdk::TalkClose(SdkTalk *handle) {
    Log("TalkClose", "");
    std::lock_guard<std::mutex> hold(lock_);
    return talks_.erase(reinterpret_cast<Talk *>(handle)) ? 0 : -1;
}

QByteArray FakeDeviceSdk::TalkBytes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return talkBytes_;
}

int FakeDeviceSdk::OpenTalks() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(talks_.size());
}

SdkRecord *FakeDeviceSdk::RecordStart(SdkDevice *device, const tRecordRequest &request,
                                      const tRecordCallback &callback) {
    const QString id = DeviceId(device);
    Log("RecordStart", id, QString("%1 %2").arg(request.streamType).arg(QString::fromUtf8(request.path)));
    std::lock_guard<std::mutex> hold(lock_);
    if (!devices_.count(reinterpret_cast<Device *>(device)))
        return nullptr;
    auto record = std::make_unique<Record>(Record{id, callback});
    Record *raw = record.get();
    records_[raw] = std::move(record);
    return ToHandle<SdkRecord>(raw);
}

int FakeDeviceSdk::RecordStop(SdkRecord *handle) {
    Log("RecordStop", "");
    std::lock_guard<std::mutex> hold(lock_);
    return records_.erase(reinterpret_cast<Record *>(handle)) ? 0 : -1;
}

int FakeDeviceSdk::OpenRecordings() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(records_.size());
}

// Callbacks are copied out and run without lock_, so one may call RecordStop. The result counts
// open recordings, including those with no function set.
int FakeDeviceSdk::DeliverRecordEvent(int code) {
    std::vector<std::pair<Record *, tRecordCallback>> open;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto &entry : records_)
            open.emplace_back(entry.first, entry.second->callback);
    }
    for (auto &r : open)
        if (r.second.fn)
            r.second.fn(r.second.user, r.first, code);
    return static_cast<int>(open.size());
}

// Returns null while pushes are not accepted, for a refused device ID, or for an unknown handle.
SdkUpdate *FakeDeviceSdk::UpdateCreate(SdkDevice *device, const QString &path, const tUpdateCallback &callback) {
    const QString id = DeviceId(device);
    Log("UpdateCreate", id, path);
    std::lock_guard<std::mutex> hold(lock_);
    if (!acceptPushes_ || devices_.count(reinterpret_cast<Device *>(device)) == 0 || refusedPushes_.contains(id))
        return nullptr;
    auto push = std::make_shared<Push>();
    push->deviceId = id;
    push->callback = callback;
    push->ticking = pushTicking_;
    Push *raw = push.get();
    // The thread may report progress 0 before this method returns. It uses a raw pointer, which
    // stays valid because UpdateFree and the destructor both join the thread before dropping their
    // reference.
    push->thread = std::thread([raw] { raw->Run(); });
    pushes_.push_back(std::move(push));
    return ToHandle<SdkUpdate>(raw);
}

// As the SDK's: the push stops and its thread is joined before this returns.
int FakeDeviceSdk::UpdateFree(SdkUpdate *update) {
    QString deviceId;
    std::function<void(const QString &)> hook;
    {
        // The hook gets the ID while the push is still live, or an empty ID for a stale handle.
        std::lock_guard<std::mutex> hold(lock_);
        hook = freeHook_;
        for (const auto &p : pushes_)
            if (ToHandle<SdkUpdate>(p.get()) == update)
                deviceId = p->deviceId;
    }
    if (hook)
        hook(deviceId);
    std::shared_ptr<Push> push;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The lookup is repeated, since the push may have been freed while the hook ran without
        // lock_.
        const auto it = std::find_if(pushes_.begin(), pushes_.end(), [&](const std::shared_ptr<Push> &p) {
            return ToHandle<SdkUpdate>(p.get()) == update;
        });
        if (it == pushes_.end()) {
            ++staleFrees_;
        } else {
            push = *it;
            pushes_.erase(it);
        }
    }
    Log("UpdateFree", push ? push->deviceId : QString());
    // lock_ is free here, so a push callback that is calling the fake can finish and let the join
    // complete. The result is -1 for live and stale handles alike; StaleFrees tells them apart.
    if (push)
        push->Stop();
    return -1;
}

tSearchResult FakeCameraResult(const QString &id, const QString &ip) {
    tSearchResult r;
    // Fields not set below read as zero or as empty text.
    memset(&r, 0, sizeof r);
    r.searchType = SEARCH_TYPE_IPC;
    CopyText(r.ipc.sDevId, id);
    CopyText(r.ipc.sIp, ip);
    CopyText(r.ipc.sName, "IPC-" + id);
    CopyText(r.ipc.sMask, "255.255.255.0");
    // Keeps the first three parts of the address and adds .1, so a camera whose address ends in
    // .20 gets a gateway ending in .1 on the same network.
    CopyText(r.ipc.sGateWay, ip.section('.', 0, 2) + ".1");
    CopyText(r.ipc.sDevType, "IPC");
    r.ipc.nRtspPort = 554;
    r.ipc.nDevKind = DEV_TYPE_IPC;
    return r;
}

tSearchResult FakeNvrResult(const QString &id, const QString &ip) {
    tSearchResult r;
    memset(&r, 0, sizeof r);
    r.searchType = SEARCH_TYPE_NVR;
    CopyText(r.nvr.sDevId, id);
    CopyText(r.nvr.sIp, ip);
    CopyText(r.nvr.sName, "NVR-" + id);
    CopyText(r.nvr.sMask, "255.255.255.0");
    r.nvr.nCmdPort = 6001;
    r.nvr.nChannels = 4;
    return r;
}

}  // namespace vs::test
