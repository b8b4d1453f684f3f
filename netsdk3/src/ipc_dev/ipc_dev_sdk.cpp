#include "ipc_dev_sdk.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "debug_log.h"
#include "delivery_gate.h"
#include "device_registry.h"
#include "ipc_dev_session.h"
#include "ipc_dev_setup.h"
#include "shmbuf_mng.h"
#include "turn.h"
#include "vs_rtsp_client.h"

namespace {

DeviceRegistry<tIPCDev> g_records(
    [](const tIPCDev *dev) -> const char * { return dev->key; },
    [](tIPCDev *dev, int delta) { return __atomic_add_fetch(&dev->linkCount, delta, __ATOMIC_ACQ_REL); });
// The layer's start and stop one at a time, with no lock held while they wait for the RTSP
// threads.
vex::Turn g_start_turn;
std::atomic<const ipc_dev_test_hooks *> g_hooks{nullptr};

// Runs a test's hook at its point: one pointer read when none is set.
template <class Hook, class... Args>
void at_test_point(Hook ipc_dev_test_hooks::*point, Args... args)
{
    if (const ipc_dev_test_hooks *hooks = g_hooks.load(); hooks && hooks->*point)
        (hooks->*point)(args...);
}

bool channel_valid(int channel) { return channel >= IPC_DEV_CHANNEL_MIN && channel <= IPC_DEV_CHANNEL_MAX; }

bool stream_valid(int stream) { return stream >= 0 && stream < IPC_DEV_STREAMS; }

// The registry key of a login; false when it does not fit its field.
bool make_key(const tDevLoginParam *login, char key[IPC_DEV_TEXT_LEN])
{
    // A key without its end inside the field would be read past it.
    if (strnlen(login->key, sizeof(login->key)) == sizeof(login->key))
        return false;
    int n = login->channel == -1 ? snprintf(key, IPC_DEV_TEXT_LEN, "%s", login->key)
                                 : snprintf(key, IPC_DEV_TEXT_LEN, "%s_NVRIPC_%d", login->key, login->channel);
    return n >= 0 && n < IPC_DEV_TEXT_LEN;
}

// Copies the login's values and stream addresses into the record. Key and channel are set
// once at creation: the registration depends on them, and readers check the channel without
// the session lock.
void copy_login(tIPCDev *dev, const tDevLoginParam *login)
{
    dev->port = login->port;
    dev->rtspOption = login->rtspOption;
    snprintf(dev->address, sizeof(dev->address), "%.63s", login->address);
    snprintf(dev->user, sizeof(dev->user), "%.63s", login->user);
    snprintf(dev->password, sizeof(dev->password), "%.63s", login->password);
    for (int i = 0; i < IPC_DEV_STREAMS; i++) {
        if (dev->channel == -1)
            snprintf(dev->url[i], sizeof(dev->url[i]), "rtsp://%s:%d/stream%d", dev->address, dev->port, i + 1);
        else
            snprintf(dev->url[i], sizeof(dev->url[i]), "rtsp://%s:%d/media=0/channel=%d&level=%d", dev->address,
                     dev->port, dev->channel, i);
    }
}

// Creates and opens the session of stream i into *slot. The session is stored even when its
// open failed, so its state tells why. 0 or -1.
int open_stream(tIPCDev *dev, int i, int avTimeoutMs, tIPCDevSession **slot)
{
    tIPCDevSession *s = avTimeoutMs > 0 ? ipc_dev_session_create_ex(IPC_DEV_KIND_CAMERA, i, avTimeoutMs)
                                        : ipc_dev_session_create(IPC_DEV_KIND_CAMERA, i);
    if (!s) {
        VS_LOG_ERR("ipc_dev_session_create [%d] error!\n", i);
        return -1;
    }
    s->owner = dev;
    *slot = s;
    if (ipc_dev_session_open(s, dev->url[i], dev->user, dev->password, dev->rtspOption) < 0) {
        VS_LOG_ERR("ipc_dev_session_open error!\n");
        return -1;
    }
    return 0;
}

void drop_sessions(tIPCDev *dev) { ipc_dev_sessions_drop(dev->session, &dev->sessLock); }

void ipc_logout(tIPCDev *dev)
{
    if (!channel_valid(dev->channel)) {
        VS_LOG_ERR("_ipc_logout chn:%d err, maybe pDev has been free.\n", dev->channel);
        return;
    }
    drop_sessions(dev);
    pthread_rwlock_destroy(&dev->sessLock);
    ipc_dev_setup_free(dev->setup);
    free(dev);
}

int ipc_dev_release(tIPCDev *dev)
{
    // Counted from before the link goes: the layer's stop, which no longer finds the record
    // once it has, waits for its sessions to close before the RTSP threads end.
    vex::GatePass givingBack(vex::PassKind::GiveBack);
    int left = g_records.release(dev);
    if (left == 0) {
        VS_LOG_DBG("ipc_dev_logout ok.[%p]\n", (void *)dev);
        at_test_point(&ipc_dev_test_hooks::unlisted, dev);
        ipc_logout(dev);
    } else {
        VS_LOG_DBG("ipc_dev_logout not real.[%p], linkCount:%d\n", (void *)dev, left);
    }
    return 0;
}

int login(const tDevLoginParam *param, tIPCDev **out, int avTimeoutMs)
{
    if (!g_records.check_running())
        return -1;
    if (!param || !out) {
        VS_LOG_ERR("ipc_dev_login pLoginInfo error!\n");
        return -1;
    }
    char key[IPC_DEV_TEXT_LEN];
    if (!channel_valid(param->channel) || !make_key(param, key)) {
        VS_LOG_ERR("ipc_dev_login chn:%d key:%.63s error!\n", param->channel, param->key);
        return -1;
    }
    at_test_point(&ipc_dev_test_hooks::logging_in);
    std::unique_lock<std::mutex> lk(g_records.lock());
    // Asked again under the lock: a stop that took the records since the check above has
    // ended the registry, and a record made now would open its sessions on the RTSP
    // threads that the stop is ending.
    if (!g_records.check_running())
        return -1;
    int links = 0;
    tIPCDev *dev = g_records.hold(key, &links);
    if (dev) {
        *out = dev;
        VS_LOG_DBG("ipc_dev_login again[%p], linkCount:%d\n", (void *)dev, links);
        return 0;
    }
    dev = static_cast<tIPCDev *>(calloc(1, sizeof(tIPCDev)));
    if (!dev) {
        VS_LOG_ERR("malloc [tIPCDev] error!\n");
        return -1;
    }
    // Its users wait until the login's sessions are in place.
    dev->setup = ipc_dev_setup_new(IPC_DEV_SETUP_LOGIN);
    if (!dev->setup) {
        VS_LOG_ERR("malloc [tIPCDev] error!\n");
        free(dev);
        return -1;
    }
    ipc_dev_sessions_lock_init(&dev->sessLock);
    dev->linkCount = 1;
    memcpy(dev->key, key, sizeof(key));
    dev->channel = param->channel;
    copy_login(dev, param);
    g_records.add(dev);
    VS_LOG_DBG("ipc_dev_login over[%p], ip:%s\n", (void *)dev, dev->address);
    // Opened outside every lock, since opening waits for the RTSP threads, whose callbacks
    // (a playback's events) may log in and out meanwhile: a second login of this key that
    // uses the record at once waits for the set-up instead.
    lk.unlock();
    tIPCDevSession *fresh[IPC_DEV_STREAMS] = {nullptr, nullptr};
    int result = 0;
    for (int i = 0; i < IPC_DEV_STREAMS && result == 0; i++)
        result = open_stream(dev, i, avTimeoutMs, &fresh[i]);
    ipc_dev_sessions_put(dev->session, fresh, &dev->sessLock);
    ipc_dev_setup_end(dev->setup);
    *out = dev;
    return result;
}

}  // namespace

