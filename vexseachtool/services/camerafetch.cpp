#include "camerafetch.h"

#include "detailreplies.h"
#include "devicesdk.h"

namespace {
const char kProbeCommand[] = "sysctrl -act list";
}

CameraFetch::CameraFetch(DeviceSdk &sdk, const tVBatchInformation &stored, tVBatchInformation &update)
    : m_sdk(sdk), m_stored(stored), m_update(update) {}

bool CameraFetch::Run() {
    const tVBatchInformation &s = m_stored;
    return ProbedStep(s.sSolution.isEmpty(), "version -act list", ReadVersion) && UptimeStep() &&
           ProbedStep(s.nMaxHeight == -1, "bootargs -act list", ReadBootArgs) &&
           ProbedStep(s.nHumanDetect == -1, "humandetectcfg -act list", ReadHumanDetect) && P2PStep() &&
           OptionalStep(s.nWifiDHCP == -1, "wificfg -act list", ReadWifiCfg) &&
           OptionalStep(s.sWifiIP.isEmpty(), "wifilist -act status", ReadWifiList) &&
           ProbedStep(s.nIPAdaptive == -1, "ethcfg -act list", ReadEthCfg) &&
           ProbedStep(s.nAudioIn == -1, "audiocfg -act list", ReadAudioCfg) && LightStep() &&
           ProbedStep(s.osd.cfgSize == 0, "osdcfg -act list", ReadOsd) &&
           ProbedStep(s.osdString.cfgSize == 0, "osdstrcfg -act list", ReadOsdStrings) &&
           ProbedStep(s.osdStyle.cfgSize == 0, "osdstylecfg -act list", ReadOsdStyle);
}

bool CameraFetch::Wants(bool unset) const { return m_stored.nFetchCount == 0 || unset; }

bool CameraFetch::Ask(const char *command, QString *reply) {
    return m_sdk.SendVxpCommand(m_stored.sDeviceID, m_stored.sIP, command, reply) == VXP_RESULT_SUCCESS;
}

bool CameraFetch::Probe() { return Ask(kProbeCommand, nullptr); }

bool CameraFetch::ProbedStep(bool unset, const char *command, Reader read) {
    if (!Wants(unset))
        return true;
    QString reply;
    if (Ask(command, &reply)) {
        read(reply, m_update);
        return true;
    }
    return Probe();
}

bool CameraFetch::OptionalStep(bool unset, const char *command, Reader read) {
    QString reply;
    if (Wants(unset) && Ask(command, &reply))
        read(reply, m_update);
    return true;
}

// The uptime query is the probe itself: without an answer there is nothing to go on with.
bool CameraFetch::UptimeStep() {
    if (!Wants(m_stored.sOnlineTime.isEmpty()))
        return true;
    QString reply;
    if (!Ask(kProbeCommand, &reply))
        return false;
    ReadUptime(reply, m_update);
    return true;
}

// Cameras on one cloud platform answer aliconfcfg, those on the other danalecfg. The second
// command is sent as the cameras expect it, with a blank inside "- act".
bool CameraFetch::P2PStep() {
    if (!Wants(m_stored.sP2PID.isEmpty()))
        return true;
    QString reply;
    if (Ask("aliconfcfg -act list", &reply))
        m_update.sP2PID = AliconfP2P(reply);
    else if (Ask("danalecfg - act list", &reply))
        m_update.sP2PID = DanaleP2P(reply);
    return true;
}

// A camera without a lamp selection may still have a fill light, which its cloud product
// tells; one that does not answer the options keeps light type 0 if it answers at all.
bool CameraFetch::LightStep() {
    if (!Wants(m_stored.nLightType == -1))
        return true;
    m_update.nLightType = 0;
    QString reply;
    if (!Ask("devappopt -act list", &reply))
        return Probe();
    if (!ReadDevAppOpt(reply, m_update)) {
        QString cloud;
        m_update.nLightType = Ask("aliconfcfg -act list", &cloud) ? CloudLightType(cloud) : 0;
    }
    return true;
}
