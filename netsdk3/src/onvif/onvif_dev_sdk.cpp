#include "onvif_dev_sdk.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "debug_log.h"
#include "delivery_gate.h"
#include "device_registry.h"
#include "ipc_dev_session.h"
#include "ipc_dev_setup.h"
#include "onvif_dev_client.h"
#include "onvif_events.h"
#include "onvif_ptz.h"
#include "vs_scheduler.h"

namespace {

// What the connect sequence ended with, as the stream states need it.
enum ConnectResult { CONNECT_OK = 0, CONNECT_FAILED = -1, CONNECT_REFUSED = -2 };

DeviceRegistry<tOnvifDev> g_records(
    [](const tOnvifDev *dev) -> const char * { return dev->devId; },
    [](tOnvifDev *dev, int delta) { return __atomic_add_fetch(&dev->linkCount, delta, __ATOMIC_ACQ_REL); });
// The layer's scheduler and the calls waiting for it. A call counts itself in under the
// lock and waits outside it; the stop takes the scheduler away, waits until no call is
// left, then deletes it. Never taken together with the registry's lock.
std::mutex g_scheduler_lock;
std::condition_variable g_scheduler_idle;
vs_scheduler_t *g_scheduler = nullptr;
int g_scheduler_calls = 0;

vs_scheduler_t *layer_scheduler()
{
    std::lock_guard<std::mutex> hold(g_scheduler_lock);
    return g_scheduler;
}
std::atomic<int> g_renewMs{ONVIF_RENEW_PERIOD_MS};

bool stream_valid(int stream) { return stream >= 0 && stream < IPC_DEV_STREAMS; }

void copy_login(tOnvifDev *dev, const tDevLoginParam *login)
{
    dev->chn = login->channel;
    dev->port = login->port;
    dev->rtspOption = login->rtspOption;
    snprintf(dev->ip, sizeof(dev->ip), "%.63s", login->address);
    snprintf(dev->devId, sizeof(dev->devId), "%.63s", login->key);
    snprintf(dev->user, sizeof(dev->user), "%.63s", login->user);
    snprintf(dev->password, sizeof(dev->password), "%.63s", login->password);
}

// The layer sees one convention: an operation succeeded only when it returned 0.
bool ok(int rc) { return rc == 0; }

void stop_renewals(tOnvifDev *dev)
{
    if (dev->renewTimer) {
        vs_delete_timer(static_cast<vs_timer_t *>(dev->renewTimer));
        dev->renewTimer = nullptr;
    }
}

void renew(void *user)
{
    tOnvifDev *dev = static_cast<tOnvifDev *>(user);
    if (!ok(onvif_event_renew(dev)))
        VS_LOG_ERR("onvif renew error!\n");
}

// Runs on the layer's scheduler, so a renewal never overlaps a configuration call. Not
// once the layer is stopping: its scheduler would take the timer with it.
void start_renewals(tOnvifDev *dev)
{
    stop_renewals(dev);
    vs_scheduler_t *scheduler = layer_scheduler();
    if (!g_records.running() || !scheduler)
        return;
    int ms = g_renewMs.load();
    vs_timer_t *t = nullptr;
    if (vs_create_timer_r(scheduler, ms, ms, renew, dev, &t) != 0)
        VS_LOG_ERR("vs_create_timer [renew] error!\n");
    dev->renewTimer = t;
}

// Encoder options and the sub stream's encoder configuration: media2 for a profile that has
// a media2 token, media 1.0 otherwise. Their results are not needed: they fill the record's
// resolution fields and the profile's extension flag.
void read_encoder_options(tOnvifDev *dev)
{
    for (int index : {1, 0}) {
        tOnvifProfile p{};
        bool media2 = onvif_dev_profile_copy(dev, index, &p) == 0 && p.media2Token[0];
        if (media2)
            onvif_media2_get_video_encoder_options(dev, index);
        else
            onvif_get_video_encoder_options(dev, index);
    }
    tVideoEncStream scratch{};
    tOnvifProfile p1{};
    if (onvif_dev_profile_copy(dev, 1, &p1) == 0 && p1.media2Token[0])
        onvif_media2_get_video_encoder_configs(dev, &scratch, 1);
    else
        onvif_get_video_encoder_config(dev, &scratch, 1);
}

// The connect sequence: services, identity, profiles, options and the event subscription.
// Only capabilities and profiles are needed to go on; the other steps are logged when they
// fail.
ConnectResult connect_sequence(tOnvifDev *dev)
{
    int rc = onvif_get_capabilities(dev);
    if (!ok(rc)) {
        VS_LOG_ERR("onvif_get_capabilities error!\n");
        onvif_dev_clear_profiles(dev);
        return rc == ONVIF_RC_HTTP_401 ? CONNECT_REFUSED : CONNECT_FAILED;
    }
    if (!ok(onvif_get_services(dev, 0)))
        VS_LOG_ERR("onvif get media2 service error! \n");
    else if (strlen(dev->capa->media2) < 2)
        onvif_get_services(dev, 1);
    if (!ok(onvif_get_device_information(dev)))
        VS_LOG_ERR("onvif get device information error ! \n");
    if (!ok(onvif_get_hostname(dev)))
        VS_LOG_ERR("onvif get hostname error ! \n");
    const tOnvifCapabilities *c = dev->capa;
    if (strstr(c->device, "/device_service") && strcmp(c->analytics, c->device) == 0 &&
        strcmp(c->media, c->device) == 0 && strcmp(c->events, c->device) == 0) {
        VS_LOG_DBG("This is a NK IPC.\n");
        dev->vendorType = ONVIF_VENDOR_SINGLE_ENDPOINT;
    }
    tOnvifProfile p0{};
    if (onvif_dev_profile_copy(dev, 0, &p0) == 0) {
        VS_LOG_DBG("has init before, just return\n");
        return CONNECT_OK;
    }
    rc = onvif_get_profiles(dev);
    if (!ok(rc)) {
        VS_LOG_ERR("onvif_get_profiles error!\n");
        onvif_dev_clear_profiles(dev);
        return rc == ONVIF_RC_HTTP_401 ? CONNECT_REFUSED : CONNECT_FAILED;
    }
    if (strlen(dev->capa->media2) > 1 && !ok(onvif_get_media2_profile(dev)))
        VS_LOG_ERR("onvif_get_media2_profile error !\n");
    read_encoder_options(dev);
    if (!ok(onvif_ptz_get_configurations(dev, 0)))
        VS_LOG_ERR("onvif_ptz_get_configurations error!\n");
    if (!ok(onvif_get_Img_options(dev, 0)))
        VS_LOG_ERR("onvif_get_Img_options error!\n");
    // Renewals only for a subscription that exists: renewing none would only fail.
    if (ok(onvif_event_subscribe(dev)))
        onvif_dev_run_on_scheduler(dev, [](tOnvifDev *d, void *) { start_renewals(d); return 0; }, nullptr);
    else
        VS_LOG_ERR("onvif subscribe error ! \n");
    return CONNECT_OK;
}

// Creates the session of stream i into *slot, and opens it on the stream's address when the
// connect sequence succeeded. false when the login cannot go on with the next stream.
bool open_stream(tOnvifDev *dev, int i, ConnectResult connected, bool play, tIPCDevSession **slot)
{
    tIPCDevSession *s = ipc_dev_session_create(IPC_DEV_KIND_ONVIF, i);
    if (!s) {
        VS_LOG_ERR("ipc_dev_session_create [%d] error!\n", i);
        return false;
    }
    s->owner = dev;
    *slot = s;
    if (connected != CONNECT_OK) {
        VS_LOG_ERR("_onvif_dev_stream_init %d\n", (int)connected);
        __atomic_store_n(&s->state,
                         connected == CONNECT_REFUSED ? IPC_DEV_STATE_AUTH_FAILED : IPC_DEV_STATE_CONNECT_FAILED,
                         __ATOMIC_RELEASE);
        return false;
    }
    const int rc = onvif_get_stream_url(dev, i);
    if (!ok(rc)) {
        VS_LOG_ERR("onvif_get_stream_url error!\n");
        // A refusal of the credentials, as at the sequence's calls: a reconnect, which finds
        // the profiles loaded, meets it here first.
        __atomic_store_n(&s->state, rc == ONVIF_RC_HTTP_401 ? IPC_DEV_STATE_AUTH_FAILED : IPC_DEV_STATE_CONNECT_FAILED,
                         __ATOMIC_RELEASE);
        return false;
    }
    if (ipc_dev_session_open(s, dev->streamUrl[i], dev->user, dev->password, dev->rtspOption) < 0) {
        VS_LOG_ERR("ipc_dev_session_open error!\n");
        return false;
    }
    if (play && ipc_dev_session_play(s) < 0) {
        VS_LOG_ERR("ipc_dev_session_play error!\n");
        return false;
    }
    return true;
}

// Connects and opens both streams into the record, which has no sessions; the caller has
// begun the record's set-up. No lock is held meanwhile: the SOAP exchanges take seconds,
// and opening waits for the RTSP threads, whose callbacks may use the record.
int connect_streams(tOnvifDev *dev, bool play)
{
    ConnectResult connected = connect_sequence(dev);
    int result = connected == CONNECT_OK ? 0 : -1;
    tIPCDevSession *fresh[IPC_DEV_STREAMS] = {nullptr, nullptr};
    for (int i = 0; i < IPC_DEV_STREAMS; i++) {
        if (!open_stream(dev, i, connected, play, &fresh[i])) {
            result = -1;
            break;
        }
    }
    ipc_dev_sessions_put(dev->session, fresh, &dev->sessLock);
    return result;
}

void drop_sessions(tOnvifDev *dev) { ipc_dev_sessions_drop(dev->session, &dev->sessLock); }

// Ends what runs for the record: renewals, the subscription, the sessions, once a set-up
// under way has ended.
void quiesce(tOnvifDev *dev)
{
    ipc_dev_setup_wait(dev->setup, IPC_DEV_SETUP_NONE);
    if (onvif_dev_run_on_scheduler(dev, [](tOnvifDev *d, void *) { stop_renewals(d); return 0; }, nullptr) != 0)
        stop_renewals(dev);  // no scheduler (any more): nothing runs the timer
    // A subscription exists once Subscribe named its address.
    if (dev->subscribeAddr && dev->subscribeAddr[0])
        onvif_event_unsubscribe(dev);
    if (dev->subscribeAddr)
        dev->subscribeAddr[0] = '\0';
    dev->subscribed = 0;
    drop_sessions(dev);
}

void teardown(tOnvifDev *dev)
{
    VS_LOG_DBG("onvif_dev_logout real[%p]\n", (void *)dev);
    quiesce(dev);
    pthread_rwlock_destroy(&dev->sessLock);
    ipc_dev_setup_free(dev->setup);
    onvif_dev_record_free(dev);
    free(dev);
}

int release(tOnvifDev *dev)
{
    // Counted from before the link goes: the camera layer's stop waits for its sessions,
    // which live on the camera layer's RTSP threads, to close.
    vex::GatePass givingBack(vex::PassKind::GiveBack);
    int left = g_records.release(dev);
    if (left == 0) {
        VS_LOG_DBG("onvif_dev_logout ok.[%p]\n", (void *)dev);
        teardown(dev);
    } else {
        VS_LOG_DBG("onvif_dev_logout not real.[%p], linkCount:%d\n", (void *)dev, left);
    }
    return 0;
}

tOnvifDev *create_record(const tDevLoginParam *login)
{
    tOnvifDev *dev = static_cast<tOnvifDev *>(calloc(1, sizeof(tOnvifDev)));
    if (!dev)
        return nullptr;
    copy_login(dev, login);
    // Its users wait until the login's sessions are in place.
    dev->setup = ipc_dev_setup_new(IPC_DEV_SETUP_LOGIN);
    if (!dev->setup || onvif_dev_record_init(dev) != 0) {
        ipc_dev_setup_free(dev->setup);
        free(dev);
        return nullptr;
    }
    ipc_dev_sessions_lock_init(&dev->sessLock);
    dev->linkCount = 1;
    return dev;
}

}  // namespace

