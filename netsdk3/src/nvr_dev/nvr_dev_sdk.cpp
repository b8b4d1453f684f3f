#include "nvr_dev_sdk.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "debug_log.h"
#include "device_registry.h"
#include "ipc_dev_sdk.h"
#include "nvr_dev_config.h"
#include "nvr_dev_session.h"

namespace {

DeviceRegistry<tNVRDev> g_records([](const tNVRDev* dev) -> const char* { return dev->key; },
                                  [](tNVRDev* dev, int delta) { return dev->link_count.fetch_add(delta) + delta; });
// One reconnect at a time, so two of them never swap the same record's session at once.
std::mutex g_reconnect_lock;
std::atomic<const nvr_dev_test_hooks*> g_hooks{nullptr};

// Copies the values a session logs in with. The key is set once at creation: the
// registration depends on it.
void copy_login(tNVRDev* dev, const tDevLoginParam* login)
{
    std::lock_guard<std::mutex> lk(dev->lock);
    dev->port = login->port;
    dev->rtsp_option = login->rtspOption;
    snprintf(dev->ip, sizeof(dev->ip), "%.63s", login->address);
    snprintf(dev->user, sizeof(dev->user), "%.63s", login->user);
    snprintf(dev->pwd, sizeof(dev->pwd), "%.63s", login->password);
}

// Takes the session out of the record, then closes and lets go of it outside the record's
// lock (closing waits for the session thread). A command still running keeps its own
// reference, and the closed session no longer touches the record.
void drop_session(tNVRDev* dev)
{
    tNVRDevSession* s;
    {
        std::lock_guard<std::mutex> lk(dev->lock);
        s = dev->session;
        dev->session = nullptr;
    }
    if (s) {
        nvr_dev_session_close(s);
        nvr_dev_session_release(s);
    }
}

// Reads the device information and stores the channel count. 0 or -1.
int read_channels(tNVRDev* dev)
{
    uint8_t info[NVR_DEVINFO_REPLY_LEN] = {};
    if (nvr_dev_config_get(dev, NVR_CMD_GETDEVINFO_REQ, nullptr, info) != 0) {
        return -1;
    }
    int channels = nvr_dev_config_devinfo_channels(info);
    if (channels == 0) {
        VS_LOG_ERR("NVR_CMD_GETDEVINFO_REQ error! videoin_chns:%d\n", channels);
        return -1;
    }
    if (info[2] > NVR_MAX_CHANNELS) {
        VS_LOG_ERR("NVR reports %d video inputs, %d used\n", info[2], channels);
    }
    dev->max_chn.store(channels);
    return 0;
}

// Puts a new session into the record, logs it in and reads the channel count. 0 or -1.
int connect_session(tNVRDev* dev)
{
    tNVRDevSession* s = nvr_dev_session_create(dev);
    if (!s) {
        VS_LOG_ERR("nvr_dev_session_create error!\n");
        return -1;
    }
    {
        // Stored before the login, so the state reads pending meanwhile.
        std::lock_guard<std::mutex> lk(dev->lock);
        dev->session = s;
    }
    if (nvr_dev_session_open(s) < 0) {
        VS_LOG_ERR("nvr_dev_session_open error!\n");
        return -1;
    }
    return read_channels(dev);
}

void teardown(tNVRDev* dev)
{
    drop_session(dev);
    VS_LOG_DBG("nvr_dev_logout[%p]\n", (void*)dev);
    delete dev;
}

}  // namespace

int nvr_dev_sdk_init(void)
{
    std::lock_guard<std::mutex> lk(g_records.lock());
    if (g_records.running()) {
        return 1;
    }
    g_records.start();
    return 0;
}

int nvr_dev_sdk_uninit(void)
{
    std::lock_guard<std::mutex> rk(g_reconnect_lock);
    std::lock_guard<std::mutex> lk(g_records.lock());
    if (!g_records.check_running()) {
        return -1;
    }
    // No session thread may outlive the layer: every session is closed and let go. (A
    // session's thread never takes these locks, so closing under them waits for no one who
    // waits for us.)
    for (tNVRDev* dev : g_records.records(false)) {
        dev->ended = true;
        drop_session(dev);
    }
    g_records.stop();
    return 0;
}

int nvr_dev_login(const tDevLoginParam* login, tNVRDev** out)
{
    if (!g_records.check_running()) {
        return -1;
    }
    if (!login || !out) {
        VS_LOG_ERR("nvr_dev_login pLoginInfo error!\n");
        return -1;
    }
    // A key without its end inside the field would be read past it.
    if (strnlen(login->key, sizeof(login->key)) == sizeof(login->key)) {
        VS_LOG_ERR("nvr_dev_login key error!\n");
        return -1;
    }
    if (const nvr_dev_test_hooks* hooks = g_hooks.load(); hooks && hooks->logging_in)
        hooks->logging_in();
    std::unique_lock<std::mutex> lk(g_records.lock());
    // Asked again under the lock: a stop that took the records since the check above has
    // ended the registry, which a record made now would outlive unseen.
    if (!g_records.check_running())
        return -1;
    int links = 0;
    tNVRDev* dev = g_records.hold(login->key, &links);
    if (dev) {
        *out = dev;
        VS_LOG_DBG("nvr_dev_login again[%p], linkCount:%d\n", (void*)dev, links);
        return 0;
    }
    dev = new (std::nothrow) tNVRDev();
    if (!dev) {
        VS_LOG_ERR("malloc [tNVRDev] error!\n");
        return -1;
    }
    dev->link_count = 1;
    snprintf(dev->key, sizeof(dev->key), "%s", login->key);
    copy_login(dev, login);
    g_records.add(dev);
    // Logged in outside the layer lock: a login waits up to seconds for its NVR, and other
    // NVRs' logins must not queue behind it. A second login of this key meanwhile shares
    // the record and sees it pending.
    lk.unlock();
    *out = dev;
    if (connect_session(dev) != 0) {
        return -1;
    }
    VS_LOG_DBG("nvr_dev_login[%p] pDev->max_chn[%d]\n", (void*)dev, dev->max_chn.load());
    return 0;
}

