// Configuration records of a camera, read and written as VXP text (config_manage.h).
// Plain records: every field is a signed 32-bit integer, an unsigned 32-bit day mask or a
// fixed-width zero-terminated text. The first field (cfgSize) holds the record's size and
// belongs to the caller; the VXP builders and parsers never touch it. The ONVIF layer fills
// some of the same records, so their layouts (and sizes) are fixed.
//
// Missing values: an integer the camera did not report holds VXP_INT_UNSUPPORTED, a text holds
// VXP_PARAM_UNSUPPORTED, a day mask VXP_MASK_UNSUPPORTED and a grid cell VXP_INT_UNSUPPORTED.
// The same values mean "leave unchanged" on writing.
#pragma once

#include <cstdint>

#define VXP_INT_UNSUPPORTED (-10998)
#define VXP_PARAM_UNSUPPORTED "VXP_PARAM_UNSUPPORTED"
#define VXP_MASK_UNSUPPORTED ((uint32_t)VXP_INT_UNSUPPORTED)

#define VXP_GRID_ROWS 18
#define VXP_GRID_COLS 22
#define VXP_OSDSTR_ITEMS 8

// Weekly schedule: one mask per day, day 0 to day 6; the bits are the camera's matter.
struct tTimeStrategy {
    uint32_t day[7];
};

// Macroblock grid of the detectors: 18 rows of 22 cells, each 0 to 9.
struct tMbGrid {
    int32_t cell[VXP_GRID_ROWS][VXP_GRID_COLS];
};

// ---- image, video, audio and on-screen display ----

struct tOsdCfg {  // osdcfg, ids 1 / 2
    int32_t cfgSize;
    int32_t id;  // OSD channel; -1 = none
    char name[128];
    int32_t timeen, timeleft, timetop;
    int32_t bpsen, bpsleft, bpstop;
    int32_t nameen, nameleft, nametop;
    int32_t gpsen, gpsleft, gpstop;
    int32_t osdcolormode;
};

struct tImageCfg {  // vicfg, ids 3 / 4 / 64
    int32_t cfgSize;
    int32_t id;  // video input; -1 = none
    int32_t nightluma, bright, contrast, hue, saturation, sharpness, lampfrequency, reverse;
    int32_t gain, stren, brightlevel;
    int32_t suppress;
};

struct tVideoEncStream {
    int32_t enable, fps, gop, bps, standard, fixfps, fixbps, vencsize;
    int32_t width, height;  // computed from vencsize
    int32_t codec;          // 2 H.264, 4 MPEG-4, 7 H.265
};

struct tVideoEncCfg {  // devvecfg, ids 5 / 6
    int32_t cfgSize;
    tVideoEncStream mainStream;  // group id=0
    tVideoEncStream subStream;   // group id=1
};

struct tAudioCfg {  // audiocfg, ids 9 / 10
    int32_t cfgSize;
    int32_t inenable, inputtype, involume, outvolume;
    int32_t definvolume, defoutvolume;  // read only
    int32_t codetype, amrbps;
};

struct tOsdStrItem {
    int32_t index, enable, left, top;
    char content[128];
};

struct tOsdStrCfg {  // osdstrcfg, ids 53 / 54
    int32_t cfgSize;
    int32_t gnum;  // read only
    int32_t size, font;
    tOsdStrItem item[VXP_OSDSTR_ITEMS];
};

struct tOsdStyleCfg {  // osdstylecfg, ids 55 / 56
    int32_t cfgSize;
    int32_t colormode, font, width, height;
};

struct tAeAwbCfg {  // aeawbblccfg, ids 61 / 62
    int32_t cfgSize;
    int32_t id;  // video input; -1 = none
    int32_t aeCtrlMode, awbCtrlMode, blcEnable, redGain, blueGain, lowlightenhance, aewinweight,
        nightfacemode, whitelightmode, defogenhance;
};

// ---- network, time, accounts and storage ----

struct tEthCfg {  // ethcfg, ids 15 / 16
    int32_t cfgSize;
    int32_t ethdhcp, ipadaen, ipcheck;
    char nic[16];
    char ethip[64], ethmask[64], ethgw[64], dns[64];
    char ethmac[64];
};

