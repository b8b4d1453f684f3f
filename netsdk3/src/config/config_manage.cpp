// Every configuration id: its command word, its record table, and the few configurations whose
// replies or commands do not fit the tables (grouped streams, text items, schedules by name,
// the file search, boot arguments, PTZ).
#include "config_manage.h"

#include <cstdio>
#include <cstring>

#include "config_internal.h"
#include "debug_log.h"
#include "log_mask.h"

using namespace vxpcfg;

namespace {

// ---- image, video, audio and on-screen display ----

const Field kOsdFields[] = {
    VXP_FI(tOsdCfg, timeen, F_RW),   VXP_FI(tOsdCfg, timeleft, F_RW), VXP_FI(tOsdCfg, timetop, F_RW),
    VXP_FI(tOsdCfg, bpsen, F_RW),    VXP_FI(tOsdCfg, bpsleft, F_RW),  VXP_FI(tOsdCfg, bpstop, F_RW),
    VXP_FI(tOsdCfg, nameen, F_RW),   VXP_FI(tOsdCfg, nameleft, F_RW), VXP_FI(tOsdCfg, nametop, F_RW),
    VXP_FT(tOsdCfg, name, F_RW),     VXP_FI(tOsdCfg, gpsen, F_RW),    VXP_FI(tOsdCfg, gpsleft, F_RW),
    VXP_FI(tOsdCfg, gpstop, F_RW),   VXP_FI(tOsdCfg, osdcolormode, F_RW),
};
// The four values fill name, fields, count and idOff by position; the rest of ConfigDesc keeps its
// defaults, so this configuration has no grid, schedule, required key or tail. The id is left out
// of the field table because the writer and the group lookup handle it through idOff.
const ConfigDesc kOsd = {"osdcfg", kOsdFields, VXP_COUNT(kOsdFields), offsetof(tOsdCfg, id)};

// Picture values (id 4) and gain, strength and bright level (id 64) go out as two commands.
const Field kImageFields[] = {
    VXP_FI(tImageCfg, nightluma, F_RW),  VXP_FI(tImageCfg, bright, F_RW),
    VXP_FI(tImageCfg, contrast, F_RW),   VXP_FI(tImageCfg, hue, F_RW),
    VXP_FI(tImageCfg, saturation, F_RW), VXP_FI(tImageCfg, sharpness, F_RW),
    VXP_FI(tImageCfg, suppress, F_RW),   VXP_FI(tImageCfg, lampfrequency, F_RW),
    VXP_FI(tImageCfg, reverse, F_RW),    VXP_FI(tImageCfg, gain, F_R),
    VXP_FI(tImageCfg, stren, F_R),       VXP_FI(tImageCfg, brightlevel, F_R),
};
// A read fills all twelve fields, while a write sends only the nine marked F_RW. Changing gain,
// stren or brightlevel to F_RW here would send them in both image commands.
const ConfigDesc kImage = {"vicfg", kImageFields, VXP_COUNT(kImageFields), offsetof(tImageCfg, id)};
// These are the same three members that kImageFields marks F_R, here marked F_W. Both tables
// describe tImageCfg, so one record read through kImage can feed both writes.
const Field kImageGainFields[] = {
    VXP_FI(tImageCfg, gain, F_W), VXP_FI(tImageCfg, stren, F_W), VXP_FI(tImageCfg, brightlevel, F_W)};
// Shares the command word with kImage and differs only in its fields. Only the write table refers
// to it; reading these values goes through kImage.
const ConfigDesc kImageGain = {"vicfg", kImageGainFields, VXP_COUNT(kImageGainFields),
                               offsetof(tImageCfg, id)};

// Offsets are relative to one tVideoEncStream, not to the whole tVideoEncCfg, so the table serves
// the main and the sub stream. Width and height are absent because setStreamSize derives them from
// vencsize; a caller who changes them without changing vencsize changes nothing in the command.
const Field kStreamFields[] = {
    VXP_FI(tVideoEncStream, enable, F_RW), VXP_FI(tVideoEncStream, codec, F_RW),
    VXP_FI(tVideoEncStream, vencsize, F_RW), VXP_FI(tVideoEncStream, fps, F_RW),
    VXP_FI(tVideoEncStream, bps, F_RW),    VXP_FI(tVideoEncStream, gop, F_RW),
    VXP_FI(tVideoEncStream, fixfps, F_RW), VXP_FI(tVideoEncStream, fixbps, F_RW),
    VXP_FI(tVideoEncStream, standard, F_R),
};

// The two def... volumes are reported by the camera and never sent back.
const Field kAudioFields[] = {
    VXP_FI(tAudioCfg, inenable, F_RW),    VXP_FI(tAudioCfg, inputtype, F_RW),
    VXP_FI(tAudioCfg, involume, F_RW),    VXP_FI(tAudioCfg, outvolume, F_RW),
    VXP_FI(tAudioCfg, codetype, F_RW),    VXP_FI(tAudioCfg, amrbps, F_RW),
    VXP_FI(tAudioCfg, definvolume, F_R),  VXP_FI(tAudioCfg, defoutvolume, F_R),
};
// Without a fourth value idOff stays -1, meaning the record has no sub-record id and its keys
// belong to the whole reply.
const ConfigDesc kAudio = {"audiocfg", kAudioFields, VXP_COUNT(kAudioFields)};

// gnum is read but not written. parseOsdStr needs it before it looks at the items, because it
// decides whether an absent item counts as missing.
const Field kOsdStrHead[] = {
    VXP_FI(tOsdStrCfg, gnum, F_R), VXP_FI(tOsdStrCfg, size, F_RW), VXP_FI(tOsdStrCfg, font, F_RW)};
// index is marked F_R because buildOsdStr writes " -index N" itself from the array position; F_RW
// would put the parameter into the command twice.
const Field kOsdStrItem[] = {
    VXP_FI(tOsdStrItem, index, F_R), VXP_FI(tOsdStrItem, enable, F_RW),
    VXP_FI(tOsdStrItem, left, F_RW), VXP_FI(tOsdStrItem, top, F_RW),
    VXP_FT(tOsdStrItem, content, F_RW),
};

const Field kOsdStyleFields[] = {
    VXP_FI(tOsdStyleCfg, colormode, F_RW), VXP_FI(tOsdStyleCfg, font, F_RW),
    VXP_FI(tOsdStyleCfg, width, F_RW),     VXP_FI(tOsdStyleCfg, height, F_RW),
};
const ConfigDesc kOsdStyle = {"osdstylecfg", kOsdStyleFields, VXP_COUNT(kOsdStyleFields)};

const Field kAeAwbFields[] = {
    VXP_FI(tAeAwbCfg, aeCtrlMode, F_RW),      VXP_FI(tAeAwbCfg, awbCtrlMode, F_RW),
    VXP_FI(tAeAwbCfg, blcEnable, F_RW),       VXP_FI(tAeAwbCfg, redGain, F_RW),
    VXP_FI(tAeAwbCfg, blueGain, F_RW),        VXP_FI(tAeAwbCfg, lowlightenhance, F_RW),
    VXP_FI(tAeAwbCfg, aewinweight, F_RW),     VXP_FI(tAeAwbCfg, nightfacemode, F_RW),
    VXP_FI(tAeAwbCfg, whitelightmode, F_RW),  VXP_FI(tAeAwbCfg, defogenhance, F_RW),
};
const ConfigDesc kAeAwb = {"aeawbblccfg", kAeAwbFields, VXP_COUNT(kAeAwbFields),
                           offsetof(tAeAwbCfg, id)};

// ---- network, time, accounts and storage ----

const Field kEthFields[] = {
    VXP_FT(tEthCfg, nic, F_RW),     VXP_FT(tEthCfg, ethip, F_RW),   VXP_FT(tEthCfg, ethmask, F_RW),
    VXP_FT(tEthCfg, ethgw, F_RW),   VXP_FI(tEthCfg, ethdhcp, F_RW), VXP_FI(tEthCfg, ipadaen, F_RW),
    VXP_FT(tEthCfg, dns, F_RW),     VXP_FT(tEthCfg, ethmac, F_RW),  VXP_FI(tEthCfg, ipcheck, F_RW),
};
const ConfigDesc kEth = {"ethcfg", kEthFields, VXP_COUNT(kEthFields)};

const Field kWifiFields[] = {
    VXP_FT(tWifiCfg, nic, F_RW),  VXP_FT(tWifiCfg, ssid, F_RW), VXP_FT(tWifiCfg, weppasswd, F_RW),
    VXP_FI(tWifiCfg, mode, F_RW), VXP_FI(tWifiCfg, dhcp, F_RW), VXP_FT(tWifiCfg, ip, F_RW),
    VXP_FT(tWifiCfg, mask, F_RW), VXP_FT(tWifiCfg, gw, F_RW),   VXP_FT(tWifiCfg, mac, F_RW),
};
const ConfigDesc kWifi = {"wificfg", kWifiFields, VXP_COUNT(kWifiFields)};

const Field kTimeFields[] = {VXP_FI(tTimeCfg, time, F_RW), VXP_FI(tTimeCfg, timezone, F_RW)};
const ConfigDesc kTime = {"timecfg", kTimeFields, VXP_COUNT(kTimeFields)};

const Field kNtpFields[] = {
    VXP_FI(tNtpCfg, ntpen, F_RW), VXP_FT(tNtpCfg, ntphost, F_RW),
    VXP_FI(tNtpCfg, ntpport, F_RW), VXP_FI(tNtpCfg, interval, F_RW),
};
const ConfigDesc kNtp = {"ntpcfg", kNtpFields, VXP_COUNT(kNtpFields)};

const Field kEmailFields[] = {
    VXP_FT(tEmailCfg, smtpserver, F_RW), VXP_FT(tEmailCfg, toaddr, F_RW),
    VXP_FT(tEmailCfg, smtpuser, F_RW),   VXP_FT(tEmailCfg, smtppasswd, F_RW),
};
// Sets the one member it needs by name, which avoids spelling out the five defaulted members in
// front of requiredKey. The key keeps its ";" and "=" because it is searched for in the reply
// body, where each key follows a ";".
ConfigDesc makeEmail() {
    ConfigDesc d{"emailcfg", kEmailFields, VXP_COUNT(kEmailFields)};
    d.requiredKey = ";smtpserver=";
    return d;
}
// The function is not constexpr, so this object may be filled at program start instead of at
// compile time. parseWith<kEmail> and buildWith<kEmail> bind to its address and need no constant
// value.
const ConfigDesc kEmail = makeEmail();

// passwd is marked F_W only, so a read never takes it from the reply and the caller has to fill it
// before a write. gnum and id go the other way: read from the reply, never sent.
const Field kUserFields[] = {
    VXP_FT(tUserCfg, user, F_RW), VXP_FT(tUserCfg, passwd, F_W), VXP_FI(tUserCfg, group, F_RW),
    VXP_FI(tUserCfg, gnum, F_R),  VXP_FI(tUserCfg, id, F_R),
};
const ConfigDesc kUser = {"userpasswd", kUserFields, VXP_COUNT(kUserFields)};

// The order matters beyond the reply: buildRecord sends the first two entries and the last two in
// separate steps, addressed by position. A field inserted or moved here changes which parameters
// each step sends.
const Field kRecordGroup[] = {  // read from the channel's group
    VXP_FI(tRecordCfg, recordtime, F_RW), VXP_FI(tRecordCfg, filetime, F_RW),
    VXP_FI(tRecordCfg, prerecorden, F_RW), VXP_FI(tRecordCfg, prerecordtime, F_RW),
};
// buildRecord also addresses these by position, entry 0 before the schedule and entry 1 after it.
const Field kRecordWhole[] = {  // read from the whole reply
    VXP_FI(tRecordCfg, diskstrategy, F_RW), VXP_FI(tRecordCfg, rcrdchn, F_RW)};

// The reply's "itemnum" goes into replyitemnum, because the same record is also the query and its
// own itemnum holds the count asked for. The entry is written by hand since VXP_FI derives key and
// member from a single name.
const Field kSearchFileFields[] = {
    VXP_FI(tSearchFileCfg, complete, F_R),
    {";itemnum=", (uint16_t)offsetof(tSearchFileCfg, replyitemnum), 0, F_INT, F_R},
    VXP_FT(tSearchFileCfg, mp4dir, F_R),
    VXP_FT(tSearchFileCfg, resultlist, F_R),
};
// Used for parsing only. The query text comes from buildSearchQuery, and all the fields are F_R,
// so the table has nothing to send.
const ConfigDesc kSearchFile = {"searchfilecfg", kSearchFileFields, VXP_COUNT(kSearchFileFields)};

// ---- alarms and analytics ----

template <typename T>
constexpr ConfigDesc detector(const char *name, const Field *f, uint8_t n, const char *required) {
    // T supplies the two offsets, so a record type fits if it has members named grid and schedule.
    // The fields passed in must be built from the same T, because their offsets are applied to the
    // same record.
    ConfigDesc d{name, f, n};
    d.gridOff = offsetof(T, grid);
    d.schedOff = offsetof(T, schedule);
    // Text put behind the last day of the schedule in a write, so the parameter ends "6:N,;".
    d.schedSuffix = ",;";
    d.schedRequired = true;
    // May be null, in which case the absence of a single key does not make the record partial.
    d.requiredKey = required;
    return d;
}

// level is only reported by the camera; a write sends enable and thresh, followed by the grid and
// the schedule.
const Field kMotionFields[] = {
    VXP_FI(tMotionCfg, enable, F_RW), VXP_FI(tMotionCfg, thresh, F_RW), VXP_FI(tMotionCfg, level, F_R)};
const ConfigDesc kMotion = detector<tMotionCfg>("mdmbcfg", kMotionFields, VXP_COUNT(kMotionFields), nullptr);

const Field kHumanFields[] = {
    VXP_FI(tHumanDetectCfg, enable, F_RW),        VXP_FI(tHumanDetectCfg, screenenable, F_RW),
    VXP_FI(tHumanDetectCfg, thresh, F_RW),        VXP_FI(tHumanDetectCfg, humandistance, F_RW),
    VXP_FI(tHumanDetectCfg, drag, F_RW),          VXP_FI(tHumanDetectCfg, outdoor, F_RW),
    VXP_FI(tHumanDetectCfg, level, F_R),
};
// A reply without "outdoor" gives a partial result, though the keys that are there are still
// wanted. The car table below names no such key.
const ConfigDesc kHuman =
    detector<tHumanDetectCfg>("humandetectcfg", kHumanFields, VXP_COUNT(kHumanFields), ";outdoor=");

const Field kCarFields[] = {
    VXP_FI(tCarDetectCfg, enable, F_RW),      VXP_FI(tCarDetectCfg, screenenable, F_RW),
    VXP_FI(tCarDetectCfg, thresh, F_RW),      VXP_FI(tCarDetectCfg, cardistance, F_RW),
    VXP_FI(tCarDetectCfg, level, F_R),
};
const ConfigDesc kCar = detector<tCarDetectCfg>("cardetectcfg", kCarFields, VXP_COUNT(kCarFields), nullptr);

// The counterpart of detector for records with a schedule but no grid: gridOff stays -1, so no
// "-mbdesc" is read or written. The suffix, the schedule rule, the required key and the closing
// text differ between these commands and are therefore parameters.
template <typename T>
constexpr ConfigDesc scheduled(const char *name, const Field *f, uint8_t n, const char *suffix,
                               bool required, const char *requiredKey = nullptr,
                               const char *tail = nullptr) {
    ConfigDesc d{name, f, n};
    d.schedOff = offsetof(T, schedule);
    // With "," a written schedule ends "6:N,"; with "" it ends "6:N" and the next parameter or the
    // end of the command follows directly.
    d.schedSuffix = suffix;
    d.schedRequired = required;
    d.requiredKey = requiredKey;
    d.tail = tail;
    return d;
}

// Both the video loss and the video mask configuration use this table, though its offsets come
// from tVideoLossCfg. enable and thresh must therefore sit at the same offsets in tVideoMaskCfg; a
// change to either record has to keep that. The schedule offset is taken from each type
// separately.
const Field kVideoLossFields[] = {VXP_FI(tVideoLossCfg, enable, F_RW), VXP_FI(tVideoLossCfg, thresh, F_RW)};
// The nullptr stands for "no required key" and is there only to reach the last parameter, the line
// end that closes the command.
const ConfigDesc kVideoLoss = scheduled<tVideoLossCfg>("vlcfg", kVideoLossFields,
                                                       VXP_COUNT(kVideoLossFields), ",", false, nullptr, " \r\n");
// Same fields as video loss, but here a reply without "enable" counts as partial.
const ConfigDesc kVideoMask = scheduled<tVideoMaskCfg>("vmaskalarmcfg", kVideoLossFields,
                                                       VXP_COUNT(kVideoLossFields), ",", false, ";enable=", " \r\n");

// Holds the four switches only. A ConfigDesc has room for one schedule offset and this record has
// four schedules, so parseAlarmIn and buildAlarmIn handle the rest by hand.
const Field kAlarmInFields[] = {
    VXP_FI(tAlarmInCfg, ai0en, F_RW), VXP_FI(tAlarmInCfg, ai1en, F_RW),
    VXP_FI(tAlarmInCfg, ai2en, F_RW), VXP_FI(tAlarmInCfg, ai3en, F_RW),
};

const Field kAlarmOutFields[] = {
    VXP_FI(tAlarmOutCfg, holdtime, F_RW), VXP_FI(tAlarmOutCfg, ao0, F_RW),
    VXP_FI(tAlarmOutCfg, ao1, F_RW),      VXP_FI(tAlarmOutCfg, ao0alarm, F_RW),
    VXP_FI(tAlarmOutCfg, ao1alarm, F_RW),
};
const ConfigDesc kAlarmOut = {"alarmoutcfg", kAlarmOutFields, VXP_COUNT(kAlarmOutFields)};

const Field kLineFields[] = {
    VXP_FI(tLineCrossCfg, x0, F_RW),     VXP_FI(tLineCrossCfg, y0, F_RW),
    VXP_FI(tLineCrossCfg, x1, F_RW),     VXP_FI(tLineCrossCfg, y1, F_RW),
    VXP_FI(tLineCrossCfg, dx0, F_RW),    VXP_FI(tLineCrossCfg, dy0, F_RW),
    VXP_FI(tLineCrossCfg, dx1, F_RW),    VXP_FI(tLineCrossCfg, dy1, F_RW),
    VXP_FI(tLineCrossCfg, enable, F_RW), VXP_FI(tLineCrossCfg, blink, F_RW),
    VXP_FI(tLineCrossCfg, indoor, F_RW), VXP_FI(tLineCrossCfg, thresh, F_RW),
    VXP_FI(tLineCrossCfg, level, F_R),
};
// The empty suffix means nothing is appended behind the last day, unlike the detector tables with
// their ",;".
const ConfigDesc kLine = scheduled<tLineCrossCfg>("vgline", kLineFields, VXP_COUNT(kLineFields), "", true);

const Field kRegionFields[] = {
    VXP_FI(tRegionCfg, x0, F_RW), VXP_FI(tRegionCfg, y0, F_RW), VXP_FI(tRegionCfg, x1, F_RW),
    VXP_FI(tRegionCfg, y1, F_RW), VXP_FI(tRegionCfg, x2, F_RW), VXP_FI(tRegionCfg, y2, F_RW),
    VXP_FI(tRegionCfg, x3, F_RW), VXP_FI(tRegionCfg, y3, F_RW), VXP_FI(tRegionCfg, enable, F_RW),
    VXP_FI(tRegionCfg, blink, F_RW), VXP_FI(tRegionCfg, indoor, F_RW), VXP_FI(tRegionCfg, dir, F_RW),
    VXP_FI(tRegionCfg, thresh, F_RW), VXP_FI(tRegionCfg, level, F_R),
};
const ConfigDesc kRegion = scheduled<tRegionCfg>("vgrect", kRegionFields, VXP_COUNT(kRegionFields), "", true);

const Field kFollowFields[] = {
    VXP_FI(tFollowCfg, enable, F_RW), VXP_FI(tFollowCfg, thresh, F_RW),
    VXP_FI(tFollowCfg, idle, F_RW),   VXP_FI(tFollowCfg, preset, F_RW),
};
const ConfigDesc kFollow = scheduled<tFollowCfg>("followcfg", kFollowFields, VXP_COUNT(kFollowFields), ",", true);

// Shared by the five link configurations below, which all use tAlarmLinkCfg and differ only in the
// command word. A field added here is read and written for all five.
const Field kLinkFields[] = {
    VXP_FI(tAlarmLinkCfg, interval, F_RW), VXP_FI(tAlarmLinkCfg, acen, F_RW),
    VXP_FI(tAlarmLinkCfg, ao0en, F_RW),    VXP_FI(tAlarmLinkCfg, ao1en, F_RW),
    VXP_FI(tAlarmLinkCfg, emailen, F_RW),  VXP_FI(tAlarmLinkCfg, recorden, F_RW),
    VXP_FI(tAlarmLinkCfg, ftpen, F_RW),    VXP_FI(tAlarmLinkCfg, sounden, F_RW),
    VXP_FI(tAlarmLinkCfg, soundsel, F_RW), VXP_FI(tAlarmLinkCfg, captureen, F_RW),
    VXP_FI(tAlarmLinkCfg, preset, F_RW),
};
const ConfigDesc kLinkVgline = {"ca2vglinecfg", kLinkFields, VXP_COUNT(kLinkFields)};
const ConfigDesc kLinkVgrect = {"ca2vgrectcfg", kLinkFields, VXP_COUNT(kLinkFields)};
const ConfigDesc kLinkHuman = {"ca2humandetectcfg", kLinkFields, VXP_COUNT(kLinkFields)};
const ConfigDesc kLinkMd = {"ca2mdcfg", kLinkFields, VXP_COUNT(kLinkFields)};
const ConfigDesc kLinkCar = {"ca2cardetectcfg", kLinkFields, VXP_COUNT(kLinkFields)};

const Field kIoAlarmFields[] = {
    VXP_FI(tIoAlarmCfg, enable, F_RW),    VXP_FI(tIoAlarmCfg, place, F_RW),
    VXP_FI(tIoAlarmCfg, beginhour, F_RW), VXP_FI(tIoAlarmCfg, beginmin, F_RW),
    VXP_FI(tIoAlarmCfg, endhour, F_RW),   VXP_FI(tIoAlarmCfg, endmin, F_RW),
};
const ConfigDesc kIoAlarm = {"ioalarmcfg", kIoAlarmFields, VXP_COUNT(kIoAlarmFields)};

const Field kAudioAlarmFields[] = {
    VXP_FI(tAudioAlarmCfg, enable, F_RW),    VXP_FI(tAudioAlarmCfg, type, F_RW),
    VXP_FI(tAudioAlarmCfg, place, F_RW),     VXP_FI(tAudioAlarmCfg, beginhour, F_RW),
    VXP_FI(tAudioAlarmCfg, beginmin, F_RW),  VXP_FI(tAudioAlarmCfg, endhour, F_RW),
    VXP_FI(tAudioAlarmCfg, endmin, F_RW),    VXP_FI(tAudioAlarmCfg, times, F_RW),
};
const ConfigDesc kAudioAlarm = {"audioalarmcfg", kAudioAlarmFields, VXP_COUNT(kAudioAlarmFields)};

// ---- device identity, lights, PTZ and cloud services ----

const Field kVersionFields[] = {
    VXP_FT(tVersionCfg, solution, F_R),  VXP_FT(tVersionCfg, platform, F_R),
    VXP_FT(tVersionCfg, kernelver, F_R), VXP_FT(tVersionCfg, serverver, F_R),
    VXP_FT(tVersionCfg, webver, F_R),    VXP_FT(tVersionCfg, devname, F_RW),
    VXP_FT(tVersionCfg, devtype, F_R),   VXP_FT(tVersionCfg, devid, F_R),
};
// Only devname is marked for writing, so setting the "version" configuration renames the device
// and sends none of the other texts.
const ConfigDesc kVersion = {"version", kVersionFields, VXP_COUNT(kVersionFields)};

// maxReso is not listed because the reply has no such key: the camera reports "maxheight", which
// parseBootArgs converts to a resolution code.
const Field kBootArgsFields[] = {
    VXP_FT(tBootArgs, sensor, F_R), VXP_FT(tBootArgs, flash, F_R),
    VXP_FT(tBootArgs, cpu, F_R),    VXP_FI(tBootArgs, audioen, F_R),
};

const Field kAppOptFields[] = {
    VXP_FT(tDevAppOpt, sub_product, F_R), VXP_FT(tDevAppOpt, version, F_R),
    VXP_FI(tDevAppOpt, md, F_R),         VXP_FI(tDevAppOpt, hd, F_R),
    VXP_FI(tDevAppOpt, vgline, F_R),     VXP_FI(tDevAppOpt, vgrect, F_R),
    VXP_FI(tDevAppOpt, zoom, F_R),       VXP_FI(tDevAppOpt, zoom_en, F_R),
    VXP_FI(tDevAppOpt, focus, F_R),      VXP_FI(tDevAppOpt, iris, F_R),
    VXP_FI(tDevAppOpt, ptz, F_R),        VXP_FI(tDevAppOpt, seq, F_R),
    VXP_FI(tDevAppOpt, preset, F_R),     VXP_FI(tDevAppOpt, ap, F_R),
    VXP_FI(tDevAppOpt, sta, F_R),        VXP_FI(tDevAppOpt, lampselect, F_R),
    VXP_FI(tDevAppOpt, audioalarm, F_R), VXP_FI(tDevAppOpt, ioalarm, F_R),
    VXP_FI(tDevAppOpt, driveout, F_R),   VXP_FI(tDevAppOpt, car, F_R),
};
// Every field is F_R and the configuration has no entry in the write table: these values can be
// read but not changed from here.
const ConfigDesc kAppOpt = {"devappopt", kAppOptFields, VXP_COUNT(kAppOptFields)};

const Field kOtaInfoFields[] = {
    VXP_FT(tOtaInfoCfg, devclass, F_R),    VXP_FT(tOtaInfoCfg, cpu, F_R),
    VXP_FT(tOtaInfoCfg, flash, F_R),       VXP_FT(tOtaInfoCfg, version, F_R),
    VXP_FT(tOtaInfoCfg, compiledate, F_R), VXP_FT(tOtaInfoCfg, customer, F_R),
    VXP_FT(tOtaInfoCfg, sensor, F_R),      VXP_FT(tOtaInfoCfg, devtype, F_R),
    VXP_FT(tOtaInfoCfg, wifi, F_R),        VXP_FT(tOtaInfoCfg, ddr, F_R),
    VXP_FI(tOtaInfoCfg, upgrade_time, F_R),
};
const ConfigDesc kOtaInfo = {"otainfocfg", kOtaInfoFields, VXP_COUNT(kOtaInfoFields)};

const Field kOtaUrlFields[] = {VXP_FT(tOtaUrl, url, F_W)};
// Write only: url is F_W and no read entry uses this table.
const ConfigDesc kOtaUrl = {"otaUpgradeUrl", kOtaUrlFields, VXP_COUNT(kOtaUrlFields)};

const Field kLightExtFields[] = {
    VXP_FI(tLightExtCfg, devtype, F_RW),         VXP_FI(tLightExtCfg, irswitchmode, F_RW),
    VXP_FI(tLightExtCfg, beginhour, F_RW),       VXP_FI(tLightExtCfg, beginmin, F_RW),
    VXP_FI(tLightExtCfg, endhour, F_RW),         VXP_FI(tLightExtCfg, endmin, F_RW),
    VXP_FI(tLightExtCfg, fcolorbeginhour, F_RW), VXP_FI(tLightExtCfg, fcolorbeginmin, F_RW),
    VXP_FI(tLightExtCfg, fcolorendhour, F_RW),   VXP_FI(tLightExtCfg, fcolorendmin, F_RW),
    VXP_FI(tLightExtCfg, lightcontrol, F_RW),    VXP_FI(tLightExtCfg, openlightlux, F_RW),
    VXP_FI(tLightExtCfg, closelightlux, F_RW),   VXP_FI(tLightExtCfg, lightgrade, F_RW),
    VXP_FI(tLightExtCfg, autolighten, F_RW),     VXP_FI(tLightExtCfg, lightsuppress, F_RW),
    VXP_FI(tLightExtCfg, whitectrl, F_RW),       VXP_FI(tLightExtCfg, irledctrl, F_RW),
    VXP_FI(tLightExtCfg, shinemode, F_RW),       VXP_FI(tLightExtCfg, whitetime, F_RW),
    VXP_FI(tLightExtCfg, ircut_reverse, F_RW),   VXP_FI(tLightExtCfg, irledmode, F_RW),
    VXP_FI(tLightExtCfg, lampmode, F_RW),        VXP_FI(tLightExtCfg, lightboard, F_RW),
};
const ConfigDesc kLightExt = {"lightextcfg", kLightExtFields, VXP_COUNT(kLightExtFields)};

const Field kLightAlarmFields[] = {
    VXP_FI(tLightAlarmCfg, enable, F_RW),    VXP_FI(tLightAlarmCfg, place, F_RW),
    VXP_FI(tLightAlarmCfg, beginhour, F_RW), VXP_FI(tLightAlarmCfg, beginmin, F_RW),
    VXP_FI(tLightAlarmCfg, endhour, F_RW),   VXP_FI(tLightAlarmCfg, endmin, F_RW),
    VXP_FI(tLightAlarmCfg, time, F_RW),
};
const ConfigDesc kLightAlarm = {"lightalarmcfg", kLightAlarmFields, VXP_COUNT(kLightAlarmFields)};

// enable is sent but not read back, so a record that was just read does not tell the current
// switch. The caller has to set it before a write; status and danale_id are filled by a read only.
const Field kDanaleFields[] = {
    VXP_FI(tDanaleCfg, enable, F_W), VXP_FI(tDanaleCfg, status, F_R), VXP_FT(tDanaleCfg, danale_id, F_R)};
const ConfigDesc kDanale = {"danalecfg", kDanaleFields, VXP_COUNT(kDanaleFields)};

const Field kAliConfFields[] = {
    VXP_FI(tAliConfCfg, connect_status, F_R), VXP_FT(tAliConfCfg, product_key, F_R),
    VXP_FT(tAliConfCfg, device_name, F_R),    VXP_FT(tAliConfCfg, device_secret, F_R),
    VXP_FT(tAliConfCfg, bmp_path, F_R),
};
const ConfigDesc kAliConf = {"aliconfcfg", kAliConfFields, VXP_COUNT(kAliConfFields)};

// ---- configurations outside the tables ----

void setStreamSize(tVideoEncStream *s) {
    // An unknown size code must not reach the lookup, which expects a real code. Width and height
    // get the missing value as well, so the three members agree about being unknown.
    if (s->vencsize == VXP_INT_UNSUPPORTED) {
        s->width = s->height = VXP_INT_UNSUPPORTED;
        return;
    }
    // The lookup fills width first, then height.
    int size[2];
    config_resolution_size(s->vencsize, size);
    s->width = size[0];
    s->height = size[1];
}

// Main stream from the group "id=0;", sub stream from "id=1;", in whichever order they come.
int parseVideoEnc(const char *reply, void *rec) {
    // The two extra bytes hold the ";" that replyBody puts in front of the text and the
    // terminating zero.
    char bodyCopy[VXP_REPLY_SIZE + 2];
    const char *body = replyBody(reply, bodyCopy, sizeof bodyCopy);
    // Also taken when the reply has no "[Success]" at all. The record has not been touched at this
    // point, so the caller's values survive a refusal.
    if (!body) return VXP_CFG_ERR_REFUSED;
    auto *cfg = static_cast<tVideoEncCfg *>(rec);
    char group[VXP_REPLY_SIZE];
    int result = VXP_CFG_OK;
    // The position in this array is the stream's id in the reply: 0 main, 1 sub.
    tVideoEncStream *streams[2] = {&cfg->mainStream, &cfg->subStream};
    for (int i = 0; i < 2; ++i) {
        // The group buffer is reused for the second stream, so text is valid only within its own
        // round of the loop.
        const char *text = groupOf(body, ";id=", i, group, sizeof group);
        if (!text) {
            VS_LOG_ERR("devvecfg: no stream id=%d in the reply\n", i);
            // The loop goes on, so one stream can still be filled when the other is absent; the
            // caller learns of the gap from the partial result.
            result = VXP_CFG_PARTIAL;
        }
        // An absent group is read as an empty text instead of being skipped. No key is found in
        // it, so the stream's fields are treated like any other absent key and do not keep values
        // from an earlier read.
        readFields(text ? text : "", streams[i], kStreamFields, VXP_COUNT(kStreamFields));
        // Has to follow readFields, because it works from the vencsize just read.
        setStreamSize(streams[i]);
        logFields(i == 0 ? "devvecfg main" : "devvecfg sub", streams[i], kStreamFields,
                  VXP_COUNT(kStreamFields));
    }
    return result;
}

// Writes both streams into one command. The main stream's " -id 0" is part of the opening text and
// always goes out; the sub stream's id goes out only if at least one of its fields does.
int buildVideoEnc(CmdWriter &w, const void *rec) {
    auto *cfg = static_cast<const tVideoEncCfg *>(rec);
    w.str("devvecfg -act set -id 0");
    writeFields(w, &cfg->mainStream, kStreamFields, VXP_COUNT(kStreamFields));
    // Two positions are kept: before is where to cut back to, withId tells whether a field
    // followed. If the main stream added nothing, before is 23 and withId 29; a length still at 29
    // after the sub stream's fields means none was written, and the command is cut to 23
    // characters.
    size_t before = w.length();
    w.str(" -id 1");
    size_t withId = w.length();
    writeFields(w, &cfg->subStream, kStreamFields, VXP_COUNT(kStreamFields));
    // After a failed append the length no longer moves either, but truncate then does nothing and
    // the error is returned below.
    if (w.length() == withId) w.truncate(before);  // nothing known of the sub stream
    return w.error();
}

// Items are groups that start "index=N;"; each is read within its own group, in any order.
int parseOsdStr(const char *reply, void *rec) {
    char bodyCopy[VXP_REPLY_SIZE + 2];
    const char *body = replyBody(reply, bodyCopy, sizeof bodyCopy);
    if (!body) return VXP_CFG_ERR_REFUSED;
    auto *cfg = static_cast<tOsdStrCfg *>(rec);
    // Must come before the loop, which depends on gnum.
    readFields(body, cfg, kOsdStrHead, VXP_COUNT(kOsdStrHead));
    char group[VXP_REPLY_SIZE];
    int result = VXP_CFG_OK;
    // All places are visited, whatever count the camera gave. With gnum 2, an absent item 0 or 1
    // makes the result partial, while an absent item 2 is accepted; with gnum itself unknown,
    // every absent item makes it partial.
    for (int n = 0; n < VXP_OSDSTR_ITEMS; ++n) {
        const char *text = groupOf(body, ";index=", n, group, sizeof group);
        // Items past the count the camera reports are simply not there.
        if (!text && (cfg->gnum == VXP_INT_UNSUPPORTED || n < cfg->gnum)) {
            VS_LOG_ERR("cmd check error! p:%s\n", body);
            result = VXP_CFG_PARTIAL;
        }
        // Absent items go through the same read with an empty text, so their fields end up unknown
        // and buildOsdStr leaves such items out of a later write.
        readFields(text ? text : "", &cfg->item[n], kOsdStrItem, VXP_COUNT(kOsdStrItem));
    }
    // Logs the head only; the items do not appear in this line.
    logFields("osdstrcfg", cfg, kOsdStrHead, VXP_COUNT(kOsdStrHead));
    return result;
}

int buildOsdStr(CmdWriter &w, const void *rec) {
    auto *cfg = static_cast<const tOsdStrCfg *>(rec);
    w.str("osdstrcfg -act set");
    // Sends size and font; gnum is in the table but not marked for writing.
    writeFields(w, cfg, kOsdStrHead, VXP_COUNT(kOsdStrHead));
    for (int n = 0; n < VXP_OSDSTR_ITEMS; ++n) {
        // Same cut-back as for the sub stream: if item 3 has no known field, the " -index 3" just
        // written is removed. Otherwise the command would name an item without saying anything
        // about it.
        size_t before = w.length();
        w.str(" -index ");
        // The position in the array is sent, not the item's own index member, matching how
        // parseOsdStr files group N under item[N].
        w.num(n);
        size_t withIndex = w.length();
        writeFields(w, &cfg->item[n], kOsdStrItem, VXP_COUNT(kOsdStrItem));
        if (w.length() == withIndex) w.truncate(before);  // an item not read is not sent
    }
    return w.error();
}

// The record is input as well as output: its id must be set before the call, since it selects the
// group and the schedule key. Three sources are combined: the channel's group, the whole reply,
// and a schedule whose key carries the channel number.
int parseRecord(const char *reply, void *rec) {
    char bodyCopy[VXP_REPLY_SIZE + 2];
    const char *body = replyBody(reply, bodyCopy, sizeof bodyCopy);
    if (!body) return VXP_CFG_ERR_REFUSED;
    auto *cfg = static_cast<tRecordCfg *>(rec);
    bool missing = false;
    char group[VXP_REPLY_SIZE];
    const char *text = recordGroup("devrecordcfg", body, cfg->id, group, sizeof group, &missing);
    int result = missing ? VXP_CFG_PARTIAL : VXP_CFG_OK;
    // Both -1 and the missing value mean "no channel"; buildRecord applies the same test, so a
    // record is written back under the key it was read from.
    bool byId = cfg->id != -1 && cfg->id != VXP_INT_UNSUPPORTED;
    readFields(text, cfg, kRecordGroup, VXP_COUNT(kRecordGroup));
    // These two are looked up in the whole body, not in text: they stand outside the channel's
    // group and would not be found there.
    readFields(body, cfg, kRecordWhole, VXP_COUNT(kRecordWhole));
    char key[32];
    // For id 2 the key is ";schedule2=", for no channel ";schedule=". The closing "=" keeps
    // channel 1 from matching "schedule10".
    if (byId)
        snprintf(key, sizeof key, ";schedule%d=", cfg->id);
    else
        snprintf(key, sizeof key, ";schedule=");
    // Only -1, a schedule that stops early, makes the result partial. A reply without the key
    // returns -2 and is accepted, unlike in parseAlarmIn, where each schedule has to be there.
    if (readSchedule(body, key, &cfg->schedule) == -1) result = VXP_CFG_PARTIAL;
    logFields("devrecordcfg", cfg, kRecordGroup, VXP_COUNT(kRecordGroup));
    return result;
}

// Sends the parameters in a fixed order that no single table holds: recordtime, filetime,
// diskstrategy, the schedule, rcrdchn, then the two prerecord values. The counts and offsets into
// the tables below are literal, so they must be adapted whenever the tables change.
int buildRecord(CmdWriter &w, const void *rec) {
    auto *cfg = static_cast<const tRecordCfg *>(rec);
    w.str("devrecordcfg -act set");
    w.subId(cfg->id);
    writeFields(w, cfg, kRecordGroup, 2);  // recordtime, filetime
    writeFields(w, cfg, kRecordWhole, 1);  // diskstrategy
    char key[32];
    // The same name as in parseRecord, without the leading ";" and the "=", which belong to the
    // reply's form only.
    if (cfg->id == -1 || cfg->id == VXP_INT_UNSUPPORTED)
        snprintf(key, sizeof key, "schedule");
    else
        snprintf(key, sizeof key, "schedule%d", cfg->id);
    // A schedule with an unknown day is left out whole, so a partly read one cannot overwrite the
    // camera's.
    w.schedule(key, cfg->schedule, "");
    writeFields(w, cfg, kRecordWhole + 1, 1);  // rcrdchn
    writeFields(w, cfg, kRecordGroup + 2, 2);  // prerecorden, prerecordtime
    return w.error();
}

// Alarm inputs: four switches and four schedules, each read on its own key.
int parseAlarmIn(const char *reply, void *rec) {
    char bodyCopy[VXP_REPLY_SIZE + 2];
    const char *body = replyBody(reply, bodyCopy, sizeof bodyCopy);
    if (!body) return VXP_CFG_ERR_REFUSED;
    auto *cfg = static_cast<tAlarmInCfg *>(rec);
    // The first switch stands for all four: its absence makes the result partial, while an absent
    // ai1en to ai3en is not reported this way.
    int result = findKey(body, ";ai0en=") ? VXP_CFG_OK : VXP_CFG_PARTIAL;
    readFields(body, cfg, kAlarmInFields, VXP_COUNT(kAlarmInFields));
    tTimeStrategy *s[4] = {&cfg->schedule0, &cfg->schedule1, &cfg->schedule2, &cfg->schedule3};
    // A writable array, not a pointer to a literal, because the digit is replaced in each round.
    // It stands at position 13: the ";" is at 0 and the twelve letters of "timestrategy" at 1 to
    // 12.
    char key[] = ";timestrategy0=";
    for (int i = 0; i < 4; ++i) {
        key[13] = (char)('0' + i);
        // Any result but 0 counts, so both an absent and a cut-off schedule make the record
        // partial. The remaining schedules are still read.
        if (readSchedule(body, key, s[i]) != 0) result = VXP_CFG_PARTIAL;
    }
    if (result != VXP_CFG_OK) VS_LOG_ERR("cmd check error! alarmincfg incomplete\n");
    logFields("alarmincfg", cfg, kAlarmInFields, VXP_COUNT(kAlarmInFields));
    return result;
}

int buildAlarmIn(CmdWriter &w, const void *rec) {
    auto *cfg = static_cast<const tAlarmInCfg *>(rec);
    w.str("alarmincfg -act set");
    writeFields(w, cfg, kAlarmInFields, VXP_COUNT(kAlarmInFields));
    const tTimeStrategy *s[4] = {&cfg->schedule0, &cfg->schedule1, &cfg->schedule2, &cfg->schedule3};
    // Without the leading ";" the digit is at position 12, one less than in parseAlarmIn.
    char key[] = "timestrategy0";
    for (int i = 0; i < 4; ++i) {
        key[12] = (char)('0' + i);
        // The first three schedules end with "," and the last one with ",;". As a schedule with an
        // unknown day is left out, the ",;" is missing too when that happens to the fourth.
        w.schedule(key, *s[i], i == 3 ? ",;" : ",");
    }
    w.str(" \r\n");
    return w.error();
}

int parseBootArgs(const char *reply, void *rec) {
    char bodyCopy[VXP_REPLY_SIZE + 2];
    const char *body = replyBody(reply, bodyCopy, sizeof bodyCopy);
    if (!body) return VXP_CFG_ERR_REFUSED;
    auto *cfg = static_cast<tBootArgs *>(rec);
    readFields(body, cfg, kBootArgsFields, VXP_COUNT(kBootArgsFields));
    int height;
    // height is set only when the call returns 0, so it must not be used outside this branch.
    if (config_get_int_param(body, ";maxheight=", ";", &height) == 0)
        cfg->maxReso = config_resolution_code(height);
    else
        cfg->maxReso = VXP_INT_UNSUPPORTED;
    // Written out here instead of through logFields, because maxReso is converted and has no entry
    // in the table.
    VS_LOG_DBG("get sensor=%s;flash=%s;maxReso=%d;audioen=%d;cpu=%s\n", cfg->sensor, cfg->flash,
               cfg->maxReso, cfg->audioen, cfg->cpu);
    // Once the reply is accepted the result is never partial; an absent key shows only in its
    // member.
    return VXP_CFG_OK;
}

int parseSearchFile(const char *reply, void *rec) { return parseDesc(kSearchFile, reply, rec); }

// Writes *err only on failure, so the caller has to start it at 0. Unlike the other commands this
// one bypasses CmdWriter and does its own length check.
void buildSearchQuery(char *cmd, size_t cmdSize, const tSearchFileCfg *q, int *err) {
    // Translates the caller's type into the camera's: 1 stays 1, 2 becomes 3, 4 stays 4.
    // Everything else, 3 included, is sent as 0.
    int type = q->type == 1 ? 1 : q->type == 2 ? 3 : q->type == 4 ? 4 : 0;
    // Stays empty for id -1, which leaves the parameter out. 24 bytes are enough: " -id " takes 5,
    // the longest 32-bit number 11, and the terminating zero 1.
    char id[24] = "";
    if (q->id != -1) snprintf(id, sizeof id, " -id %d", q->id);
    // Six numbers each, from year to second, printed as given with leading zeros: a month of 3
    // goes out as "03". Nothing checks their ranges here.
    const int *s = q->starttime, *e = q->endtime;
    int n = snprintf(cmd, cmdSize,
                     "searchfilecfg -act list%s -research %d -type %d -suffix %d"
                     " -starttime \"%04d-%02d-%02d %02d:%02d:%02d\""
                     " -endtime \"%04d-%02d-%02d %02d:%02d:%02d\" -itemnum %d",
                     id, q->research, type, q->suffix, s[0], s[1], s[2], s[3], s[4], s[5], e[0],
                     e[1], e[2], e[3], e[4], e[5], q->itemnum);
    // snprintf returns the length the full text would have had, so a value equal to cmdSize
    // already means the last character was cut. The buffer is then emptied, so that a shortened
    // query cannot be sent.
    if (n < 0 || (size_t)n >= cmdSize) {
        cmd[0] = '\0';
        *err = VXP_CFG_ERR_SPACE;
    }
}

// PTZ command texts by code: the text and what fills it (S speed, V value).
struct PtzText {
    // Where a number follows, the text ends with the parameter name and a blank, so the number can
    // be appended directly.
    const char *text;
    char a, b;  // 0, 'S' or 'V' for each %d
};

// Covers codes 1 to 51. For any other code it returns false and leaves *out alone. The tables are
// indexed by code without further checks, so each range in the chain below must match the length
// of its table.
bool ptzText(int code, PtzText *out) {
    // Holds the odd codes only and is indexed with code / 2: code 9 gives entry 4, up left. The
    // order therefore must follow the codes, not the -cmd numbers.
    static const PtzText moves[] = {
        {"pelcod20ctrl -type 1 -cmd 1 -data2 ", 'S', 0},  // 1 up
        {"pelcod20ctrl -type 1 -cmd 2 -data2 ", 'S', 0},  // 3 down
        {"pelcod20ctrl -type 1 -cmd 3 -data1 ", 'S', 0},  // 5 left
        {"pelcod20ctrl -type 1 -cmd 4 -data1 ", 'S', 0},  // 7 right
        {"pelcod20ctrl -type 1 -cmd 7 -data1 ", 'S', 'S'},  // 9 up left
        {"pelcod20ctrl -type 1 -cmd 5 -data1 ", 'S', 'S'},  // 11 up right
        {"pelcod20ctrl -type 1 -cmd 8 -data1 ", 'S', 'S'},  // 13 down left
        {"pelcod20ctrl -type 1 -cmd 6 -data1 ", 'S', 'S'},  // 15 down right
    };
    // Indexed with code - 17, so each start is followed by its stop. Two neighbouring starts share
    // one stop command: codes 18 and 20 both give -cmd 12, which is why that text appears twice.
    static const char *const lens[] = {
        // 17 to 28: zoom, then the two other lens pairs; even codes stop
        "pelcod20ctrl -type 1 -cmd 10", "pelcod20ctrl -type 1 -cmd 12",
        "pelcod20ctrl -type 1 -cmd 11", "pelcod20ctrl -type 1 -cmd 12",
        "pelcod20ctrl -type 1 -cmd 14", "pelcod20ctrl -type 1 -cmd 15",
        "pelcod20ctrl -type 1 -cmd 13", "pelcod20ctrl -type 1 -cmd 15",
        "pelcod20ctrl -type 1 -cmd 16", "pelcod20ctrl -type 1 -cmd 18",
        "pelcod20ctrl -type 1 -cmd 17", "pelcod20ctrl -type 1 -cmd 18",
    };
    // Indexed with code - 29. The -type numbers do not rise with the code: 35 to 40 minus one,
    // that is 35 to 39, are type 5 and 40 to 44 type 4. Sorting the entries would give the codes
    // other commands.
    static const char *const valued[] = {
        // 29 to 44, then 47 to 51: "-data2 <value>"
        "pelcod20ctrl -type 2 -cmd 1 -data2 ", "pelcod20ctrl -type 2 -cmd 2 -data2 ",
        "pelcod20ctrl -type 2 -cmd 3 -data2 ", "pelcod20ctrl -type 3 -cmd 1 -data2 ",
        "pelcod20ctrl -type 3 -cmd 2 -data2 ", "pelcod20ctrl -type 3 -cmd 3 -data2 ",
        "pelcod20ctrl -type 5 -cmd 1 -data2 ", "pelcod20ctrl -type 5 -cmd 2 -data2 ",
        "pelcod20ctrl -type 5 -cmd 3 -data2 ", "pelcod20ctrl -type 5 -cmd 4 -data2 ",
        "pelcod20ctrl -type 5 -cmd 5 -data2 ", "pelcod20ctrl -type 4 -cmd 1 -data2 ",
        "pelcod20ctrl -type 4 -cmd 2 -data2 ", "pelcod20ctrl -type 4 -cmd 3 -data2 ",
        "pelcod20ctrl -type 4 -cmd 4 -data2 ", "pelcod20ctrl -type 4 -cmd 5 -data2 ",
    };
    // Indexed with code - 47, for codes 47 to 51. The type 6 command before them, -cmd 1, takes no
    // number and is handled on its own as code 46.
    static const char *const aux[] = {
        "pelcod20ctrl -type 6 -cmd 2 -data2 ", "pelcod20ctrl -type 6 -cmd 3 -data2 ",
        "pelcod20ctrl -type 6 -cmd 4 -data2 ", "pelcod20ctrl -type 6 -cmd 5 -data2 ",
        "pelcod20ctrl -type 6 -cmd 6 -data2 ",
    };
    // Every even code up to 16 is the same stop command without a number, whichever direction was
    // started.
    if (code >= 1 && code <= 16) {
        *out = code % 2 ? moves[code / 2] : PtzText{"pelcod20ctrl -type 1 -cmd 9", 0, 0};
    } else if (code >= 17 && code <= 28) {
        *out = {lens[code - 17], 0, 0};
    } else if (code >= 29 && code <= 44) {
        *out = {valued[code - 29], 'V', 0};
    } else if (code == 45) {
        *out = {"pelcod20ctrl -type 4 -cmd 7 -data1 ", 'S', 'V'};
    } else if (code == 46) {
        *out = {"pelcod20ctrl -type 6 -cmd 1", 0, 0};
    } else if (code >= 47 && code <= 51) {
        *out = {aux[code - 47], 'V', 0};
    } else {
        return false;
    }
    return true;
}

int buildPtz(CmdWriter &w, const void *rec) {
    auto *p = static_cast<const tPtzCtrl *>(rec);
    PtzText t;
    // An unknown code is recorded as a failure in the writer, not just returned: finish then
    // clears the buffer and reports the error to config_manage_set_cmd.
    if (!ptzText(p->cmd, &t)) {
        VS_LOG_DBG("do nothing now!\n");
        w.fail(VXP_CFG_ERR_ID);
        return w.error();
    }
    w.str(t.text);
    // Code 45 with speed 3 and value 8 gives "pelcod20ctrl -type 4 -cmd 7 -data1 3 -data2 8". A
    // diagonal such as code 9 uses the speed for both numbers.
    if (t.a) w.num(t.a == 'S' ? p->speed : p->value);
    if (t.b) {
        // The second number always belongs to -data2: the entries with two numbers have texts that
        // end in "-data1 ".
        w.str(" -data2 ");
        w.num(t.b == 'S' ? p->speed : p->value);
    }
    return w.error();
}

// ---- the id table ----

using Builder = int (*)(CmdWriter &, const void *);

// One readable configuration. The command is a fixed text, because reading needs nothing from the
// record except in the file search.
struct GetEntry {
    int id;
    // nullptr marks a command that has to be built from the caller's record.
    const char *listCmd;
    config_reply_parser parse;
};
// One writable configuration. The builder only appends to the writer; the caller finishes the
// command and takes the result from there.
struct SetEntry {
    int id;
    Builder build;
};

// Each command word is spelled out here and again in its ConfigDesc or builder, so a renamed
// command has to be changed in both places. The record type behind each id is fixed by the parser
// and reaches it as void *, so nothing checks that the caller passed the right one.
const GetEntry kGets[] = {
    {IPC_CONF_GET_OSD, "osdcfg -act list", parseWith<kOsd>},
    {IPC_CONF_GET_IMAGE, "vicfg -act list", parseWith<kImage>},
    {IPC_CONF_GET_VENC, "devvecfg -act list", parseVideoEnc},
    {IPC_CONF_GET_SEARCHFILE, nullptr, parseSearchFile},
    {IPC_CONF_GET_AUDIO, "audiocfg -act list", parseWith<kAudio>},
    {IPC_CONF_GET_TIME, "timecfg -act list", parseWith<kTime>},
    {IPC_CONF_GET_EMAIL, "emailcfg -act list", parseWith<kEmail>},
    {IPC_CONF_GET_ETH, "ethcfg -act list", parseWith<kEth>},
    {IPC_CONF_GET_WIFI, "wificfg -act list", parseWith<kWifi>},
    {IPC_CONF_GET_RECORD, "devrecordcfg -act list", parseRecord},
    {IPC_CONF_GET_USER, "userpasswd -act list", parseWith<kUser>},
    {IPC_CONF_GET_MOTION, "mdmbcfg -act list", parseWith<kMotion>},
    {IPC_CONF_GET_VIDEOLOSS, "vlcfg -act list", parseWith<kVideoLoss>},
    {IPC_CONF_GET_VIDEOMASK, "vmaskalarmcfg -act list", parseWith<kVideoMask>},
    {IPC_CONF_GET_ALARMIN, "alarmincfg -act list", parseAlarmIn},
    {IPC_CONF_GET_ALARMOUT, "alarmoutcfg -act list", parseWith<kAlarmOut>},
    {IPC_CONF_GET_LINECROSS, "vgline -act list", parseWith<kLine>},
    {IPC_CONF_GET_REGION, "vgrect -act list", parseWith<kRegion>},
    {IPC_CONF_GET_HUMANDETECT, "humandetectcfg -act list", parseWith<kHuman>},
    {IPC_CONF_GET_VERSION, "version -act list", parseWith<kVersion>},
    {IPC_CONF_GET_NTP, "ntpcfg -act list", parseWith<kNtp>},
    {IPC_CONF_GET_OSDSTR, "osdstrcfg -act list", parseOsdStr},
    {IPC_CONF_GET_OSDSTYLE, "osdstylecfg -act list", parseWith<kOsdStyle>},
    {IPC_CONF_GET_DANALE, "danalecfg -act list", parseWith<kDanale>},
    {IPC_CONF_GET_BOOTARGS, "bootargs -act list", parseBootArgs},
    {IPC_CONF_GET_AEAWB, "aeawbblccfg -act list", parseWith<kAeAwb>},
    {IPC_CONF_GET_FOLLOW, "followcfg -act list", parseWith<kFollow>},
    {IPC_CONF_GET_LINK_VGLINE, "ca2vglinecfg -act list", parseWith<kLinkVgline>},
    {IPC_CONF_GET_LINK_VGRECT, "ca2vgrectcfg -act list", parseWith<kLinkVgrect>},
    {IPC_CONF_GET_LINK_HUMAN, "ca2humandetectcfg -act list", parseWith<kLinkHuman>},
    {IPC_CONF_GET_LINK_MD, "ca2mdcfg -act list", parseWith<kLinkMd>},
    {IPC_CONF_GET_ALICONF, "aliconfcfg -act list", parseWith<kAliConf>},
    {IPC_CONF_GET_OTA_PARAM, "otainfocfg -act list", parseWith<kOtaInfo>},
    {IPC_CONF_GET_LIGHTEXT, "lightextcfg -act list", parseWith<kLightExt>},
    {IPC_CONF_GET_LIGHTALARM, "lightalarmcfg -act list", parseWith<kLightAlarm>},
    {IPC_CONF_GET_AUDIOALARM, "audioalarmcfg -act list", parseWith<kAudioAlarm>},
    {IPC_CONF_GET_IOALARM, "ioalarmcfg -act list", parseWith<kIoAlarm>},
    {IPC_CONF_GET_DEVAPPOPT, "devappopt -act list", parseWith<kAppOpt>},
    {IPC_CONF_GET_CARDETECT, "cardetectcfg -act list", parseWith<kCar>},
    {IPC_CONF_GET_LINK_CAR, "ca2cardetectcfg -act list", parseWith<kLinkCar>},
};

// Not a mirror of the read table: the image gain, PTZ and the upgrade URL can only be written,
// while the file search and several device reports can only be read.
const SetEntry kSets[] = {
    {IPC_CONF_SET_OSD, buildWith<kOsd>},
    {IPC_CONF_SET_IMAGE, buildWith<kImage>},
    {IPC_CONF_SET_IMAGE_GAIN, buildWith<kImageGain>},
    {IPC_CONF_SET_VENC, buildVideoEnc},
    {IPC_CONF_SET_AUDIO, buildWith<kAudio>},
    {IPC_CONF_SET_TIME, buildWith<kTime>},
    {IPC_CONF_SET_EMAIL, buildWith<kEmail>},
    {IPC_CONF_SET_ETH, buildWith<kEth>},
    {IPC_CONF_SET_WIFI, buildWith<kWifi>},
    {IPC_CONF_SET_RECORD, buildRecord},
    {IPC_CONF_SET_USER, buildWith<kUser>},
    {IPC_CONF_SET_MOTION, buildWith<kMotion>},
    {IPC_CONF_SET_VIDEOLOSS, buildWith<kVideoLoss>},
    {IPC_CONF_SET_VIDEOMASK, buildWith<kVideoMask>},
    {IPC_CONF_SET_ALARMIN, buildAlarmIn},
    {IPC_CONF_SET_ALARMOUT, buildWith<kAlarmOut>},
    {IPC_CONF_SET_LINECROSS, buildWith<kLine>},
    {IPC_CONF_SET_REGION, buildWith<kRegion>},
    {IPC_CONF_SET_HUMANDETECT, buildWith<kHuman>},
    {IPC_CONF_SET_PTZ, buildPtz},
    {IPC_CONF_SET_VERSION, buildWith<kVersion>},
    {IPC_CONF_SET_NTP, buildWith<kNtp>},
    {IPC_CONF_SET_OSDSTR, buildOsdStr},
    {IPC_CONF_SET_OSDSTYLE, buildWith<kOsdStyle>},
    {IPC_CONF_SET_DANALE, buildWith<kDanale>},
    {IPC_CONF_SET_AEAWB, buildWith<kAeAwb>},
    {IPC_CONF_SET_FOLLOW, buildWith<kFollow>},
    {IPC_CONF_SET_LINK_VGLINE, buildWith<kLinkVgline>},
    {IPC_CONF_SET_LINK_VGRECT, buildWith<kLinkVgrect>},
    {IPC_CONF_SET_LINK_HUMAN, buildWith<kLinkHuman>},
    {IPC_CONF_SET_LINK_MD, buildWith<kLinkMd>},
    {IPC_CONF_SET_OTA_UPDATE, buildWith<kOtaUrl>},
    {IPC_CONF_SET_LIGHTEXT, buildWith<kLightExt>},
    {IPC_CONF_SET_LIGHTALARM, buildWith<kLightAlarm>},
    {IPC_CONF_SET_AUDIOALARM, buildWith<kAudioAlarm>},
    {IPC_CONF_SET_IOALARM, buildWith<kIoAlarm>},
    {IPC_CONF_SET_CARDETECT, buildWith<kCar>},
    {IPC_CONF_SET_LINK_CAR, buildWith<kLinkCar>},
};

// The array reference lets one function serve both tables and takes their length from the type.
// The search is linear and the first match wins, so a second entry with the same id would never be
// reached.
template <class Entry, size_t N>
const Entry *findEntry(const Entry (&table)[N], int id) {
    for (const Entry &e : table)
        if (e.id == id) return &e;
    return nullptr;
}

const GetEntry *findGet(int id) { return findEntry(kGets, id); }
const SetEntry *findSet(int id) { return findEntry(kSets, id); }

// Sends one command and takes its reply, cut to the buffer; no reply is a transport failure.
template <size_t N>
int exchange(config_transport send, void *ctx, const char *cmd, char (&reply)[N]) {
    // Emptied first, so that a transport which reports success without writing anything is
    // recognised below instead of leaving old stack contents to be parsed.
    reply[0] = '\0';
    if (send(ctx, cmd, reply, N) < 0 || reply[0] == '\0') return VXP_CFG_ERR_TRANSPORT;
    // The transport may have used all N bytes; the last one is given up for the terminating zero,
    // since the parsers read the reply as a string.
    reply[N - 1] = '\0';
    return VXP_CFG_OK;
}

}  // namespace