int ipc_dev_sdk_init(void)
{
    vex::TurnHeld turn(g_start_turn);
    if (g_records.running())
        return 1;
    VS_LOG_DBG("ipc_dev_sdk_init.\n");
    if (rtsp_client_lib_init(IPC_DEV_RTSP_THREADS) != 0) {
        VS_LOG_ERR("ipc_dev_sdk_init: the RTSP client cannot start\n");
        return -1;
    }
    shmbuf_mng_init();
    std::lock_guard<std::mutex> lk(g_records.lock());
    g_records.start();
    return 0;
}

int ipc_dev_sdk_uninit(void)
{
    VS_LOG_DBG("ipc_dev_sdk_uninit.\n");
    at_test_point(&ipc_dev_test_hooks::stopping);
    vex::TurnHeld turn(g_start_turn);
    std::vector<tIPCDev *> records;
    {
        std::lock_guard<std::mutex> lk(g_records.lock());
        // Each record gets a link of ours, so none is freed while its sessions end; the
        // records stay with their holders, whose last link frees each one.
        records = g_records.records(true, IPC_DEV_UNINIT_MAX_RECORDS);
        for (tIPCDev *dev : records)
            __atomic_store_n(&dev->ended, 1, __ATOMIC_RELEASE);
        g_records.stop();
    }
    // Outside every lock: closing a session waits for its RTSP thread, whose callbacks (a
    // playback's events) may log a camera in or out meanwhile. A login's or reconnect's
    // set-up under way ends first; later reconnects find their record ended.
    for (tIPCDev *dev : records) {
        ipc_dev_setup_wait(dev->setup, IPC_DEV_SETUP_NONE);
        drop_sessions(dev);
        ipc_dev_release(dev);
    }
    // A record given back on another thread before the stop closes its sessions there (an
    // ONVIF record's too, on the same RTSP threads).
    vex::WaitForGiveBacks();
    // Without the registry's lock: ending the RTSP threads waits for them.
    rtsp_client_lib_uninit();
    shmbuf_mng_uninit();
    return 0;
}

