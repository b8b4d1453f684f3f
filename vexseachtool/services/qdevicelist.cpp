#include "qdevicelist.h"

#include <cstring>
#include <memory>

#include "appevents.h"
#include "camerafetch.h"
#include "detailreplies.h"
#include "devicecommands.h"
#include "devicesdk.h"
#include "devicestore.h"
#include "vexlog.h"
#include "vs_scheduler.h"

namespace {

const char kAliveCommand[] = "sysctrl -act list";
// The NVR command that reports its cloud status.
constexpr int kNvrCloudStatusCommand = 97;
// A device is fetched in at most two passes after it was found or searched for again.
constexpr int kFetchPasses = 2;

bool IsCamera(int kind) { return kind == DEV_TYPE_IPC || kind == DEV_TYPE_IPC_ZFR; }

// A text field of a search result: NUL-terminated by the SDK, but never read past its field.
template <size_t N>
QString Text(const char (&field)[N]) {
    return QString::fromUtf8(field, static_cast<int>(strnlen(field, N)));
}

// An NVR's running time: days, then hours, minutes and seconds without leading zeros.
QString RunningTime(int seconds) {
    return QString("%1 days %2:%3:%4")
        .arg(seconds / 86400)
        .arg(seconds / 3600 % 24)
        .arg(seconds / 60 % 60)
        .arg(seconds % 60);
}

QString GatewayOf(const QString &ip) { return ip.section('.', 0, 2) + ".1"; }

tVBatchInformation *UpdateFor(const tVBatchInformation &device) {
    auto *update = new tVBatchInformation;
    update->sDeviceID = device.sDeviceID;
    return update;
}

QList<tVBatchInformation> AllDevices() {
    tDeviceQuery all;
    tDeviceQueryResult found;
    DeviceStore_Query(&all, &found);
    return found.devices;
}

// The record a search answer becomes, or null for an answer of an unknown kind.
tVBatchInformation *RecordOf(const tSearchResult &result) {
    auto *r = new tVBatchInformation;
    r->nLinkMode = LINK_MODE_LAN;
    switch (result.searchType) {
    case SEARCH_TYPE_IPC: {
        const tIpcSearchFields &c = result.ipc;
        r->eDevicetype = c.nDevKind == DEV_TYPE_IPC_ZFR ? DEV_TYPE_IPC_ZFR : DEV_TYPE_IPC;
        r->nPort = c.nRtspPort;
        r->nNetType = c.nNetType;
        r->sDeviceID = Text(c.sDevId);
        r->sIP = Text(c.sIp);
        r->sName = Text(c.sName);
        r->sMAC = Text(c.sMac);
        r->sPlatform = Text(c.sVerServer);
        r->sGateway = Text(c.sGateWay);
        r->sMask = Text(c.sMask);
        r->sDevType = Text(c.sDevType);
        break;  // the answer carries no solution text: the detail fetch reads it
    }
    case SEARCH_TYPE_NVR: {
        const tNvrSearchFields &n = result.nvr;
        r->eDevicetype = DEV_TYPE_NVR;
        r->nPort = n.nCmdPort;
        r->nChannel = n.nChannels;
        r->sOnlineTime = RunningTime(n.nSystemTime);
        r->sDeviceID = Text(n.sDevId);
        r->sIP = Text(n.sIp);
        r->sName = Text(n.sName);
        r->sPlatform = Text(n.sSoftVersion);
        r->sGateway = GatewayOf(r->sIP);
        r->sMask = Text(n.sMask);
        break;  // an NVR's answer carries no MAC address
    }
    case SEARCH_TYPE_ONVIF: {
        const tOnvifSearchFields &o = result.onvif;
        r->eDevicetype = DEV_TYPE_ONVIF;
        r->sDeviceID = Text(o.sDevId);
        r->sIP = Text(o.sIp);
        r->sName = Text(o.sName);
        r->nPort = o.nPort;
        break;
    }
    default:
        VEX_LOG_ERR("Search error searchType = %d\n", result.searchType);
        delete r;
        return nullptr;
    }
    r->nOffLinNumber = 0;
    return r;
}

// The count the store will hold after change, for the beat's trace lines.
int CountAfter(int count, eMissChange change) {
    switch (change) {
    case MISS_ANSWERED:
        return 0;
    case MISS_MISSED:
        return count < 0 ? 1 : count + 1;
    default:
        return count;
    }
}

}  // namespace

QDeviceList::QDeviceList(DeviceSdk *sdk, QObject *parent, const tDeviceListTiming &timing)
    : QObject(parent), m_pSdk(sdk), m_timing(timing), m_searchCallback{SearchResultCB, nullptr, this} {
    m_pSearchDev = m_pSdk->SearchCreate();
    m_pScheduler = vs_create_scheduler("DateBase");
    m_pNvrScheduler = vs_create_scheduler("NVRsearch");
    if (m_pScheduler == nullptr || m_pNvrScheduler == nullptr)
        VEX_LOG_ERR("QDeviceList: schedulers not started\n");
    if (m_timing.heartFirstMs >= 0)
        m_pHeartTimer = vs_create_timer(m_pScheduler, m_timing.heartFirstMs, m_timing.heartRepeatMs, VsHeartCB, this);
    if (m_timing.infoFirstMs >= 0)
        m_pInfoTimer =
            vs_create_timer(m_pScheduler, m_timing.infoFirstMs, m_timing.infoRepeatMs, VsDeviceInfoCB, this);
    m_bRun = 1;
    vs_event_subscribe_async(g_pEventMng, EVENT_SEARCH, SearchEventCB, this);
}