// Produces the read command and, through parser, the function that understands its reply. Both
// outputs are cleared first, so after a failure the caller holds no parser and, where a buffer was
// given, no usable command.
int config_manage_get_cmd(int confId, char *cmd, config_reply_parser *parser, void *record,
                          size_t cmdSize) {
    if (parser) *parser = nullptr;
    if (!cmd || cmdSize == 0) return VXP_CFG_ERR_ID;
    cmd[0] = '\0';
    const GetEntry *e = findGet(confId);
    if (!e) {
        VS_LOG_ERR("no read command for configuration id %d\n", confId);
        return VXP_CFG_ERR_ID;
    }
    int err = 0;
    if (e->listCmd) {
        CmdWriter w(cmd, cmdSize);
        w.str(e->listCmd);
        err = w.finish();
    } else {  // the file search: the record is the query
        // Only the search needs the record here; for the other ids it may be null.
        if (!record) return VXP_CFG_ERR_ID;
        buildSearchQuery(cmd, cmdSize, static_cast<const tSearchFileCfg *>(record), &err);
    }
    // Set only once the command is complete, so a parser that is not null goes with a command that
    // can be sent.
    if (err == 0 && parser) *parser = e->parse;
    return err;
}

// Builds the write command for a record without sending it. An unknown id and a null record give
// the same error and the same log line.
int config_manage_set_cmd(int confId, char *cmd, const void *record, size_t cmdSize) {
    if (!cmd || cmdSize == 0) return VXP_CFG_ERR_ID;
    cmd[0] = '\0';
    const SetEntry *e = findSet(confId);
    if (!e || !record) {
        VS_LOG_ERR("no write command for configuration id %d\n", confId);
        return VXP_CFG_ERR_ID;
    }
    CmdWriter w(cmd, cmdSize);
    // The builder's return value can be ignored because the writer keeps its first error, and
    // finish returns it after clearing the buffer.
    e->build(w, record);
    int err = w.finish();
    if (err == 0) {
        // Commands can carry passwords, as for accounts, Wi-Fi and e-mail, so the text goes
        // through the mask before it is logged.
        VS_LOG_DBG("set cmd:%s\n", log_mask_text(cmd).c_str());
    }
    return err;
}