struct tWifiCfg {  // wificfg, ids 17 / 18
    int32_t cfgSize;
    int32_t mode, dhcp;
    char nic[64], ssid[64], weppasswd[64], ip[64], mask[64], gw[64];
    char mac[64];
};

struct tTimeCfg {  // timecfg, ids 11 / 12
    int32_t cfgSize;
    int32_t time, timezone;
};

struct tNtpCfg {  // ntpcfg, ids 51 / 52
    int32_t cfgSize;
    int32_t ntpen;
    char ntphost[64];
    int32_t ntpport, interval;
};

struct tEmailCfg {  // emailcfg, ids 13 / 14
    int32_t cfgSize;
    char smtpserver[64], toaddr[64], smtpuser[64];
    char smtppasswd[64];
};

struct tUserCfg {  // userpasswd, ids 25 / 26
    int32_t cfgSize;
    int32_t gnum;  // read only
    int32_t group;
    int32_t id;  // read only
    char user[64];
    char passwd[64];  // written only
};

struct tRecordCfg {  // devrecordcfg, ids 23 / 24
    int32_t cfgSize;
    int32_t recordtime, filetime, diskstrategy, rcrdchn, prerecorden, prerecordtime;
    tTimeStrategy schedule;
    int32_t id;  // channel; -1 = none
};

// Search for recorded files (id 7): the record is the query and receives the answer. Its first
// field is the query type, not a size.
struct tSearchFileCfg {
    int32_t type, suffix, research, itemnum;
    int32_t starttime[6];  // year, month, day, hour, minute, second
    int32_t endtime[6];
    int32_t id;  // channel; -1 = none
    int32_t complete, replyitemnum;
    char mp4dir[128];
    char resultlist[4096];  // as long as the largest reply
};

// ---- alarms and analytics ----

struct tMotionCfg {  // mdmbcfg, ids 29 / 30
    int32_t cfgSize;
    int32_t enable, thresh;
    int32_t level;  // read only
    tMbGrid grid;
    tTimeStrategy schedule;
};

struct tHumanDetectCfg {  // humandetectcfg, ids 43 / 44
    int32_t cfgSize;
    int32_t enable, screenenable, thresh;
    int32_t level;  // read only
    int32_t outdoor, humandistance, drag;
    tMbGrid grid;
    tTimeStrategy schedule;
};

struct tCarDetectCfg {  // cardetectcfg, ids 91 / 92
    int32_t cfgSize;
    int32_t enable, screenenable, thresh;
    int32_t level;  // read only
    int32_t cardistance;
    tMbGrid grid;
    tTimeStrategy schedule;
};

struct tVideoLossCfg {  // vlcfg, ids 31 / 32
    int32_t cfgSize;
    int32_t enable, thresh;
    tTimeStrategy schedule;
};
using tVideoMaskCfg = tVideoLossCfg;  // vmaskalarmcfg, ids 33 / 34: the same layout

struct tAlarmInCfg {  // alarmincfg, ids 35 / 36
    int32_t cfgSize;
    int32_t ai0en, ai1en, ai2en, ai3en;
    tTimeStrategy schedule0, schedule1, schedule2, schedule3;
};

struct tAlarmOutCfg {  // alarmoutcfg, ids 37 / 38
    int32_t cfgSize;
    int32_t holdtime, ao0, ao1, ao0alarm, ao1alarm;
};

struct tLineCrossCfg {  // vgline, ids 39 / 40
    int32_t cfgSize;
    int32_t x0, y0, x1, y1, dx0, dy0, dx1, dy1;
    int32_t enable, blink, indoor, thresh;
    int32_t level;  // read only
    tTimeStrategy schedule;
};

struct tRegionCfg {  // vgrect, ids 41 / 42
    int32_t cfgSize;
    int32_t x0, y0, x1, y1, x2, y2, x3, y3;
    int32_t enable, blink, indoor, dir, thresh;
    int32_t level;  // read only
    tTimeStrategy schedule;
};

struct tFollowCfg {  // followcfg, ids 65 / 66
    int32_t cfgSize;
    int32_t enable, thresh, idle, preset;
    tTimeStrategy schedule;
};

