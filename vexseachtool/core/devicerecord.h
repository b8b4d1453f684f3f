// The device record: everything the program knows about one device, copied by value into
// events, table rows and dialogs. A sparse copy of it is also the update record that
// changes a stored device: -1, "" and an empty block mean "leave as stored".
#pragma once

#include <QMetaType>
#include <QString>

#include "config_records.h"

struct tVBatchInformation {
    // -1 stands for no value (and "unchanged" in an update record).
    int nLinkMode = -1;      // eLinkMode: 0 LAN, 1 cloud
    int eDevicetype = -1;    // eDevType: 0 and 4 cameras, 2 NVR, 3 ONVIF device
    int nPort = -1;          // camera RTSP port, NVR command port, ONVIF service port
    int nChannel = -1;       // NVR channel count
    int nNetType = -1;       // camera network type, as its search answer says
    int nMaxHeight = -1;     // largest video height
    int nHumanDetect = -1;   // human detection switched on (1)
    int nIPAdaptive = -1;
    int nDHCP = -1;
    int nWifiDHCP = -1;
    int nLightType = -1;     // fill light 0, 1 or 2 (2: dual light source)
    int nAudioIn = -1;
    int nPTZ = -1;           // PTZ capability
    int nFetchCount = -1;    // detail passes done since it was found or last searched for
    int nOffLinNumber = -1;  // consecutive missed answers; 3 removes the device
    int nRebooting = -1;     // 1 once a reboot, reset or firmware transfer succeeded

    // "" stands for no value (and "unchanged"). New records hold empty, not null, texts.
    QString sDeviceID = QLatin1String("");  // the store's key and the "ID=" of every VXP command
    QString sP2PID = QLatin1String("");     // cloud state, then the P2P identifier in parentheses
    QString sIP = QLatin1String("");
    QString sName = QLatin1String("");
    QString sMAC = QLatin1String("");
    QString sPlatform = QLatin1String("");  // firmware version
    QString sGateway = QLatin1String("");
    QString sMask = QLatin1String("");
    QString sSolution = QLatin1String("");
    QString sWifiIP = QLatin1String("");
    QString sStatus = QLatin1String("");    // outcome of the last operation on the device
    QString sOnlineTime = QLatin1String("");
    QString sKernel = QLatin1String("");
    QString sCPU = QLatin1String("");
    QString sSensor = QLatin1String("");
    QString sDevType = QLatin1String("");

    // Configuration blocks of the camera, laid out as the device SDK's records. The first
    // field of each (cfgSize) marks it: 0 while empty, the block's size once filled; an
    // empty block holds only zeros.
    tOsdCfg osd{};
    tOsdStyleCfg osdStyle{};
    tOsdStrCfg osdString{};
    tHumanDetectCfg human{};

    // Folds an update record into this one: every set integer, text and filled block of
    // src replaces this record's; nothing is ever cleared.
    void Merge(const tVBatchInformation &src);
    // Whether Merge(src) would change this record: a field src sets to another value.
    bool Changes(const tVBatchInformation &src) const;
};

// The filled sizes, which the blocks' markers hold.
static_assert(sizeof(tOsdCfg) == 188, "osd block layout");
static_assert(sizeof(tOsdStyleCfg) == 20, "osd style block layout");
static_assert(sizeof(tOsdStrCfg) == 1168, "osd strings block layout");
static_assert(sizeof(tHumanDetectCfg) == 1644, "human detection block layout");

Q_DECLARE_METATYPE(tVBatchInformation)