// One complete read: build the command, exchange it, parse the reply into the record. The record
// may need to be filled beforehand, with the id for a recording channel or with the whole query
// for a file search. The result can be VXP_CFG_PARTIAL, in which case the record was filled as far
// as the reply went.
int config_manage_get_config(int confId, void *record, config_transport send, void *ctx) {
    if (!record || !send) return VXP_CFG_ERR_ID;
    char cmd[VXP_CMD_SIZE];
    config_reply_parser parser = nullptr;
    int err = config_manage_get_cmd(confId, cmd, &parser, record, sizeof cmd);
    if (err) return err;
    // Lives on the stack together with the parser's own copies: parseVideoEnc, for example, adds
    // two more buffers of about this size. This matters for callers on threads with small stacks.
    char reply[VXP_REPLY_SIZE];
    err = exchange(send, ctx, cmd, reply);
    if (err) return err;
    // parser cannot be null here: each entry of the read table names one, and it is handed out
    // whenever the command was built.
    return parser(reply, record);
}

// One complete write. The record is not changed, and the reply is used only for its verdict;
// values the camera may have adjusted have to be read again.
int config_manage_set_config(int confId, const void *record, config_transport send, void *ctx) {
    if (!record || !send) return VXP_CFG_ERR_ID;
    char cmd[VXP_CMD_SIZE];
    int err = config_manage_set_cmd(confId, cmd, record, sizeof cmd);
    if (err) return err;
    char reply[VXP_REPLY_SIZE];
    err = exchange(send, ctx, cmd, reply);
    if (err) return err;
    // Anything but 1 counts as a refusal. Both texts are masked in the log, the reply as well as
    // the command.
    if (config_reply_result(reply) != 1) {
        VS_LOG_ERR("set refused: %s -> %s\n", log_mask_text(cmd).c_str(), log_mask_text(reply).c_str());
        return VXP_CFG_ERR_REFUSED;
    }
    return VXP_CFG_OK;
}

