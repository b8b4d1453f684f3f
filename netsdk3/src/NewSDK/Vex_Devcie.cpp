#include "Vex_Devcie.h"

#include <cstring>
#include <new>

#include <sys/socket.h>

#include "QNvrDev.h"
#include "QP2pDev.h"
#include "QStreamDev.h"
#include "VSearchDev.h"
#include "Vex_HandleTable.h"
#include "Vex_StartSteps.h"
#include "cross_wait.h"
#include "debug_log.h"
#include "delivery_gate.h"
#include "ipc_dev_config.h"
#include "ipc_dev_sdk.h"
#include "nvr_dev_sdk.h"
#include "nvr_dev_search.h"
#include "onvif_dev_sdk.h"
#include "playback_stream.h"
#include "socket_tool.h"
#include "turn.h"
#include "vs_adecoder.h"
#include "vs_finisher.h"
#include "vs_rec.h"
#include "vs_vdecoder.h"

using vex::HandleKind;
using vex::HandleUse;
using vex::Held;
using vex::QBaseDev;

namespace {

int StartDecoders()
{
    vs_decoder_audio_init();
    return vs_decoder_init();
}

// What calls a stream back stops before the layers beneath, for the streams still held too:
// the decoders, audio as video, then each stream's worker, so that a snapshot under way has
// its answer and its report comes before the shutdown returns. A close begun meanwhile ends
// before the layers it still uses do.
int StopDecoders()
{
    vs_decoder_uninit();
    vs_decoder_audio_uninit();
    vex::ForEachHandle(HandleKind::Stream, [](vex::RefBase *stream) {
        static_cast<vex::QStreamDev *>(stream)->StopWorker();
    });
    vex::WaitGateIdle();
    return 0;
}

int OpenDeliveries()
{
    vex::OpenGate();
    return 0;
}

// First of all: no callback starts from now on and no call starts new work; callbacks, starts
// and closes under way end first (on every layer, the cloud library's deliveries included).
int CloseDeliveries()
{
    vex::CloseGate();
    // No alarm is queued from now on: the alarms still waiting go with their thread.
    ipc_dev_alarm_end_deliveries();
    // What callbacks ended on their own threads (a decoder deleted from its own picture
    // callback, say) is finished before the layers it used end.
    vs_finisher_drain();
    return 0;
}

int NothingToStart() { return 0; }

// The layers in their start-up order, each with its stop.
const vex::StartStep kSteps[] = {
    {"camera layer", ipc_dev_sdk_init, ipc_dev_sdk_uninit},
    {"NVR layer", nvr_dev_sdk_init, nvr_dev_sdk_uninit},
    {"decoders", StartDecoders, StopDecoders},
    {"recorder", vs_rec_init, vs_rec_uninit},
    {"ONVIF layer", onvif_dev_sdk_init, onvif_dev_sdk_uninit},
    {"playbacks", NothingToStart, playback_end_sessions},
    {"deliveries", OpenDeliveries, CloseDeliveries},
};
constexpr int kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);
// The shutdown order: the deliveries, then the recorder and the decoders, while the rings
// they read live; the playbacks' sessions before the camera layer ends the RTSP client.
const int kStopOrder[] = {6, 3, 2, 5, 4, 1, 0};

// Init and UnInit one at a time, as a turn rather than a lock held throughout: the shutdown
// waits for the callbacks under way.
vex::Turn g_init_turn;
bool g_started = false;  // by the turn's holder

int ClassifyVxpText(const char *reply)
{
    if (reply[0] == '\0')
        return VEX_VXP_TEXT_EMPTY;
    if (strstr(reply, "[Error]"))
        return VEX_VXP_TEXT_ERROR;
    if (strstr(reply, "[Success]"))
        return VEX_VXP_TEXT_SUCCESS;
    return VEX_VXP_TEXT_OTHER;
}

}  // namespace

int Vex_Device_Init(void)
{
    if (vex::RefusedInDelivery("Vex_Device_Init"))
        return VEX_INIT_FAILED;
    vex::TurnHeld turn(g_init_turn);
    if (g_started) {
        VS_LOG_ERR("Vex_Device_Init: already started\n");
        return VEX_INIT_ALREADY;
    }
    if (vex::StartInOrder(kSteps, kStepCount) != 0)
        return VEX_INIT_FAILED;
    g_started = true;
    return VEX_INIT_DONE;
}

int Vex_Device_UnInit(void)
{
    if (vex::RefusedInDelivery("Vex_Device_UnInit"))
        return VEX_INIT_FAILED;
    vex::TurnHeld turn(g_init_turn);
    if (!g_started)
        return VEX_INIT_ALREADY;
    for (int i : kStopOrder)
        kSteps[i].stop();
    g_started = false;
    VS_LOG_UI_TRACE("Vex_Device_UnInit\n");
    return VEX_INIT_DONE;
}

int Vex_Dev_GetState(VexDevHandle device)
{
    Held<QBaseDev> dev(device, HandleKind::Device);
    return dev ? dev->GetState() : VEX_STATE_OTHER;
}

int Vex_Dev_GetLoginInfo(VexDevHandle device, tDevLoginInfo *out)
{
    Held<QBaseDev> dev(device, HandleKind::Device);
    if (!dev || !out)
        return -1;
    dev->GetLoginInfo(out);
    return 1;
}

int Vex_Dev_ConfigGet(VexDevHandle device, int configId, void *record)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    return dev ? dev->ConfigGet(configId, record) : -1;
}

int Vex_Dev_ConfigSet(VexDevHandle device, int configId, const void *record)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    return dev ? dev->ConfigSet(configId, record) : -1;
}