int onvif_dev_sdk_init(void)
{
    std::lock_guard<std::mutex> lk(g_records.lock());
    if (g_records.running())
        return 0;
    VS_LOG_DBG("onvif_dev_sdk_init.\n");
    vs_scheduler_t *scheduler = vs_create_scheduler("onvifMsgScher");
    if (!scheduler) {
        VS_LOG_ERR("vs_create_scheduler [onvifMsgScher] error!\n");
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(g_scheduler_lock);
        g_scheduler = scheduler;
    }
    g_records.start();
    return 0;
}

int onvif_dev_sdk_uninit(void)
{
    // Never asked there: the layer's thread runs renewals and configuration calls, which
    // call nobody back, and the SDK's shutdown is refused in callbacks.
    if (vs_scheduler_is_self(layer_scheduler())) {
        VS_LOG_ERR("onvif_dev_sdk_uninit on the layer's own thread refused\n");
        return -1;
    }
    std::vector<tOnvifDev *> records;
    {
        std::lock_guard<std::mutex> lk(g_records.lock());
        if (!g_records.running())
            return 0;
        VS_LOG_DBG("onvif_dev_sdk_uninit.\n");
        // Each record found gets a link of ours, so none is freed while we quiesce it.
        records = g_records.records(true, ONVIF_UNINIT_MAX_RECORDS);
        for (tOnvifDev *dev : records)
            __atomic_store_n(&dev->ended, 1, __ATOMIC_RELEASE);
        g_records.stop();
    }
    for (tOnvifDev *dev : records)
        quiesce(dev);
    vs_scheduler_t *scheduler = nullptr;
    {
        std::unique_lock<std::mutex> hold(g_scheduler_lock);
        scheduler = g_scheduler;
        g_scheduler = nullptr;
        g_scheduler_idle.wait(hold, [] { return g_scheduler_calls == 0; });
    }
    // Deleted without the lock: it waits for the layer's thread.
    if (vs_delete_scheduler(scheduler) == -1) {
        VS_LOG_ERR("onvif_dev_sdk_uninit: the layer's thread did not end\n");
        std::lock_guard<std::mutex> hold(g_scheduler_lock);
        g_scheduler = scheduler;
    }
    for (tOnvifDev *dev : records)
        release(dev);
    return 0;
}