int ipc_dev_login(const tDevLoginParam *login_param, tIPCDev **dev) { return login(login_param, dev, 0); }

int ipc_dev_login_ex(const tDevLoginParam *login_param, tIPCDev **dev, int avTimeoutMs)
{
    return login(login_param, dev, avTimeoutMs);
}

int ipc_dev_logout(tIPCDev *dev)
{
    // Also after the layer's shutdown: its records still belong to their holders, whose
    // last link frees them.
    if (!dev) {
        VS_LOG_ERR("ipc_dev_logout ipcDev error!\n");
        return -1;
    }
    return ipc_dev_release(dev);
}

int ipc_dev_start_stream(tIPCDev *dev, int streamType)
{
    if (!g_records.check_running())
        return -1;
    if (!dev || !stream_valid(streamType)) {
        VS_LOG_ERR("ipc_dev_start_stream param error!\n");
        return -1;
    }
    int links = g_records.add_link(dev);
    ipc_dev_setup_wait(dev->setup, IPC_DEV_SETUP_LOGIN);
    pthread_rwlock_rdlock(&dev->sessLock);  // also keeps a reconnect from changing the address
    VS_LOG_DBG("[%p]ipc_dev_start_stream. ip:%s, streamType:%d linkCount[%d]\n", (void *)dev, dev->address,
               streamType, links);
    tIPCDevSession *s = dev->session[streamType];
    int r = s ? ipc_dev_session_play(s) : -1;
    pthread_rwlock_unlock(&dev->sessLock);
    if (r < 0) {
        ipc_dev_release(dev);  // the stream was not started: its link goes back
        return -1;
    }
    return 0;
}

int ipc_dev_close_stream(tIPCDev *dev, int streamType)
{
    // Also after the layer's shutdown, like a logout: the stream's link goes back.
    if (!dev) {
        VS_LOG_ERR("ipc_dev_close_stream param error!\n");
        return -1;
    }
    pthread_rwlock_rdlock(&dev->sessLock);
    VS_LOG_DBG("ip:%s,ipc_dev_close_stream streamType:%d linkCount[%d]\n", dev->address, streamType,
               __atomic_load_n(&dev->linkCount, __ATOMIC_ACQUIRE) - 1);
    pthread_rwlock_unlock(&dev->sessLock);
    return ipc_dev_release(dev);
}

shm_buf_t *ipc_dev_get_shmbuf(tIPCDev *dev, int stream, int kind)
{
    if (!g_records.check_running())
        return nullptr;
    if (!dev || !stream_valid(stream)) {
        VS_LOG_ERR("ipc_dev_get_shmbuf param error!\n");
        return nullptr;
    }
    ipc_dev_setup_wait(dev->setup, IPC_DEV_SETUP_LOGIN);
    pthread_rwlock_rdlock(&dev->sessLock);
    shm_buf_t *ring = ipc_dev_session_get_shmbuf(dev->session[stream], kind);
    pthread_rwlock_unlock(&dev->sessLock);
    return ring;
}

int ipc_dev_get_state(tIPCDev *dev, int stream)
{
    g_records.check_running();  // logged only: a record outlives the layer's stop
    if (!dev) {
        VS_LOG_ERR("ipc_dev_get_state param error!\n");
        return IPC_DEV_STATE_OTHER;
    }
    if (dev->channel < IPC_DEV_CHANNEL_MIN) {
        VS_LOG_ERR("ipc_dev_get_state chn:%d error!", dev->channel);
        return IPC_DEV_STATE_OTHER;
    }
    if (__atomic_load_n(&dev->ended, __ATOMIC_ACQUIRE))
        return IPC_DEV_STATE_OTHER;  // the shutdown ended its sessions: it never connects again
    if (!stream_valid(stream) || ipc_dev_setup_kind(dev->setup) == IPC_DEV_SETUP_LOGIN)
        return IPC_DEV_STATE_NOT_YET;
    pthread_rwlock_rdlock(&dev->sessLock);
    tIPCDevSession *s = dev->session[stream];
    int state = s ? ipc_dev_session_get_state(s) : IPC_DEV_STATE_NOT_YET;
    pthread_rwlock_unlock(&dev->sessLock);
    return state;
}

