// Talk-back: LAN cameras over TCP port 8004, cloud devices over the cloud talk channel.
#include <mutex>
#include <new>

#include "Vex_DevHandleRecord.h"
#include "Vex_Devcie.h"
#include "debug_log.h"
#include "delivery_gate.h"
#include "lan_talk.h"
#include "p2p_dev_talk.h"

using vex::HandleKind;
using vex::Held;

namespace {

// One talk channel of a device. The cloud_ flag fixed at construction tells which type subHandle
// really points to, so every cast of it must be chosen by that flag.
class TalkRecord : public vex::DevHandleRecord {
public:
    TalkRecord(vex::QBaseDev *device, vex::LayerRef layer, bool cloud)
        : DevHandleRecord(device, std::move(layer)), cloud_(cloud)
    {
    }
    ~TalkRecord() override
    {
        // Null when the channel never opened: the record exists all the same and there is nothing
        // to close.
        if (!subHandle)
            return;
        if (cloud_)
            p2p_dev_talk_delete(static_cast<tP2pDevTalkMng *>(subHandle));
        else
            lan_talk_close(static_cast<tLanTalk *>(subHandle));
    }

    // Leaves subHandle null on failure instead of reporting it; Send then answers
    // VEX_TALK_NOT_SENT.
    void OpenChannel(const tDevLoginInfo &info)
    {
        if (cloud_) {
            if (tP2pDev *dev = vex::LayerAs<tP2pDev>(Layer()))
                subHandle = p2p_dev_talk_create(dev);
        } else {
            subHandle = lan_talk_open(info.ip, LAN_TALK_PORT);
        }
    }

    int Send(const void *pcm, int length)
    {
        if (!pcm || length < 0)
            return -1;
        // Read without sendLock_: subHandle is set before the record is listed and stays unchanged
        // until the destructor.
        if (!subHandle)
            return VEX_TALK_NOT_SENT;
        // Blocks of one channel go out whole and in order, whichever threads send them.
        std::lock_guard<std::mutex> one(sendLock_);
        if (!cloud_)
            return lan_talk_send(static_cast<tLanTalk *>(subHandle), pcm, length);
        int r = p2p_dev_talk_send(static_cast<tP2pDevTalkMng *>(subHandle), static_cast<const uint8_t *>(pcm), length);
        // Only the not-ready code is translated; any other cloud result reaches the caller as it
        // is.
        return r == P2P_TALK_NOT_READY ? VEX_TALK_NOT_SENT : r;
    }

private:
    bool cloud_;
    std::mutex sendLock_;
};

}  // namespace

_tDevHandleInfo *Vex_Dev_TalkOpen(VexDevHandle device)
{
    Held<vex::QBaseDev> dev(device, HandleKind::Device, vex::HandleUse::Work, __func__);
    if (!dev) {
        VS_LOG_ERR("devHandle null ptr\n");
        return nullptr;
    }
    tDevLoginInfo info = dev->LoginInfo();
    bool lanCamera = info.linkMode == LINK_MODE_LAN && (info.devType == DEV_TYPE_IPC || info.devType == DEV_TYPE_IPC_ZFR);
    bool cloud = info.linkMode == LINK_MODE_CLOUD;
    if (!lanCamera && !cloud) {
        VS_LOG_ERR("Vex_Dev_TalkOpen: device kind %d has no talk channel\n", info.devType);
        return nullptr;
    }
    // Only a cloud channel needs the layer record; a LAN channel connects with the address in the
    // login info, so it gets null.
    TalkRecord *talk = new (std::nothrow) TalkRecord(dev.get(), cloud ? dev->Layer() : nullptr, cloud);
    if (!talk) {
        VS_LOG_ERR("malloc(sizeof(_tDevHandleInfo)\n");
        return nullptr;
    }
    talk->OpenChannel(info);
    // Listed after the channel is opened, so no other thread can look the record up while
    // subHandle is still being set.
    vex::ListHandle(talk, HandleKind::Talk, talk->Key());
    return talk;
}

int Vex_Dev_TalkSend(_tDevHandleInfo *handle, const void *pcm, int length)
{
    // The lookup comes before any use of the record, and the reference it takes keeps the channel
    // open until the send has returned.
    Held<TalkRecord> talk(vex::DevHandleRecord::Key(handle), HandleKind::Talk, vex::HandleUse::Work, __func__);
    return talk ? talk->Send(pcm, length) : -1;
}

int Vex_Dev_TalkClose(_tDevHandleInfo *handle)
{
    Held<TalkRecord> talk(vex::DevHandleRecord::Key(handle), HandleKind::Talk, vex::HandleUse::GiveBack, __func__);
    if (!talk)
        return -1;
    // Gives back the caller's reference only; the record outlives this call if a send on another
    // thread still holds it.
    if (!vex::ReleaseCaller(talk.get())) {
        VS_LOG_ERR("Vex_Dev_TalkClose: no reference of the caller left on %p\n", static_cast<void *>(handle));
        return -1;
    }
    return 0;
}
