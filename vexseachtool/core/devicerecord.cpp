#include "devicerecord.h"

#include <cstring>

namespace {

void MergeInt(int &target, int value) {
    if (value != -1)
        target = value;
}

void MergeText(QString &target, const QString &value) {
    if (!value.isEmpty())
        target = value;
}

// Each block is judged by its own marker, so an update that fills one block never
// disturbs the others.
template <class Block>
void MergeBlock(Block &target, const Block &value) {
    if (value.cfgSize != 0)
        memcpy(&target, &value, sizeof(Block));
}

bool ChangesInt(int target, int value) { return value != -1 && value != target; }

bool ChangesText(const QString &target, const QString &value) { return !value.isEmpty() && value != target; }

template <class Block>
bool ChangesBlock(const Block &target, const Block &value) {
    return value.cfgSize != 0 && memcmp(&target, &value, sizeof(Block)) != 0;
}

}  // namespace

void tVBatchInformation::Merge(const tVBatchInformation &src) {
    MergeInt(nLinkMode, src.nLinkMode);
    MergeInt(eDevicetype, src.eDevicetype);
    MergeInt(nPort, src.nPort);
    MergeInt(nChannel, src.nChannel);
    MergeInt(nNetType, src.nNetType);
    MergeInt(nMaxHeight, src.nMaxHeight);
    MergeInt(nHumanDetect, src.nHumanDetect);
    MergeInt(nIPAdaptive, src.nIPAdaptive);
    MergeInt(nDHCP, src.nDHCP);
    MergeInt(nWifiDHCP, src.nWifiDHCP);
    MergeInt(nLightType, src.nLightType);
    MergeInt(nAudioIn, src.nAudioIn);
    MergeInt(nPTZ, src.nPTZ);
    MergeInt(nFetchCount, src.nFetchCount);
    MergeInt(nOffLinNumber, src.nOffLinNumber);
    MergeInt(nRebooting, src.nRebooting);

    MergeText(sDeviceID, src.sDeviceID);
    MergeText(sP2PID, src.sP2PID);
    MergeText(sIP, src.sIP);
    MergeText(sName, src.sName);
    MergeText(sMAC, src.sMAC);
    MergeText(sPlatform, src.sPlatform);
    MergeText(sGateway, src.sGateway);
    MergeText(sMask, src.sMask);
    MergeText(sSolution, src.sSolution);
    MergeText(sWifiIP, src.sWifiIP);
    MergeText(sStatus, src.sStatus);
    MergeText(sOnlineTime, src.sOnlineTime);
    MergeText(sKernel, src.sKernel);
    MergeText(sCPU, src.sCPU);
    MergeText(sSensor, src.sSensor);
    MergeText(sDevType, src.sDevType);

    MergeBlock(osd, src.osd);
    MergeBlock(osdStyle, src.osdStyle);
    MergeBlock(osdString, src.osdString);
    MergeBlock(human, src.human);
}

bool tVBatchInformation::Changes(const tVBatchInformation &src) const {
    const int tVBatchInformation::*const ints[] = {
        &tVBatchInformation::nLinkMode,   &tVBatchInformation::eDevicetype,  &tVBatchInformation::nPort,
        &tVBatchInformation::nChannel,    &tVBatchInformation::nNetType,     &tVBatchInformation::nMaxHeight,
        &tVBatchInformation::nHumanDetect, &tVBatchInformation::nIPAdaptive, &tVBatchInformation::nDHCP,
        &tVBatchInformation::nWifiDHCP,   &tVBatchInformation::nLightType,   &tVBatchInformation::nAudioIn,
        &tVBatchInformation::nPTZ,        &tVBatchInformation::nFetchCount,  &tVBatchInformation::nOffLinNumber,
        &tVBatchInformation::nRebooting};
    for (const auto field : ints) {
        if (ChangesInt(this->*field, src.*field))
            return true;
    }
    const QString tVBatchInformation::*const texts[] = {
        &tVBatchInformation::sDeviceID, &tVBatchInformation::sP2PID,     &tVBatchInformation::sIP,
        &tVBatchInformation::sName,     &tVBatchInformation::sMAC,       &tVBatchInformation::sPlatform,
        &tVBatchInformation::sGateway,  &tVBatchInformation::sMask,      &tVBatchInformation::sSolution,
        &tVBatchInformation::sWifiIP,   &tVBatchInformation::sStatus,    &tVBatchInformation::sOnlineTime,
        &tVBatchInformation::sKernel,   &tVBatchInformation::sCPU,       &tVBatchInformation::sSensor,
        &tVBatchInformation::sDevType};
    for (const auto field : texts) {
        if (ChangesText(this->*field, src.*field))
            return true;
    }
    return ChangesBlock(osd, src.osd) || ChangesBlock(osdStyle, src.osdStyle) ||
           ChangesBlock(osdString, src.osdString) || ChangesBlock(human, src.human);
}