uint32_t ipc_dev_stream_failure(tIPCDev *dev, int stream)
{
    if (!dev || !stream_valid(stream))
        return 0;
    pthread_rwlock_rdlock(&dev->sessLock);
    uint32_t failure = ipc_dev_session_failure(dev->session[stream]);
    pthread_rwlock_unlock(&dev->sessLock);
    return failure;
}

int ipc_dev_do_vxpcmd(tIPCDev *dev, const char *cmd, char *reply, int replySize, int timeoutMs)
{
    if (!g_records.check_running() || !dev)
        return -1;
    ipc_dev_setup_wait(dev->setup, IPC_DEV_SETUP_LOGIN);
    // The session is kept, not the lock: the command waits for the RTSP thread, which may
    // be calling back. A reconnect's or teardown's close waits until the command is done.
    pthread_rwlock_rdlock(&dev->sessLock);
    tIPCDevSession *s = dev->session[0];
    const bool kept = s && ipc_dev_session_use(s) == 0;
    pthread_rwlock_unlock(&dev->sessLock);
    if (!kept) {
        VS_LOG_ERR("ipc_dev_session_do_vxpcmd param error!\n");
        return -1;
    }
    at_test_point(&ipc_dev_test_hooks::commanding, dev);
    int r = ipc_dev_session_do_vxpcmd(s, cmd, reply, replySize, timeoutMs);
    ipc_dev_session_unuse(s);
    return r;
}

int ipc_dev_stream_reconnect(tIPCDev *dev, const tDevLoginParam *param)
{
    if (!g_records.check_running())
        return -1;
    if (!dev || !param) {
        VS_LOG_ERR("ipc_dev_stream_reconnect param error!\n");
        return -1;
    }
    g_records.add_link(dev);
    VS_LOG_DBG("[%p]ipc_dev_stream_reconnect. ip:%s.\n", (void *)dev, param->address);
    if (dev->channel < IPC_DEV_CHANNEL_MIN) {
        VS_LOG_ERR("_ipc_stream_reconnect chn:%d err!\n", dev->channel);
        ipc_dev_release(dev);
        return -1;
    }
    // One set-up of the record's sessions at a time, so two reconnects never swap them at
    // once. A record the layer's stop ended belongs to no registry any more: sessions opened
    // on it now would outlive the RTSP threads they run on.
    if (ipc_dev_setup_begin(dev->setup, IPC_DEV_SETUP_RECONNECT, &dev->ended) != 0) {
        VS_LOG_ERR("[%p]ipc_dev_stream_reconnect refused: the layer was stopped\n", (void *)dev);
        ipc_dev_release(dev);
        return -1;
    }
    drop_sessions(dev);
    pthread_rwlock_wrlock(&dev->sessLock);
    copy_login(dev, param);
    pthread_rwlock_unlock(&dev->sessLock);
    // Both streams are opened even when the first fails, as each one's state tells.
    tIPCDevSession *fresh[IPC_DEV_STREAMS] = {nullptr, nullptr};
    for (int i = 0; i < IPC_DEV_STREAMS; i++)
        open_stream(dev, i, 0, &fresh[i]);
    ipc_dev_sessions_put(dev->session, fresh, &dev->sessLock);
    int result = 0;
    pthread_rwlock_rdlock(&dev->sessLock);
    for (int i = 0; i < IPC_DEV_STREAMS; i++) {
        result = dev->session[i] ? ipc_dev_session_play(dev->session[i]) : -1;
        if (result < 0)
            VS_LOG_ERR("ipc_dev_session_play error!\n");
    }
    pthread_rwlock_unlock(&dev->sessLock);
    ipc_dev_setup_end(dev->setup);
    VS_LOG_DBG("[%p]_ipc_stream_reconnect ok. ip:%s\n", (void *)dev, param->address);
    ipc_dev_release(dev);
    return result < 0 ? -1 : result;
}

void ipc_dev_set_test_hooks(const ipc_dev_test_hooks *hooks) { g_hooks.store(hooks); }

void ipc_dev_add_link(tIPCDev *dev)
{
    if (dev)
        g_records.add_link(dev);
}