int onvif_dev_login(const tDevLoginParam *login, tOnvifDev **out)
{
    if (!login || !out) {
        VS_LOG_ERR("onvif_dev_login pLoginInfo error!\n");
        return -1;
    }
    *out = nullptr;
    VS_LOG_DBG("pLoginInfo %.63s\n", login->key);
    if (login->channel < IPC_DEV_CHANNEL_MIN || login->channel > IPC_DEV_CHANNEL_MAX ||
        strnlen(login->key, sizeof(login->key)) == sizeof(login->key)) {
        VS_LOG_ERR("onvif_dev_login chn:%d key error!\n", login->channel);
        return -1;
    }
    std::unique_lock<std::mutex> lk(g_records.lock());
    if (!g_records.running()) {
        VS_LOG_ERR("onvif sdk not init!\n");
        return -1;
    }
    int links = 0;
    tOnvifDev *dev = g_records.hold(login->key, &links);
    if (dev) {
        *out = dev;
        VS_LOG_DBG("onvif_dev_login again[%p], linkCount:%d\n", (void *)dev, links);
        return 0;
    }
    dev = create_record(login);
    if (!dev) {
        VS_LOG_ERR("malloc [tOnvifDev] error!\n");
        return -1;
    }
    g_records.add(dev);
    // Set up outside every lock, since the SOAP exchanges take seconds and other devices
    // must log in meanwhile: a second login of this key that uses the record at once waits
    // for the set-up instead.
    lk.unlock();
    connect_streams(dev, false);
    ipc_dev_setup_end(dev->setup);
    VS_LOG_DBG("onvif_dev_login over[%p]\n", (void *)dev);
    *out = dev;
    return 0;
}

