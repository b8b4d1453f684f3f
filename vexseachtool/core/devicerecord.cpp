/*
 * Applies sparse update records to a stored record and tells beforehand whether that would alter
 * anything. Both operations walk the same two tables of member pointers, then the four
 * configuration blocks, with the same tests for an unset value, so they agree on what counts as a
 * change. An integer or text field absent from the tables is neither merged nor noticed.
 */
#include "devicerecord.h"

#include <cstring>

namespace {

// The fields in record order; Merge and Changes go through the same lists.
using R = tVBatchInformation;
int R::*const kInts[] = {&R::nLinkMode,  &R::eDevicetype,  &R::nPort,        &R::nChannel,
                         &R::nNetType,   &R::nMaxHeight,   &R::nHumanDetect, &R::nIPAdaptive,
                         &R::nDHCP,      &R::nWifiDHCP,    &R::nLightType,   &R::nAudioIn,
                         &R::nPTZ,       &R::nFetchCount,  &R::nOffLinNumber, &R::nRebooting};
QString R::*const kTexts[] = {&R::sDeviceID, &R::sP2PID,    &R::sIP,         &R::sName,
                              &R::sMAC,      &R::sPlatform, &R::sGateway,    &R::sMask,
                              &R::sSolution, &R::sWifiIP,   &R::sStatus,     &R::sOnlineTime,
                              &R::sKernel,   &R::sCPU,      &R::sSensor,     &R::sDevType};

// -1 and "" carry no value. Each block is judged by its own marker, so an update that
// fills one block never disturbs the others.
template <class Block>
void MergeBlock(Block &target, const Block &value) {
    // A filled block replaces the target whole: members that the update left at 0 overwrite stored
    // values too.
    if (value.cfgSize != 0)
        memcpy(&target, &value, sizeof(Block));
}

template <class Block>
bool ChangesBlock(const Block &target, const Block &value) {
    // The comparison is bytewise, like the copy. An empty target already differs in cfgSize, so
    // the first filled block counts as a change.
    return value.cfgSize != 0 && memcmp(&target, &value, sizeof(Block)) != 0;
}

}  // namespace

void tVBatchInformation::Merge(const tVBatchInformation &src) {
    for (const auto field : kInts) {
        // Only -1 is skipped: with nDHCP stored as 1, an update of 0 stores 0, while -1 keeps the
        // 1.
        if (src.*field != -1)
            this->*field = src.*field;
    }
    for (const auto field : kTexts) {
        if (!(src.*field).isEmpty())
            this->*field = src.*field;
    }
    MergeBlock(osd, src.osd);
    MergeBlock(osdStyle, src.osdStyle);
    MergeBlock(osdString, src.osdString);
    MergeBlock(human, src.human);
}

bool tVBatchInformation::Changes(const tVBatchInformation &src) const {
    for (const auto field : kInts) {
        if (src.*field != -1 && src.*field != this->*field)
            return true;
    }
    for (const auto field : kTexts) {
        if (!(src.*field).isEmpty() && src.*field != this->*field)
            return true;
    }
    return ChangesBlock(osd, src.osd) || ChangesBlock(osdStyle, src.osdStyle) ||
           ChangesBlock(osdString, src.osdString) || ChangesBlock(human, src.human);
}