// Each step ends one source of work before the state it uses goes: no search request
// starts, no beat or fetch runs, the NVR search is ended on its own thread, then the
// threads stop, and last the searches whose answers name this object.
QDeviceList::~QDeviceList() {
    m_bRun = 0;
    vs_event_unsubscribe(g_pEventMng, EVENT_SEARCH, SearchEventCB, this);
    vs_delete_timer(m_pHeartTimer);
    vs_delete_timer(m_pInfoTimer);
    // Only "NVRsearch" touches the NVR search: it ends it there, the destructor waits.
    vs_run_function(m_pNvrScheduler, NvrSearchReleaseCB, this, 1);
    // Deleted on the GUI thread (a QObject's thread): its threads only post to it.
    auto end = [](vs_scheduler_t *s) { return s == nullptr || vs_delete_scheduler(s) != -1; };
    const bool nvrEnded = end(m_pNvrScheduler);
    if (!end(m_pScheduler) || !nvrEnded) {
        // Answers may still name this object: the search stays.
        VEX_LOG_ERR("QDeviceList: a thread did not end, the search is kept\n");
        return;
    }
    m_pSdk->SearchRelease(m_pSearchDev);
}

void QDeviceList::OnSearchRequest(int kind) {
    // A camera search makes every camera fetch its details again. Counters of NVRs change
    // only when an NVR search really starts (StartNvrSearch): a search of another kind
    // cannot hear an NVR, so it must not count as the NVR's missed answer.
    if (kind == SEARCH_TYPE_IPC) {
        for (const tVBatchInformation &device : AllDevices()) {
            if (!IsCamera(device.eDevicetype))
                continue;
            tVBatchInformation *reset = UpdateFor(device);
            reset->nFetchCount = 0;
            DeviceStore_Update(reset);
        }
    }
    switch (kind) {
    case SEARCH_TYPE_IPC:
    case SEARCH_TYPE_ONVIF:
        m_pSdk->SearchStart(m_pSearchDev, kind, m_searchCallback);
        break;
    case SEARCH_TYPE_NVR:
        vs_run_function(m_pNvrScheduler, NvrSearchTaskCB, this, 0);
        break;
    default:
        VEX_LOG_ERR("SearchDevice error type = %d\n", kind);
        break;
    }
}

void QDeviceList::StartNvrSearch() {
    if (m_pNvrSearchDev != nullptr)
        return;  // one is still gathering answers
    CountNvrMisses();
    SdkSearch *search = m_pSdk->SearchCreate();
    m_pSdk->SearchStart(search, SEARCH_TYPE_NVR, m_searchCallback);
    m_pNvrSearchDev = search;
    m_pNvrRelease = new NvrRelease{search, nullptr};
    m_pNvrRelease->timer = vs_create_timer(m_pNvrScheduler, m_timing.nvrSearchMs, 0, NvrSearchReleaseCB, this);
    if (m_pNvrRelease->timer == nullptr) {
        // Without its timer the search would block every later NVR search.
        VEX_LOG_ERR("NVR search release timer not created\n");
        ReleaseNvrSearch();
    }
}

// Posted before the search starts, so the store counts the miss before any answer of this
// search sets it back to 0; counted where it is stored, so a late answer of an earlier
// search is not overwritten.
void QDeviceList::CountNvrMisses() {
    for (const tVBatchInformation &device : AllDevices()) {
        if (device.eDevicetype != DEV_TYPE_NVR)
            continue;
        tVBatchInformation *reset = UpdateFor(device);
        reset->nFetchCount = 0;
        DeviceStore_CountMiss(reset, MISS_MISSED, false);
    }
}

void QDeviceList::ReleaseNvrSearch() {
    if (m_pNvrRelease == nullptr)
        return;
    VEX_LOG_TRACE("Delete NVRSearch\n");
    m_pSdk->SearchRelease(m_pNvrRelease->search);
    m_pNvrSearchDev = nullptr;
    vs_delete_timer(m_pNvrRelease->timer);
    delete m_pNvrRelease;
    m_pNvrRelease = nullptr;
}