void onvif_dev_add_link(tOnvifDev *dev)
{
    if (dev)
        g_records.add_link(dev);
}

int onvif_dev_logout(tOnvifDev *dev)
{
    if (!dev) {
        VS_LOG_ERR("onvif_dev_logout param error!\n");
        return -1;
    }
    return release(dev);
}

int onvif_dev_stream_start(tOnvifDev *dev, int streamType)
{
    if (!dev || !stream_valid(streamType)) {
        VS_LOG_ERR("onvif_dev_stream_start param error!\n");
        return -1;
    }
    int links = g_records.add_link(dev);
    ipc_dev_setup_wait(dev->setup, IPC_DEV_SETUP_LOGIN);
    pthread_rwlock_rdlock(&dev->sessLock);
    VS_LOG_DBG("[%p]onvif_dev_stream_start. ip:%s, streamType:%d pDev->linkCount[%d]\n", (void *)dev, dev->ip,
               streamType, links);
    tIPCDevSession *s = dev->session[streamType];
    int r = s ? ipc_dev_session_play(s) : -1;
    pthread_rwlock_unlock(&dev->sessLock);
    if (r < 0) {
        release(dev);  // the stream did not start: its link goes back
        return -1;
    }
    return 0;
}

int onvif_dev_close_stream(tOnvifDev *dev, int streamType)
{
    if (!dev) {
        VS_LOG_ERR("onvif_dev_close_stream param error!\n");
        return -1;
    }
    VS_LOG_DBG("ip:%s,onvif_dev_close_stream streamType:%d linkCount[%d]\n", dev->ip, streamType,
               __atomic_load_n(&dev->linkCount, __ATOMIC_ACQUIRE) - 1);
    return release(dev);
}

