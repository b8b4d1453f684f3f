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

// A push's thread: progress 0, then the calls a test asks for (and, while ticking, rising
// progress) until it is stopped.
struct FakeDeviceSdk::Push {
    QString deviceId;
    tUpdateCallback callback{};
    std::shared_ptr<std::atomic<bool>> ticking;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<FakePushCall> queued;
    int made = 0;          // calls asked for by the test and made
    bool calling = false;  // one of them is being made (a free may come meanwhile)
    bool stop = false;
    std::thread thread;

    void Call(const FakePushCall &call) {
        if (call.error)
            callback.fnError(callback.user, this, call.value);
        else
            callback.fnProgress(callback.user, this, call.value);
    }

    void Run() {
        Call({false, 0});
        int percent = 0;
        std::unique_lock<std::mutex> hold(lock);
        while (!stop) {
            if (!queued.empty()) {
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
                percent = percent % 99 + 1;
                hold.unlock();
                Call({false, percent});
                hold.lock();
                changed.wait_for(hold, std::chrono::milliseconds(1));
            } else {
                changed.wait(hold);
            }
        }
        changed.notify_all();
    }

    void Stop() {
        {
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

template <size_t N>
void CopyText(char (&field)[N], const QString &text) {
    const QByteArray bytes = text.toUtf8().left(static_cast<int>(N) - 1);
    memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
    field[bytes.size()] = '\0';
}

}  // namespace

FakeDeviceSdk::FakeDeviceSdk() : pushTicking_(std::make_shared<std::atomic<bool>>(false)) {
    defaultVxp_.result = VXP_RESULT_NONE;
}

FakeDeviceSdk::~FakeDeviceSdk() {
    std::vector<std::shared_ptr<Push>> pushes;
    {
        std::lock_guard<std::mutex> hold(lock_);
        pushes.swap(pushes_);
    }
    for (const auto &push : pushes)
        push->Stop();
    std::vector<Search *> open;
    {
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

void FakeDeviceSdk::ScriptLogin(const QString &deviceId, int state) {
    std::lock_guard<std::mutex> hold(lock_);
    loginStates_[deviceId] = state;
}

void FakeDeviceSdk::SetLoginDelay(int ms) {
    std::lock_guard<std::mutex> hold(lock_);
    loginDelayMs_ = ms;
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
        std::lock_guard<std::mutex> holdPush(push->lock);
        push->changed.notify_all();
    }
}

bool FakeDeviceSdk::EndPush(const QString &deviceId, const QVector<FakePushCall> &calls, int timeoutMs) {
    std::shared_ptr<Push> push;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = std::find_if(pushes_.begin(), pushes_.end(),
                                     [&](const std::shared_ptr<Push> &p) { return p->deviceId == deviceId; });
        if (it == pushes_.end())
            return false;
        push = *it;
    }
    std::unique_lock<std::mutex> hold(push->lock);
    const int target = push->made + static_cast<int>(push->queued.size() + calls.size());
    push->queued.insert(push->queued.end(), calls.begin(), calls.end());
    push->changed.notify_all();
    // An end the dialog handles at once may free the push before the call has returned.
    push->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                           [&] { return push->made >= target || (push->stop && !push->calling); });
    return push->made >= target;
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

void FakeDeviceSdk::Log(const QString &operation, const QString &deviceId, const QString &detail,
                        const QString &address) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back({operation, deviceId, detail, std::this_thread::get_id(), address});
    }
    called_.notify_all();
}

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

int FakeDeviceSdk::SearchRelease(SdkSearch *handle) {
    Log("SearchRelease", "");
    std::unique_ptr<Search> search;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = searches_.find(reinterpret_cast<Search *>(handle));
        if (it == searches_.end())
            return 0;
        search = std::move(it->second);
        searches_.erase(it);
    }
    // As with the SDK, no result arrives once the release has returned.
    std::lock_guard<std::mutex> hold(search->lock);
    for (std::thread &t : search->deliveries)
        t.join();
    return 1;
}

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
    if (hook)
        hook(deviceId, command);
    const FakeVxpReply answer = VxpReply(deviceId, command);
    if (answer.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
    if (reply != nullptr) {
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

SdkDevice *FakeDeviceSdk::Login(const tDevLoginInfo &info) {
    const QString id = QString::fromUtf8(info.devId);
    Log("Login", id, QString("type=%1 ip=%2 user=%3").arg(info.devType).arg(info.ip).arg(info.user));
    int delayMs;
    {
        std::lock_guard<std::mutex> hold(lock_);
        delayMs = loginDelayMs_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    std::lock_guard<std::mutex> hold(lock_);
    logins_.push_back(info);
    auto device = std::make_unique<Device>(Device{info, loginStates_.value(id, DEVICE_STATE_ONLINE)});
    Device *raw = device.get();
    devices_[raw] = std::move(device);
    return ToHandle<SdkDevice>(raw);
}

int FakeDeviceSdk::Logout(SdkDevice *device) {
    Log("Logout", DeviceId(device));
    std::lock_guard<std::mutex> hold(lock_);
    devices_.erase(reinterpret_cast<Device *>(device));
    return 0;
}

int FakeDeviceSdk::GetState(SdkDevice *device) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = devices_.find(reinterpret_cast<Device *>(device));
    return it == devices_.end() ? DEVICE_STATE_NONE : it->second->state;
}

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
        const int size = out->size();
        out->fill('\0');
        out->replace(0, std::min(size, answer.out.size()), answer.out.left(size));
    }
    return answer.result;
}