int nvr_dev_release(tNVRDev* dev)
{
    if (!dev) {
        return -1;
    }
    if (g_records.release(dev) == 0) {
        VS_LOG_DBG("nvr_dev_logout ok.[%p]\n", (void*)dev);
        teardown(dev);
    }
    return 0;
}

int nvr_dev_logout(tNVRDev* dev)
{
    // After an uninit the records still belong to their holders, who give them back
    // here; only a record that cannot exist yet is refused.
    if (!g_records.check_running() && !dev) {
        return -1;
    }
    if (!dev) {
        VS_LOG_ERR("nvr_dev_logout param error!\n");
        return -1;
    }
    int links = dev->link_count.load();
    if (links > 1) {
        VS_LOG_DBG("nvr_dev_logout not real.[%p], linkCount:%d\n", (void*)dev, links);
    }
    return nvr_dev_release(dev);
}

void nvr_dev_set_test_hooks(const nvr_dev_test_hooks* hooks) { g_hooks.store(hooks); }

void nvr_dev_add_link(tNVRDev* dev)
{
    if (dev) {
        g_records.add_link(dev);
    }
}

int nvr_dev_get_state(tNVRDev* dev)
{
    if (!dev) {
        VS_LOG_ERR("nvr_dev_get_state param error!\n");
        return NVR_DEV_STATE_FAILED;
    }
    // Without the layer no record has a session: one that outlived an uninit is down.
    if (!g_records.check_running()) {
        return NVR_DEV_STATE_FAILED;
    }
    tNVRDevSession* s = nvr_dev_session_hold(dev);
    if (!s) {
        return NVR_DEV_STATE_PENDING;
    }
    int state = nvr_dev_session_get_state(s);
    nvr_dev_session_release(s);
    switch (state) {
    case 1:
        return NVR_DEV_STATE_LOGGED_IN;
    case 0:
        return NVR_DEV_STATE_PENDING;
    default:
        return NVR_DEV_STATE_FAILED;
    }
}

int nvr_dev_reconnect(tNVRDev* dev, const tDevLoginParam* login)
{
    if (!g_records.check_running()) {
        return -1;
    }
    if (!dev || !login) {
        VS_LOG_ERR("nvr_dev_reconnect param error!\n");
        return -1;
    }
    nvr_dev_add_link(dev);
    if (strncmp(login->key, dev->key, sizeof(dev->key)) != 0) {
        // The record stays registered under its own key, which its teardown removes.
        VS_LOG_ERR("nvr_dev_reconnect key:%.63s ignored, record key:%s\n", login->key, dev->key);
    }
    int result = -1;
    {
        std::lock_guard<std::mutex> rk(g_reconnect_lock);
        // A session opened on a record the layer's stop ended would outlive the layer.
        if (dev->ended) {
            VS_LOG_ERR("[%p]nvr_dev_reconnect refused: the layer was stopped\n", (void*)dev);
        } else {
            drop_session(dev);
            copy_login(dev, login);
            result = connect_session(dev);
        }
    }
    if (result == 0) {
        VS_LOG_DBG("[%p]nvr_dev_reconnect ok. ip:%s.\n", (void*)dev, login->address);
    } else {
        VS_LOG_ERR("[%p]nvr_dev_reconnect failed. ip:%s.\n", (void*)dev, login->address);
    }
    nvr_dev_release(dev);
    return result == 0 ? 1 : -1;
}

tIPCDev* nvr_dev_open_channel(tNVRDev* dev, int channel)
{
    if (!dev) {
        VS_LOG_ERR("nvr_dev_open_channel param error!\n");
        return nullptr;
    }
    int channels = dev->max_chn.load();
    if (channel < 0 || channel >= channels) {
        VS_LOG_ERR("chn:%d max_chn:%d, error!\n", channel, channels);
        return nullptr;
    }
    tDevLoginParam cam = {};
    cam.channel = channel;
    cam.port = NVR_DEV_RTSP_PORT;
    snprintf(cam.key, sizeof(cam.key), "%s", dev->key);
    {
        std::lock_guard<std::mutex> lk(dev->lock);
        snprintf(cam.address, sizeof(cam.address), "%s", dev->ip);
        snprintf(cam.user, sizeof(cam.user), "%s", dev->user);
        snprintf(cam.password, sizeof(cam.password), "%s", dev->pwd);
        cam.rtspOption = dev->rtsp_option;
    }
    tIPCDev* camera = nullptr;
    ipc_dev_login(&cam, &camera);
    return camera;
}