int onvif_dev_stream_reconnect(tOnvifDev *dev, const tDevLoginParam *login)
{
    if (!dev || !login) {
        VS_LOG_ERR("onvif_dev_stream_reconnect param error!\n");
        return -1;
    }
    if (__atomic_load_n(&dev->ended, __ATOMIC_ACQUIRE)) {
        // Sessions opened now would outlive the RTSP threads they run on.
        VS_LOG_ERR("[%p]onvif_dev_stream_reconnect refused: the layer was stopped\n", (void *)dev);
        return -1;
    }
    g_records.add_link(dev);
    VS_LOG_DBG("onvif_dev_stream_reconnect. onvifDev:%p.\n", (void *)dev);
    // One set-up of the record's sessions at a time; none once the layer's stop ended it.
    if (ipc_dev_setup_begin(dev->setup, IPC_DEV_SETUP_RECONNECT, &dev->ended) != 0) {
        VS_LOG_ERR("[%p]onvif_dev_stream_reconnect refused: the layer was stopped\n", (void *)dev);
        release(dev);
        return -1;
    }
    drop_sessions(dev);
    pthread_rwlock_wrlock(&dev->sessLock);
    // The key and channel stay: the registry entry depends on them.
    char key[sizeof(dev->devId)];
    int32_t chn = dev->chn;
    memcpy(key, dev->devId, sizeof(key));
    copy_login(dev, login);
    memcpy(dev->devId, key, sizeof(key));
    dev->chn = chn;
    dev->useWsse = dev->user[0] && dev->password[0] ? 1 : dev->useWsse;
    pthread_rwlock_unlock(&dev->sessLock);
    int result = connect_streams(dev, true);
    ipc_dev_setup_end(dev->setup);
    release(dev);
    return result;
}