void QDeviceList::Heartbeat() {
    for (const tVBatchInformation &device : AllDevices()) {
        if (!m_bRun)
            break;
        eMissChange change = MISS_UNCHANGED;
        if (IsCamera(device.eDevicetype)) {
            // A rebooting camera is not asked: it leaves after three beats and comes back
            // as a new device when a search finds it again.
            const bool answered =
                device.nRebooting != 1 &&
                m_pSdk->SendVxpCommand(device.sDeviceID, device.sIP, kAliveCommand, nullptr) == VXP_RESULT_SUCCESS;
            change = answered ? MISS_ANSWERED : MISS_MISSED;
            if (!answered)
                VEX_LOG_TRACE("prepare Delete nOffLinNumber = %d,  ip = %s\n", device.nOffLinNumber,
                              qUtf8Printable(device.sIP));
        } else if (device.eDevicetype == DEV_TYPE_NVR) {
            // NVRs are counted by NVR searches, and here only while rebooting.
            change = device.nRebooting == 1 ? MISS_MISSED : MISS_UNCHANGED;
        } else if (device.eDevicetype != DEV_TYPE_ONVIF) {
            VEX_LOG_ERR("VsHeartCB error eDevicetype = %d\n", device.eDevicetype);
        }
        const int expected = CountAfter(device.nOffLinNumber, change);
        VEX_LOG_TRACE("nOffLinNumber = %d, ip = %s\n", expected, qUtf8Printable(device.sIP));
        if (expected >= kDeviceMissLimit)
            VEX_LOG_TRACE("Delete ip = %s\n", qUtf8Printable(device.sIP));
        // The store applies the change to the count it holds when the task runs, and
        // removes the device at the limit.
        DeviceStore_CountMiss(UpdateFor(device), change, true);
    }
}

void QDeviceList::FetchDetails() {
    for (const tVBatchInformation &device : AllDevices()) {
        if (!m_bRun)
            break;
        if (device.nRebooting == 1 || device.nFetchCount >= kFetchPasses || device.eDevicetype == DEV_TYPE_ONVIF ||
            device.eDevicetype == -1)
            continue;
        std::unique_ptr<tVBatchInformation> update(UpdateFor(device));
        if (IsCamera(device.eDevicetype)) {
            // An abandoned camera keeps its count and is tried again in the next pass.
            if (!CameraFetch(*m_pSdk, device, *update).Run())
                continue;
        } else if (device.eDevicetype == DEV_TYPE_NVR) {
            FetchNvrStatus(device, *update);
        }
        update->nFetchCount = device.nFetchCount == -1 ? 1 : device.nFetchCount + 1;
        DeviceStore_Update(update.release());
    }
}

void QDeviceList::FetchNvrStatus(const tVBatchInformation &stored, tVBatchInformation &update) {
    if (stored.nFetchCount != 0 && !stored.sP2PID.isEmpty())
        return;
    SdkDevice *nvr = LoginNvr(stored);
    if (m_pSdk->GetState(nvr) == DEVICE_STATE_ONLINE) {
        QByteArray answer(kNvrStatusSize, '\0');
        if (m_pSdk->NvrConfigGet(nvr, kNvrCloudStatusCommand, QByteArray(), &answer) == 0)
            update.sP2PID = NvrP2PText(answer);
    }
    LogoutNvr(nvr);
}

SdkDevice *QDeviceList::LoginNvr(tVBatchInformation device) {
    // "user,password": the user ends at the first comma, the password may hold more.
    const QString credentials = RequestCredentials();
    const int comma = credentials.indexOf(',');
    tDeviceCredentials typed;
    typed.user = comma < 0 ? credentials : credentials.left(comma);
    typed.password = comma < 0 ? QString() : credentials.mid(comma + 1);
    return m_pSdk->Login(DeviceLoginRecord(device, typed));
}

void QDeviceList::LogoutNvr(SdkDevice *handle) { m_pSdk->Logout(handle); }

void SearchEventCB(int, void *data, int len, void *user) {
    if (data == nullptr || user == nullptr || len < static_cast<int>(sizeof(tSearchRequest)))
        return;
    static_cast<QDeviceList *>(user)->OnSearchRequest(static_cast<const tSearchRequest *>(data)->nSearchType);
}

void NvrSearchTaskCB(void *user) {
    if (user != nullptr)
        static_cast<QDeviceList *>(user)->StartNvrSearch();
}

void NvrSearchReleaseCB(void *user) {
    if (user != nullptr)
        static_cast<QDeviceList *>(user)->ReleaseNvrSearch();
}

void SearchResultCB(const tSearchResult *result, void *user) {
    if (result == nullptr || user == nullptr)
        return;
    if (tVBatchInformation *record = RecordOf(*result))
        DeviceStore_Add(record);
}

void VsHeartCB(void *user) {
    VEX_LOG_TRACE("111111\n");
    if (user == nullptr)
        return;
    VEX_LOG_TRACE("22222\n");
    static_cast<QDeviceList *>(user)->Heartbeat();
    VEX_LOG_TRACE("33333\n");
}

void VsDeviceInfoCB(void *user) {
    VEX_LOG_TRACE("44444\n");
    if (user == nullptr)
        return;
    VEX_LOG_TRACE("555555\n");
    static_cast<QDeviceList *>(user)->FetchDetails();
    VEX_LOG_TRACE("6666666\n");
}
