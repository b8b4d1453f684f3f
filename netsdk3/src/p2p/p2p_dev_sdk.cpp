// The cloud device layer: the registry of listed devices, its refresh, cloud search, and the
// life of a device record and its live stream.
#include "p2p_dev_sdk.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "debug_log.h"
#include "ipc_dev_alarm.h"
#include "linkv_stream.h"
#include "lock_check.h"
#include "p2p_dev_config.h"
#include "p2p_dev_stream.h"
#include "turn.h"
#include "vs_scheduler.h"

static_assert(sizeof(tP2pDevRecord) == sizeof(tCloudSearchFields), "a cloud search result starts with the record");

namespace {

const char kChannelMark[] = "@ali:";

struct Layer {
    std::mutex lifeLock;  // the running state, the scheduler and the refresh timer
    // A start or stop under way: one at a time, kept across the library's own start and
    // exit with no lock held (the exit waits for the library's callbacks under way).
    vex::Turn turn;
    std::mutex refreshLock;  // one refresh at a time
    std::mutex recordsLock;  // the registry's records
    bool started = false;
    bool stopping = false;  // no new refresh timer
    vs_scheduler_t *sched = nullptr;
    vs_timer_t *timer = nullptr;
    std::map<std::string, tP2pDevRecord> registry;
};

Layer &layer() {
    static Layer l;
    return l;
}

std::atomic<const p2p_dev_test_hooks *> g_hooks{nullptr};

// The layer's one start or stop at a time, taken for the caller's whole start or stop.
class StartStopTurn {
public:
    explicit StartStopTurn(Layer &l) : turn_(l.turn) {
        if (turn_.TryTake()) return;
        if (const p2p_dev_test_hooks *hooks = g_hooks.load(); hooks && hooks->waiting) hooks->waiting();
        turn_.Take();
    }
    ~StartStopTurn() { turn_.Give(); }
    StartStopTurn(const StartStopTurn &) = delete;
    StartStopTurn &operator=(const StartStopTurn &) = delete;

private:
    vex::Turn &turn_;
};

// A text field of a list entry: the platform need not terminate it.
std::string field(const char *p, size_t width) { return std::string(p, strnlen(p, width)); }

void copyText(char *dst, size_t width, const std::string &src) {
    size_t n = src.size() < width - 1 ? src.size() : width - 1;
    memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

tP2pDevRecord makeRecord(const LinkV_DevEntry &e, int channel, int isGateway) {
    tP2pDevRecord r{};
    r.status = e.status;
    r.channel = channel;
    copyText(r.iotId, sizeof r.iotId, field(e.iotId, sizeof e.iotId));
    copyText(r.id2, sizeof r.id2, field(e.id2, sizeof e.id2));
    copyText(r.id3, sizeof r.id3, field(e.id3, sizeof e.id3));
    r.isGateway = isGateway;
    return r;
}

std::string channelKey(const std::string &gateway, int channel) {
    char key[P2P_DEV_ID_LEN + 32];
    snprintf(key, sizeof key, P2P_CHANNEL_KEY_FORMAT, gateway.c_str(), channel);
    return key;
}

// Entries the list record can hold, whatever count the platform wrote.
int entryCount(const LinkV_DevList &list) {
    if (list.count < 0) return 0;
    return list.count > LINKV_LIST_MAX_ENTRIES ? LINKV_LIST_MAX_ENTRIES : list.count;
}

// The channel number after "@ali:" in a name; -1 without the mark or a number that fits.
int markedChannel(const std::string &name) {
    size_t at = name.find(kChannelMark);
    if (at == std::string::npos) return -1;
    const char *p = name.c_str() + at + sizeof kChannelMark - 1;
    int n = 0, digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 6; ++p, ++digits) n = n * 10 + (*p - '0');
    return digits > 0 ? n : -1;
}

// Positions of the gateway's channels by name, as its ChannelInfo service lists them.
bool channelPositions(const std::string &gateway, std::map<std::string, int> *positions) {
    std::vector<char> reply(4096, '\0');
    if (!LinkV_Stream_ThingService(gateway.c_str(), "ChannelInfo", "{}", reply.data(), 4095)) return false;
    reply.back() = '\0';
    const char kKey[] = "\"DeviceName\":";
    int position = 0;
    for (const char *p = strstr(reply.data(), kKey); p && position < P2P_MAX_SUBDEVICES; p = strstr(p, kKey)) {
        p += sizeof kKey - 1;
        const char *open = strchr(p, '"');
        const char *close = open ? strchr(open + 1, '"') : nullptr;
        if (!close) break;
        size_t len = (size_t)(close - open - 1);
        std::string name(open + 1, len < 31 ? len : 31);
        positions->emplace(name, position++);
        p = close + 1;
    }
    return true;
}

// A gateway's channels, then its own record.
void addGateway(const LinkV_DevEntry &gw, std::map<std::string, tP2pDevRecord> *fresh) {
    std::string gateway = field(gw.iotId, sizeof gw.iotId);
    std::unique_ptr<LinkV_DevList> subs(new (std::nothrow) LinkV_DevList());
    int count = 0;
    if (subs && LinkV_Stream_GetSubDeviceList(gateway.c_str(), subs.get()) && subs->resultCode == LINKV_CODE_OK)
        count = entryCount(*subs);
    std::map<std::string, int> positions;
    bool listed = count > 0 && field(subs->entry[0].name, sizeof subs->entry[0].name).find(kChannelMark) ==
                                   std::string::npos &&
                  channelPositions(gateway, &positions);
    for (int i = 0; i < count; ++i) {
        const LinkV_DevEntry &e = subs->entry[i];
        std::string name = field(e.name, sizeof e.name);
        int n = markedChannel(name);
        if (n < 0 && listed) {
            auto it = positions.find(name.substr(0, 31));
            n = it != positions.end() ? it->second : 0;
        }
        if (n < 0) n = i;
        (*fresh)[channelKey(gateway, n)] = makeRecord(e, i, 0);
    }
    (*fresh)[gateway] = makeRecord(gw, count, 1);
}

bool skipped(const LinkV_DevEntry &e) {
    std::string node = field(e.nodeType, sizeof e.nodeType);
    return node == "VIRTUAL" || node == "VIRTUAL_SHADOW" || field(e.netType, sizeof e.netType) == "NET_ETHERNET";
}

enum class Refresh { Done, ListFailed, NoMemory };

// One refresh of the registry from the platform's lists; the caller holds refreshLock.
Refresh refreshRegistry(Layer &l) {
    VS_LOG_INFO("_search_dev\n");
    std::unique_ptr<LinkV_DevList> list(new (std::nothrow) LinkV_DevList());
    if (!list) return Refresh::NoMemory;
    if (!LinkV_Stream_GetDeviceList(list.get()) || list->resultCode != LINKV_CODE_OK) {
        list->errorText[sizeof list->errorText - 1] = '\0';
        VS_LOG_ERR("error_message %s dev_list.out_code[%d]\n", list->errorText, list->resultCode);
        return Refresh::ListFailed;
    }
    std::map<std::string, tP2pDevRecord> fresh;
    int count = entryCount(*list);
    for (int i = 0; i < count; ++i) {
        const LinkV_DevEntry &e = list->entry[i];
        std::string iotId = field(e.iotId, sizeof e.iotId);
        if (skipped(e) || iotId.empty() || iotId.size() >= P2P_DEV_ID_LEN) continue;
        if (field(e.kind, sizeof e.kind) == "GATEWAY")
            addGateway(e, &fresh);
        else
            fresh[iotId] = makeRecord(e, -1, 0);
    }
    if (fresh.size() > P2P_MAX_RECORDS) {
        VS_LOG_ERR("cloud list of %zu records cut to %d\n", fresh.size(), P2P_MAX_RECORDS);
        fresh.erase(std::next(fresh.begin(), P2P_MAX_RECORDS), fresh.end());
    }
    // The account's list as it is now: a device removed from the account leaves it.
    std::lock_guard<std::mutex> g(l.recordsLock);
    l.registry.swap(fresh);
    return Refresh::Done;
}

void onListTimer(void *) { p2p_dev_refresh(); }

void makeListTimer(void *);

// Starts the refresh timer unless it runs or the layer stops; the caller holds lifeLock.
// Made on the layer's thread, where making it waits for nothing: from another thread it
// would wait for that thread while the lock is held.
void startListTimer(Layer &l) {
    if (!l.started || l.stopping || l.timer) return;
    if (vs_scheduler_is_self(l.sched))
        l.timer = vs_create_timer(l.sched, P2P_LIST_FIRST_MS, P2P_LIST_EVERY_MS, onListTimer, nullptr);
    else
        vs_run_function(l.sched, makeListTimer, nullptr, 0);
}

void makeListTimer(void *) {
    Layer &l = layer();
    std::lock_guard<std::mutex> g(l.lifeLock);
    startListTimer(l);
}

// The registry record under key, copied; false when absent.
bool findRecord(const std::string &key, tP2pDevRecord *out) {
    Layer &l = layer();
    std::lock_guard<std::mutex> g(l.recordsLock);
    auto it = l.registry.find(key);
    if (it == l.registry.end()) return false;
    if (out) *out = it->second;
    return true;
}

// ---- live stream ----

struct StartJob {
    tP2pDev *dev;
    uint32_t seq;
};

int openLive(void *owner) {
    auto *dev = static_cast<tP2pDev *>(owner);
    return LinkV_Stream_RealPlay(dev->iotId, 0, 0);
}

void runStart(void *user) {
    std::unique_ptr<StartJob> job(static_cast<StartJob *>(user));
    tP2pDev *dev = job->dev;
    pthread_mutex_lock(&dev->lock);
    // A stop (or a later start) that came before this job ran has the last word.
    bool current = dev->streamWanted && dev->startSeq == job->seq &&
                   __atomic_load_n(&dev->streamHandle, __ATOMIC_ACQUIRE) <= 0;
    int handle = current ? p2p_stream_node_add(P2P_NODE_LIVE, dev, openLive) : 0;
    if (current && handle <= 0) __atomic_store_n(&dev->streamState, P2P_STREAM_ERROR, __ATOMIC_RELEASE);
    int quality = dev->vQuality;
    pthread_mutex_unlock(&dev->lock);
    if (!current) return;
    if (handle > 0)
        VS_LOG_DBG("LinkV_Stream_RealPlay. streamHdl:%ld p2pDev->iotId%s p2pDev->vQuality%d\n", (long)handle,
                   dev->iotId, quality);
    else
        VS_LOG_ERR("LinkV_Stream_RealPlay error! p2pDev->iotId%s\n", dev->iotId);
}

void freeDevice(void *user) {
    auto *dev = static_cast<tP2pDev *>(user);
    // A device deleted with its stream still open: the stream must not outlive the record
    // its frames are written through.
    p2p_dev_stream_stop(dev);
    VS_LOG_DBG("p2pDev[%p] p2p_dev_delete. p2pDev->iotId%s\n", (void *)dev, dev->iotId);
    pthread_mutex_destroy(&dev->lock);
    delete dev;
}

}  // namespace