namespace {

// The session whose state a stream shows, under sessLock: its own, or for a stream without
// one the last session before it, whose failure ended the set-up there (streams are set up
// in order). Null when there is none.
const tIPCDevSession *shown_session(const tOnvifDev *dev, int streamType)
{
    for (int i = streamType; i >= 0; i--) {
        if (dev->session[i])
            return i == streamType || ipc_dev_session_failure(dev->session[i]) ? dev->session[i] : nullptr;
    }
    return nullptr;
}

// The state of a stream without session: the device refused the credentials at an earlier
// stream, which it refuses for this one alike, or the set-up failed otherwise.
int state_without_session(const tIPCDevSession *ender)
{
    return ipc_dev_session_get_state(ender) == IPC_DEV_STATE_AUTH_FAILED ? IPC_DEV_STATE_AUTH_FAILED
                                                                          : IPC_DEV_STATE_CONNECT_FAILED;
}

}  // namespace

uint32_t onvif_dev_stream_failure(tOnvifDev *dev, int streamType)
{
    if (!dev || !stream_valid(streamType))
        return 0;
    pthread_rwlock_rdlock(&dev->sessLock);
    uint32_t failure = ipc_dev_session_failure(shown_session(dev, streamType));
    pthread_rwlock_unlock(&dev->sessLock);
    return failure;
}

int onvif_dev_get_state(tOnvifDev *dev, int streamType)
{
    if (!dev || !stream_valid(streamType)) {
        VS_LOG_ERR("onvif_dev_get_state param error!\n");
        return IPC_DEV_STATE_OTHER;
    }
    // A record that outlived the layer's shutdown has no sessions and never gets them again.
    if (!g_records.running())
        return IPC_DEV_STATE_OTHER;
    // A login or reconnect is talking to the device: not yet.
    if (ipc_dev_setup_kind(dev->setup) != IPC_DEV_SETUP_NONE)
        return IPC_DEV_STATE_NOT_YET;
    pthread_rwlock_rdlock(&dev->sessLock);
    tIPCDevSession *s = dev->session[streamType];
    int state = s ? ipc_dev_session_get_state(s) : state_without_session(shown_session(dev, streamType));
    pthread_rwlock_unlock(&dev->sessLock);
    return state;
}

shm_buf_t *onvif_dev_get_shmbuf(tOnvifDev *dev, int streamType, int kind)
{
    if (!dev || !stream_valid(streamType)) {
        VS_LOG_ERR("onvif_dev_get_shmbuf param error!\n");
        return nullptr;
    }
    ipc_dev_setup_wait(dev->setup, IPC_DEV_SETUP_LOGIN);
    pthread_rwlock_rdlock(&dev->sessLock);
    tIPCDevSession *s = dev->session[streamType];
    shm_buf_t *ring = s ? ipc_dev_session_get_shmbuf(s, kind) : nullptr;
    pthread_rwlock_unlock(&dev->sessLock);
    return ring;
}

namespace {

struct SchedulerCall {
    tOnvifDev *dev;
    int (*fn)(tOnvifDev *, void *);
    void *user;
    int result;
};

}  // namespace

int onvif_dev_run_on_scheduler(tOnvifDev *dev, int (*fn)(tOnvifDev *, void *), void *user)
{
    if (!fn)
        return -1;
    SchedulerCall call{dev, fn, user, -1};
    std::unique_lock<std::mutex> hold(g_scheduler_lock);
    vs_scheduler_t *scheduler = g_scheduler;
    if (!scheduler)
        return -1;
    // On its own thread the scheduler cannot end under the call: it runs at once.
    const bool here = vs_scheduler_is_self(scheduler);
    if (!here)
        g_scheduler_calls++;
    hold.unlock();
    if (here)
        return fn(dev, user);
    auto run = [](void *p) {
        auto *c = static_cast<SchedulerCall *>(p);
        c->result = c->fn(c->dev, c->user);
    };
    // Without the lock: a configuration call waits for the device's answer there.
    const int rc = vs_run_function(scheduler, run, &call, 1);
    hold.lock();
    if (--g_scheduler_calls == 0)
        g_scheduler_idle.notify_all();
    return rc != 0 ? -1 : call.result;
}

void onvif_dev_set_renew_period(int ms)
{
    if (ms > 0)
        g_renewMs = ms;
}