// Alarm actions of one detector: ca2vglinecfg, ca2vgrectcfg, ca2humandetectcfg, ca2mdcfg,
// ca2cardetectcfg.
struct tAlarmLinkCfg {
    int32_t cfgSize;
    int32_t interval, acen, ao0en, ao1en, emailen, recorden, ftpen, sounden, soundsel, captureen,
        preset;
};

struct tIoAlarmCfg {  // ioalarmcfg, ids 87 / 88
    int32_t cfgSize;
    int32_t enable, place, beginhour, beginmin, endhour, endmin;
};

struct tAudioAlarmCfg {  // audioalarmcfg, ids 85 / 86
    int32_t cfgSize;
    int32_t enable, type, place, beginhour, beginmin, endhour, endmin, times;
};

// ---- device identity, lights, PTZ and cloud services ----

struct tVersionCfg {  // version, ids 49 / 50; only devname is writable
    int32_t cfgSize;
    char solution[32], platform[32];
    char kernelver[64], serverver[64], webver[64], devname[64], devtype[64], devid[64];
};

struct tBootArgs {  // bootargs, id 59, read only
    int32_t cfgSize;
    char sensor[32], flash[32];
    int32_t maxReso;  // resolution code of "maxheight="
    int32_t audioen;
    char cpu[64];
};

struct tDevAppOpt {  // devappopt, id 89, read only
    int32_t cfgSize;
    char sub_product[48];
    char version[64];
    int32_t md, hd, vgline, vgrect, zoom, zoom_en, focus, iris, ptz, seq, preset, ap, sta,
        lampselect, audioalarm, ioalarm, driveout, car;
};

struct tOtaInfoCfg {  // otainfocfg, id 79, read only
    int32_t cfgSize;
    char devclass[64], cpu[64], flash[64], version[64], compiledate[64], customer[64];
    char sensor[32], devtype[32];
    int32_t upgrade_time;
    char ddr[32], wifi[32];
};

struct tOtaUrl {  // otaUpgradeUrl, id 78, write only
    int32_t cfgSize;
    char url[256];
};

struct tLightExtCfg {  // lightextcfg, ids 81 / 82
    int32_t cfgSize;
    int32_t devtype, irswitchmode, beginhour, beginmin, endhour, endmin, fcolorbeginhour,
        fcolorbeginmin, fcolorendhour, fcolorendmin, lightcontrol, openlightlux, closelightlux,
        lightgrade, autolighten, lightsuppress, whitectrl, irledctrl, shinemode, whitetime,
        ircut_reverse, irledmode, lampmode, lightboard;
};

struct tLightAlarmCfg {  // lightalarmcfg, ids 83 / 84
    int32_t cfgSize;
    int32_t enable, place, beginhour, beginmin, endhour, endmin, time;
};

struct tDanaleCfg {  // danalecfg, ids 57 / 58
    int32_t cfgSize;
    int32_t enable;  // written only
    int32_t status;  // read only
    char danale_id[64];
};

struct tAliConfCfg {  // aliconfcfg, id 75, read only
    int32_t cfgSize;
    char product_key[32], device_name[32], device_secret[64];
    int32_t connect_status;
    char bmp_path[256];
};

struct tPtzCtrl {  // PTZ command, id 48, write only
    int32_t cfgSize;
    int32_t cmd;    // PTZ command code
    int32_t speed;  // movement speed (64ths of full speed for ONVIF)
    int32_t value;  // preset or tour number and other parameters
    char name[64];  // preset name; read only by the ONVIF layer
};

struct tAutoRebootCfg {  // scheduled reboot, no id
    int32_t cfgSize;
    int32_t arben, arbtm, arbweek;
};

// Sizes the ONVIF layer relies on.
static_assert(sizeof(tOsdCfg) == 188, "tOsdCfg layout");
static_assert(sizeof(tImageCfg) == 56, "tImageCfg layout");
static_assert(sizeof(tVideoEncCfg) == 92, "tVideoEncCfg layout");
static_assert(sizeof(tMotionCfg) == 1628, "tMotionCfg layout");
static_assert(sizeof(tHumanDetectCfg) == 1644, "tHumanDetectCfg layout");
static_assert(sizeof(tVersionCfg) == 452, "tVersionCfg layout");