int Vex_Dev_NvrConfigGet(VexDevHandle device, int command, const void *in, void *out)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    return dev ? dev->NvrConfigGet(command, in, out) : -1;
}

int Vex_Dev_NvrConfigSet(VexDevHandle device, int command, const void *in, void *out)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    return dev ? dev->NvrConfigSet(command, in, out) : -1;
}

int Vex_Dev_Reconnect(VexDevHandle device, int flag)
{
    if (vex::RefusedInDelivery(__func__))
        return -1;
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    return dev ? dev->Reconnect(flag) : -1;
}

int Vex_Dev_SendPcm(VexDevHandle device, const void *data, int length)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    if (!dev)
        return -1;
    dev->SendPcm(data, length);
    return 0;
}

VexDevHandle Vex_Dev_OpenNvrChannel(VexDevHandle device, int channel)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    vex::QNvrDev *nvr = dev ? dynamic_cast<vex::QNvrDev *>(dev.get()) : nullptr;
    vex::QNvrIpcDev *chn = nvr ? nvr->NewChannelDev(channel) : nullptr;
    if (!chn)
        return nullptr;
    return static_cast<VexDevHandle>(const_cast<void *>(vex::ListHandle(chn, HandleKind::Device)));
}

int Vex_Dev_SendVxpText(VexDevHandle device, const char *command, char *reply, int replyCapacity, int timeoutMs)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    if (!dev)
        return VEX_VXP_TEXT_ERROR;
    if (!command || !reply || replyCapacity <= 0) {
        VS_LOG_ERR("Vex_Dev_SendVxpText param error!\n");
        return VEX_VXP_TEXT_REFUSED;
    }
    reply[0] = '\0';
    int r = dev->SendVxpText(command, reply, replyCapacity, timeoutMs > 0 ? timeoutMs : IPC_DEV_CONFIG_TIMEOUT_MS);
    if (r == vex::kNoVxpText) {
        VS_LOG_ERR("Vex_Dev_SendVxpText: device kind %d has no VXP text channel\n", dev->LoginInfo().devType);
        return VEX_VXP_TEXT_REFUSED;
    }
    return ClassifyVxpText(reply);
}

VexSearchHandle Vex_SearchDev_Create(void)
{
    vex::VSearchDev *search = new (std::nothrow) vex::VSearchDev();
    if (!search)
        return nullptr;
    return static_cast<VexSearchHandle>(const_cast<void *>(vex::ListHandle(search, HandleKind::Search)));
}

int Vex_SearchDev_Start(VexSearchHandle handle, int kind, const tSearchCallback *callback)
{
    // From inside one of its own result callbacks the object is used without a reference:
    // that callback keeps it alive (its end waits for the search thread), and a reference
    // taken there could make the search thread the last holder, which cannot end itself.
    if (vex::VSearchDev *own = vex::VSearchDev::CallbackSearch(handle))
        return own->Start(kind, callback);
    Held<vex::VSearchDev> search(handle, HandleKind::Search, HandleUse::Work, "Vex_SearchDev_Start");
    if (!search) {
        VS_LOG_ERR("ipc_dev_search_start pHandle error!\n");
        return 0;
    }
    return search->Start(kind, callback);
}

int Vex_SearchDev_Release(VexSearchHandle handle)
{
    if (vex::VSearchDev::CallbackSearch(handle)) {
        // Ending the searches here would make the search thread wait for itself.
        VS_LOG_ERR("Vex_SearchDev_Release from the search's own callback refused\n");
        return 0;
    }
    // The last release ends the searches, waiting for their result callbacks under way;
    // registered before the reference is taken, which the last one's end outlives.
    vex::CrossWait crossing(__func__, handle);
    if (!crossing)
        return 0;
    Held<vex::VSearchDev> search(handle, HandleKind::Search, HandleUse::GiveBack, nullptr);
    if (!search)
        return 0;
    if (!vex::ReleaseCaller(search.get())) {
        VS_LOG_ERR("Vex_SearchDev_Release: no reference of the caller left on %p\n", static_cast<void *>(handle));
        return 0;
    }
    return 1;
}

int Vex_SendNvrCmd(const char *, const char *, const char *command, void *)
{
    return nvr_dev_send_text_cmd(command) > 0 ? 1 : -1;
}

int Vex_Dev_GetWakeState(VexDevHandle device)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    vex::QP2pDev *cloud = dev ? dynamic_cast<vex::QP2pDev *>(dev.get()) : nullptr;
    // A state the platform cannot give reads as asleep: callers take anything but 0 as awake.
    return cloud && cloud->GetWakeState() == 1 ? 1 : 0;
}

void Vex_Dev_SetWakeState(VexDevHandle device, int state)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    if (vex::QP2pDev *cloud = dev ? dynamic_cast<vex::QP2pDev *>(dev.get()) : nullptr)
        cloud->SetWakeState(state);
}

int Vex_SetAlarmCallback(tAlarmCallback callback, void *user) { return ipc_dev_alarm_register(callback, user); }

int Vex_ClearAlarmCallback(void) { return ipc_dev_alarm_clear(); }

int Vex_CreateBroadcastSocket(void)
{
    int sock = socket_create(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        VS_LOG_ERR("socket_create error!\n");
        return sock;
    }
    if (socket_set_reuse_addr(sock, 1) < 0) {
        VS_LOG_ERR("socket_set_reuse_addr error!\n");
        socket_close(sock);
        return -1;
    }
    if (socket_set_broadcast(sock, 1) < 0) {
        VS_LOG_ERR("socket_set_broadcast error!\n");
        socket_close(sock);
        return -1;
    }
    return sock;
}
