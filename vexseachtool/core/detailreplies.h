// What the detail fetch reads out of devices' replies. Each camera reader takes one reply
// text (as the camera sent it, "[Success]key=value;...") and sets the fields it yields in
// an update record, leaving the others unset. Values are cut with ExtractReplyValue; a
// missing text value stays unset, a missing or malformed number reads as 0.
#pragma once

#include <QByteArray>
#include <QString>

#include "devicerecord.h"

// The texts of a device's cloud connection state (translation context QDeviceList).
QString DeviceOnlineText();
QString DeviceOfflineText();
// "<state>(<identifier>)", the shape of sP2PID.
QString P2PText(bool online, const QString &identifier);

// A value read as a decimal number: 0 when it is empty or not a number.
int ReplyInt(const QString &text);

// "version -act list": sSolution, sKernel.
void ReadVersion(const QString &reply, tVBatchInformation &update);
// "sysctrl -act list": sOnlineTime, the "System_Uptime#" value up to ",".
void ReadUptime(const QString &reply, tVBatchInformation &update);
// "bootargs -act list": nMaxHeight, sCPU, sSensor.
void ReadBootArgs(const QString &reply, tVBatchInformation &update);
// "humandetectcfg -act list": nHumanDetect (1 only for exactly "1") and the human block's
// enable and screenenable.
void ReadHumanDetect(const QString &reply, tVBatchInformation &update);
// sP2PID from "aliconfcfg -act list" (product_key@device_name, kept when longer than 6
// characters) or from "danalecfg - act list" (danale_id, kept when longer than 2); "" when
// the identifier is too short.
QString AliconfP2P(const QString &reply);
QString DanaleP2P(const QString &reply);
// "wificfg -act list": nWifiDHCP.
void ReadWifiCfg(const QString &reply, tVBatchInformation &update);
// "wifilist -act status": sWifiIP, only while the status is 5 (connected).
void ReadWifiList(const QString &reply, tVBatchInformation &update);
// "ethcfg -act list": nIPAdaptive, nDHCP.
void ReadEthCfg(const QString &reply, tVBatchInformation &update);
// "audiocfg -act list": nAudioIn.
void ReadAudioCfg(const QString &reply, tVBatchInformation &update);
// "devappopt -act list": nPTZ, and nLightType 2 for a dual light source. False when the
// light type is still to be told by the cloud product (no lamp selected).
bool ReadDevAppOpt(const QString &reply, tVBatchInformation &update);
// The light type a second "aliconfcfg -act list" reply tells: 1 for the cloud product that
// has a fill light, else 0.
int CloudLightType(const QString &reply);
// "osdcfg -act list": the osd block of channel 0.
void ReadOsd(const QString &reply, tVBatchInformation &update);
// "osdstrcfg -act list": the osdString block with its eight entries.
void ReadOsdStrings(const QString &reply, tVBatchInformation &update);
// "osdstylecfg -act list": the osdStyle block.
void ReadOsdStyle(const QString &reply, tVBatchInformation &update);

// Size of an NVR's cloud status answer: an int32 the program does not read, the int32
// online flag (1 online) and the P2P identifier in 128 bytes.
constexpr int kNvrStatusSize = 136;
// sP2PID of an NVR's cloud status answer; the identifier is read as at most 128 bytes,
// ended or not by a zero.
QString NvrP2PText(const QByteArray &answer);