extern "C" {

int p2p_dev_sdk_init(void) {
    Layer &l = layer();
    StartStopTurn turn(l);
    // Under the lock: a search meanwhile waits for the layer to run. Neither step waits for
    // a thread of the SDK.
    std::lock_guard<std::mutex> g(l.lifeLock);
    if (l.started) return 1;
    l.sched = vs_create_scheduler("p2pDevScher");
    if (!l.sched) {
        VS_LOG_ERR("vs_create_scheduler [p2pDevScher] error!\n");
        return -1;
    }
    LinkV_Stream_Init();
    l.started = true;
    return 1;
}

int p2p_dev_sdk_uninit(void) {
    Layer &l = layer();
    StartStopTurn turn(l);
    vs_timer_t *timer;
    {
        std::lock_guard<std::mutex> g(l.lifeLock);
        if (!l.started) return 1;
        // The thread cannot end itself, and the layer keeps it then. Never asked there: the
        // layer's thread runs no caller's function (its alarms go to the alarm thread).
        if (vs_scheduler_is_self(l.sched)) {
            VS_LOG_ERR("p2p_dev_sdk_uninit on the layer's own thread refused\n");
            return -1;
        }
        l.stopping = true;
        timer = l.timer;
        l.timer = nullptr;
    }
    if (const p2p_dev_test_hooks *hooks = g_hooks.load(); hooks && hooks->stopping) hooks->stopping();
    // Outside the layer's lock: a refresh under way may raise an alarm whose handler logs a
    // cloud device out, which takes it.
    if (timer) vs_delete_timer(timer);
    vs_scheduler_t *sched;
    {
        // From here a device free runs on its caller's thread and a stream start is refused.
        std::lock_guard<std::mutex> g(l.lifeLock);
        sched = l.sched;
        l.sched = nullptr;
        l.started = false;
        l.stopping = false;
    }
    // Device frees and stream starts queued before it run ahead of the scheduler's stop,
    // with no lock of the layer held: a free waits for frame callbacks under way.
    if (vs_delete_scheduler(sched) == -1) {
        VS_LOG_ERR("p2p_dev_sdk_uninit: the layer's thread did not end\n");
        std::lock_guard<std::mutex> g(l.lifeLock);
        l.sched = sched;
    }
    {
        std::lock_guard<std::mutex> r(l.recordsLock);
        l.registry.clear();
    }
    // Outside the layer's lock too: the library waits for its callbacks under way, and an
    // alarm they raise may reach a handler that logs a device out.
    LinkV_Stream_Exit();
    return 1;
}

void p2p_dev_set_test_hooks(const p2p_dev_test_hooks *hooks) { g_hooks.store(hooks); }

int p2p_dev_refresh(void) {
    Layer &l = layer();
    Refresh done;
    {
        std::lock_guard<std::mutex> one(l.refreshLock);
        done = refreshRegistry(l);
    }
    // Raised with no lock of the layer held: the alarm's handler may search the list again
    // on this very thread.
    if (done == Refresh::ListFailed) ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    return done == Refresh::Done ? 0 : -1;
}

int p2p_dev_search(const tSearchCallback *callback) {
    if (!callback) {
        VS_LOG_ERR("p2p_dev_search param error!\n");
        return -1;
    }
    Layer &l = layer();
    {
        std::lock_guard<std::mutex> g(l.lifeLock);
        startListTimer(l);
    }
    p2p_dev_refresh();
    std::vector<tP2pDevRecord> found;
    {
        std::lock_guard<std::mutex> g(l.recordsLock);
        for (const auto &kv : l.registry)
            if (kv.second.isGateway == 1 || kv.second.channel == -1) found.push_back(kv.second);
    }
    // Reported outside the lock: the callback may ask the layer again.
    for (const tP2pDevRecord &r : found) {
        if (!callback->fnResult) break;
        tSearchResult result{};
        memcpy(&result.cloud, &r, sizeof r);
        result.searchType = SEARCH_TYPE_CLOUD;
        vex::CallOut("a cloud search's fnResult", callback, callback->fnResult, &result, callback->user);
    }
    return 1;
}

int p2p_dev_find_record(const char *key, tP2pDevRecord *out) {
    return key && findRecord(key, out) ? 0 : -1;
}

tP2pDev *p2p_dev_create(const char *iotId) {
    if (!iotId || !iotId[0] || strnlen(iotId, P2P_DEV_ID_LEN) >= P2P_DEV_ID_LEN) {
        VS_LOG_ERR("p2p_dev_create param error!\n");
        return nullptr;
    }
    auto *dev = new (std::nothrow) tP2pDev{};
    if (!dev) {
        VS_LOG_ERR("malloc [tP2pDev] error!\n");
        return nullptr;
    }
    dev->devType = P2P_DEV_TYPE_DEVICE;
    dev->vQuality = -1;
    dev->lastVideoCodec = P2P_CODEC_NONE;
    dev->lastAudioForm = P2P_AUDIO_NONE;
    copyText(dev->iotId, sizeof dev->iotId, iotId);
    copyText(dev->regKey, sizeof dev->regKey, iotId);
    pthread_mutex_init(&dev->lock, nullptr);
    VS_LOG_DBG("p2pDev[%p] p2p_dev_create. devType:%d, iotId:%s\n", (void *)dev, dev->devType, dev->iotId);
    return dev;
}

tP2pDev *p2p_dev_create_channel(const char *gatewayIotId, int channel) {
    if (!gatewayIotId) return nullptr;
    std::string key = channelKey(gatewayIotId, channel);
    tP2pDevRecord r;
    if (!findRecord(key, &r)) return nullptr;
    tP2pDev *dev = p2p_dev_create(r.iotId);
    // The channel's state is its registry record's, found under the channel key.
    if (dev) copyText(dev->regKey, sizeof dev->regKey, key);
    return dev;
}

int p2p_dev_delete(tP2pDev *dev) {
    if (!dev) {
        VS_LOG_ERR("p2p_dev_delete param error!\n");
        return -1;
    }
    Layer &l = layer();
    bool queued;
    {
        std::lock_guard<std::mutex> g(l.lifeLock);
        queued = l.started && vs_run_function(l.sched, freeDevice, dev, 0) == 0;
    }
    // Else freed here, with no lock of the layer held: the free waits for frame callbacks
    // under way.
    if (!queued) freeDevice(dev);
    return 0;
}

int p2p_dev_get_state(const tP2pDev *dev) {
    if (!dev) return 2;
    tP2pDevRecord r;
    bool online = findRecord(dev->regKey, &r) && r.status == 1;
    return online && __atomic_load_n(&dev->streamState, __ATOMIC_ACQUIRE) == P2P_STREAM_OK ? 0 : 5;
}

int p2p_dev_set_stream_type(tP2pDev *dev, int vQuality) {
    if (!dev) {
        VS_LOG_ERR("p2p_dev_set_stream_type param error!\n");
        return -1;
    }
    if (vQuality != 0 && vQuality != 1) return -1;
    // Under the device's lock, as every start stores it; the platform is asked outside it.
    pthread_mutex_lock(&dev->lock);
    bool changed = vQuality != dev->vQuality;
    dev->vQuality = vQuality;
    pthread_mutex_unlock(&dev->lock);
    if (changed) {
        VS_LOG_DBG("p2p_dev_set_stream_type. p2pDev:%p, vQuality:%d\n", (void *)dev, vQuality);
        p2p_dev_set_quality_property(dev, vQuality);
    }
    return 0;
}

int p2p_dev_stream_start(tP2pDev *dev, int vQuality) {
    if (!dev) {
        VS_LOG_ERR("p2p_dev_stream_start param error!\n");
        return -1;
    }
    if (vQuality != 0 && vQuality != 1) return -1;
    auto *job = new (std::nothrow) StartJob{dev, 0};
    if (!job) return -1;
    pthread_mutex_lock(&dev->lock);
    dev->vQuality = vQuality;
    dev->streamWanted = 1;
    job->seq = ++dev->startSeq;
    pthread_mutex_unlock(&dev->lock);
    Layer &l = layer();
    std::lock_guard<std::mutex> g(l.lifeLock);
    if (!l.started || vs_run_function(l.sched, runStart, job, 0) != 0) {
        delete job;
        return -1;
    }
    return 0;
}

int p2p_dev_stream_stop(tP2pDev *dev) {
    if (!dev) {
        VS_LOG_ERR("p2p_dev_stream_stop param error!\n");
        return -1;
    }
    pthread_mutex_lock(&dev->lock);
    dev->streamWanted = 0;
    int handle = __atomic_exchange_n(&dev->streamHandle, 0, __ATOMIC_ACQ_REL);
    pthread_mutex_unlock(&dev->lock);
    // The node goes first (waiting for frames being written), then the library's handle.
    p2p_stream_node_del(P2P_NODE_LIVE, dev);
    if (handle > 0) {
        VS_LOG_DBG("LinkV_Stream_Close streamHdl:%ld\n", (long)handle);
        LinkV_Stream_Close(handle);
    }
    pthread_mutex_lock(&dev->lock);
    dev->lastWidth = dev->lastHeight = 0;
    dev->lastVideoCodec = P2P_CODEC_NONE;
    dev->lastAudioRate = dev->lastAudioBits = 0;
    dev->lastAudioForm = P2P_AUDIO_NONE;
    pthread_mutex_unlock(&dev->lock);
    return 0;
}

}  // extern "C"