// The search's parser for a caller that already holds the reply and does not go through
// config_manage_get_config.
int config_parse_searchfile(const char *reply, void *record) { return parseSearchFile(reply, record); }

// No size is passed in, so cmd must have room for at least VXP_CMD_SIZE bytes. The same holds for
// the four public builders below.
static int buildFixed(char *cmd, const char *text) {
    if (!cmd) return VXP_CFG_ERR_ID;
    CmdWriter w(cmd, VXP_CMD_SIZE);
    w.str(text);
    return w.finish();
}

// The text brings its own blank and line end, as buildFixed appends nothing.
int config_build_restart(char *cmd) { return buildFixed(cmd, "sysctrl -act set -cmd 0 \r\n"); }
int config_build_sysctrl_cmd1(char *cmd) { return buildFixed(cmd, "sysctrl -act set -cmd 1 \r\n"); }
int config_build_factory_reset(char *cmd) { return buildFixed(cmd, "sysctrl -act set -cmd 2 \r\n"); }

// Uses the same "sysctrl" word as the commands above but sends no -cmd, only the reboot settings.
// A setting that holds the missing value is left out.
int config_build_autoreboot(char *cmd, const tAutoRebootCfg *cfg) {
    if (!cmd || !cfg) return VXP_CFG_ERR_ID;
    CmdWriter w(cmd, VXP_CMD_SIZE);
    w.str("sysctrl -act set");
    // The number is the length of the key and has to be changed along with it: 5 for "arben" and
    // "arbtm", 7 for "arbweek".
    w.intParam("arben", 5, cfg->arben);
    w.intParam("arbtm", 5, cfg->arbtm);
    w.intParam("arbweek", 7, cfg->arbweek);
    return w.finish();
}