int FakeDeviceSdk::NvrConfigSet(SdkDevice *device, int command, const QByteArray &in) {
    const QString id = DeviceId(device);
    Log("NvrConfigSet", id, QString("%1 %2").arg(command).arg(Hex(in)));
    std::lock_guard<std::mutex> hold(lock_);
    if (id.isEmpty() || !nvrAnswers_.contains(qMakePair(id, command)))
        return -1;
    return nvrAnswers_.value(qMakePair(id, command)).result;
}

int FakeDeviceSdk::SendVxpText(SdkDevice *device, const QString &command, QString *reply, int replyCapacity) {
    const QString id = DeviceId(device);
    Log("SendVxpText", id, command);
    if (id.isEmpty())
        return -1;
    const FakeVxpReply answer = VxpReply(id, command);
    if (reply != nullptr)
        *reply = QString::fromUtf8(answer.text.toUtf8().left(std::max(replyCapacity, 1) - 1));
    if (answer.text.isEmpty())
        return -3;
    if (answer.text.contains("[Error]"))
        return -1;
    return answer.text.contains("[Success]") ? 1 : 0;
}

void FakeDeviceSdk::SetWakeState(SdkDevice *device, int state) {
    Log("SetWakeState", DeviceId(device), QString::number(state));
}

int FakeDeviceSdk::GetWakeState(SdkDevice *device) {
    Log("GetWakeState", DeviceId(device));
    return 0;
}

SdkStream *FakeDeviceSdk::StreamOpen(SdkDevice *device, int streamType, const tStreamCallback &) {
    Log("StreamOpen", DeviceId(device), QString::number(streamType));
    return nullptr;
}

int FakeDeviceSdk::StreamClose(SdkStream *) {
    Log("StreamClose", "");
    return 0;
}

int FakeDeviceSdk::StreamEnableAudio(SdkStream *, bool enable) {
    Log("StreamEnableAudio", "", QString::number(enable));
    return 0;
}

int FakeDeviceSdk::StreamCaptureJpg(SdkStream *, const QString &path) {
    Log("StreamCaptureJpg", "", path);
    return 0;
}

SdkTalk *FakeDeviceSdk::TalkOpen(SdkDevice *device) {
    Log("TalkOpen", DeviceId(device));
    return nullptr;
}

int FakeDeviceSdk::TalkSend(SdkTalk *, const QByteArray &pcm) {
    Log("TalkSend", "", QString::number(pcm.size()));
    return -1;
}

int FakeDeviceSdk::TalkClose(SdkTalk *) {
    Log("TalkClose", "");
    return -1;
}

SdkRecord *FakeDeviceSdk::RecordStart(SdkDevice *device, const tRecordRequest &request, const tRecordCallback &) {
    Log("RecordStart", DeviceId(device), QString::fromUtf8(request.path));
    return nullptr;
}

int FakeDeviceSdk::RecordStop(SdkRecord *) {
    Log("RecordStop", "");
    return -1;
}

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
    push->thread = std::thread([raw] { raw->Run(); });
    pushes_.push_back(std::move(push));
    return ToHandle<SdkUpdate>(raw);
}

// As the SDK's: the push stops and its thread is joined before this returns.
int FakeDeviceSdk::UpdateFree(SdkUpdate *update) {
    std::shared_ptr<Push> push;
    {
        std::lock_guard<std::mutex> hold(lock_);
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
    if (push)
        push->Stop();
    return -1;
}

tSearchResult FakeCameraResult(const QString &id, const QString &ip) {
    tSearchResult r;
    memset(&r, 0, sizeof r);
    r.searchType = SEARCH_TYPE_IPC;
    CopyText(r.ipc.sDevId, id);
    CopyText(r.ipc.sIp, ip);
    CopyText(r.ipc.sName, "IPC-" + id);
    CopyText(r.ipc.sMask, "255.255.255.0");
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
