// VXP configuration commands: a configuration id and its record become one line of command
// text ("osdcfg -act list", "ethcfg -act set -ethip '192.168.1.10' -ethdhcp 0"), and the
// camera's reply ("[Success]key=value;key=value;...") becomes the record again.
//
// Nothing here keeps state: every call works only on the buffers and records handed to it, so
// calls for different devices may run on any thread at the same time. The carrier of the text
// (a UDP datagram, VXP inside RTSP, the cloud service) is the caller's: config_manage_get_config
// and config_manage_set_config take it as a function.
#pragma once

#include <cstddef>

#include "config_records.h"

#define VXP_CMD_SIZE 1024    // command buffers callers hand in
#define VXP_REPLY_SIZE 4096  // reply buffers callers hand in

// Results of the builders, parsers and exchanges (0 = done).
enum {
    VXP_CFG_OK = 0,
    VXP_CFG_PARTIAL = 1,          // reply read, but a group the record needs was missing
    VXP_CFG_ERR_ID = -1,          // id without a command (or PTZ code without a text), bad argument
    VXP_CFG_ERR_TEXT = -2,        // a value would break the command's framing: nothing built
    VXP_CFG_ERR_SPACE = -3,       // the command does not fit its buffer: nothing built
    VXP_CFG_ERR_REFUSED = -4,     // the reply is "[Error]" or carries no "[Success]"
    VXP_CFG_ERR_TRANSPORT = -5,   // the carrier failed or no reply came
};

// Configuration ids (odd read, even write; a configuration's two ids are neighbours).
enum {
    IPC_CONF_GET_OSD = 1, IPC_CONF_SET_OSD = 2,
    IPC_CONF_GET_IMAGE = 3, IPC_CONF_SET_IMAGE = 4,
    IPC_CONF_GET_VENC = 5, IPC_CONF_SET_VENC = 6,
    IPC_CONF_GET_SEARCHFILE = 7,
    IPC_CONF_GET_AUDIO = 9, IPC_CONF_SET_AUDIO = 10,
    IPC_CONF_GET_TIME = 11, IPC_CONF_SET_TIME = 12,
    IPC_CONF_GET_EMAIL = 13, IPC_CONF_SET_EMAIL = 14,
    IPC_CONF_GET_ETH = 15, IPC_CONF_SET_ETH = 16,
    IPC_CONF_GET_WIFI = 17, IPC_CONF_SET_WIFI = 18,
    IPC_CONF_GET_RECORD = 23, IPC_CONF_SET_RECORD = 24,
    IPC_CONF_GET_USER = 25, IPC_CONF_SET_USER = 26,
    IPC_CONF_GET_MOTION = 29, IPC_CONF_SET_MOTION = 30,
    IPC_CONF_GET_VIDEOLOSS = 31, IPC_CONF_SET_VIDEOLOSS = 32,
    IPC_CONF_GET_VIDEOMASK = 33, IPC_CONF_SET_VIDEOMASK = 34,
    IPC_CONF_GET_ALARMIN = 35, IPC_CONF_SET_ALARMIN = 36,
    IPC_CONF_GET_ALARMOUT = 37, IPC_CONF_SET_ALARMOUT = 38,
    IPC_CONF_GET_LINECROSS = 39, IPC_CONF_SET_LINECROSS = 40,
    IPC_CONF_GET_REGION = 41, IPC_CONF_SET_REGION = 42,
    IPC_CONF_GET_HUMANDETECT = 43, IPC_CONF_SET_HUMANDETECT = 44,
    IPC_CONF_SET_PTZ = 48,
    IPC_CONF_GET_VERSION = 49, IPC_CONF_SET_VERSION = 50,
    IPC_CONF_GET_NTP = 51, IPC_CONF_SET_NTP = 52,
    IPC_CONF_GET_OSDSTR = 53, IPC_CONF_SET_OSDSTR = 54,
    IPC_CONF_GET_OSDSTYLE = 55, IPC_CONF_SET_OSDSTYLE = 56,
    IPC_CONF_GET_DANALE = 57, IPC_CONF_SET_DANALE = 58,
    IPC_CONF_GET_BOOTARGS = 59,
    IPC_CONF_GET_AEAWB = 61, IPC_CONF_SET_AEAWB = 62,
    IPC_CONF_SET_IMAGE_GAIN = 64,
    IPC_CONF_GET_FOLLOW = 65, IPC_CONF_SET_FOLLOW = 66,
    IPC_CONF_GET_LINK_VGLINE = 67, IPC_CONF_SET_LINK_VGLINE = 68,
    IPC_CONF_GET_LINK_VGRECT = 69, IPC_CONF_SET_LINK_VGRECT = 70,
    IPC_CONF_GET_LINK_HUMAN = 71, IPC_CONF_SET_LINK_HUMAN = 72,
    IPC_CONF_GET_LINK_MD = 73, IPC_CONF_SET_LINK_MD = 74,
    IPC_CONF_GET_ALICONF = 75,
    IPC_CONF_SET_OTA_UPDATE = 78,
    IPC_CONF_GET_OTA_PARAM = 79,
    IPC_CONF_GET_LIGHTEXT = 81, IPC_CONF_SET_LIGHTEXT = 82,
    IPC_CONF_GET_LIGHTALARM = 83, IPC_CONF_SET_LIGHTALARM = 84,
    IPC_CONF_GET_AUDIOALARM = 85, IPC_CONF_SET_AUDIOALARM = 86,
    IPC_CONF_GET_IOALARM = 87, IPC_CONF_SET_IOALARM = 88,
    IPC_CONF_GET_DEVAPPOPT = 89,
    IPC_CONF_GET_CARDETECT = 91, IPC_CONF_SET_CARDETECT = 92,
    IPC_CONF_GET_LINK_CAR = 93, IPC_CONF_SET_LINK_CAR = 94,
};

// Reads a reply into a record. The reply is only read, never changed. Returns VXP_CFG_OK,
// VXP_CFG_PARTIAL, or VXP_CFG_ERR_REFUSED (reply without "[Success]" or with "[Error]": the
// record is left as it was). Every field the parser reads that the reply does not hold (or
// holds unterminated or too long for its field) gets its missing value, so a partly read
// record writes back only what was read.
typedef int (*config_reply_parser)(const char *reply, void *record);

// Carrier of one command: sends cmd and writes the zero-terminated reply (at most replySize
// bytes with the zero). Returns 0 or more when a reply came, negative otherwise.
typedef int (*config_transport)(void *ctx, const char *cmd, char *reply, size_t replySize);

// Read dispatch: writes the read command of confId into cmd (cmdSize bytes) and hands out its
// parser. Only id 7 uses record to build the command. An id without a read command gives
// VXP_CFG_ERR_ID, an empty cmd and a null parser.
int config_manage_get_cmd(int confId, char *cmd, config_reply_parser *parser, void *record,
                          size_t cmdSize = VXP_CMD_SIZE);

// Write dispatch: writes the command of confId built from record into cmd. On any error cmd is
// left empty, so nothing can be sent by mistake.
int config_manage_set_cmd(int confId, char *cmd, const void *record,
                          size_t cmdSize = VXP_CMD_SIZE);

// One whole read or write over a carrier. get: VXP_CFG_OK or VXP_CFG_PARTIAL when the record was
// filled. set: VXP_CFG_OK only when the camera answered "[Success]" without "[Error]".
int config_manage_get_config(int confId, void *record, config_transport send, void *ctx);
int config_manage_set_config(int confId, const void *record, config_transport send, void *ctx);

// Parameter appenders: " -key value" and " -key 'text'", left out (result 0) when the value is
// the missing value. Text that would break the framing gives VXP_CFG_ERR_TEXT, no room
// VXP_CFG_ERR_SPACE; cmd is unchanged then.
int config_add_int_param(char *cmd, const char *key, int value, size_t cmdSize = VXP_CMD_SIZE);
int config_add_str_param(char *cmd, const char *key, const char *text,
                         size_t cmdSize = VXP_CMD_SIZE);

// Whether text may travel between single quotes: no quote, '#', ';' or control character, and
// no reply mark ("[Error]", "[Success]").
bool config_text_is_safe(const char *text);

// Value readers over a reply: the value of key (e.g. "enable=") up to term. An absent key, a
// value without term, or a text longer than outSize - 1 stores the missing value. Return the
// text helpers' result code (0 read, -2 key absent, other negative: not read).
int config_get_int_param(const char *text, const char *key, const char *term, int *out);
int config_get_str_param(const char *text, const char *key, const char *term, char *out,
                         size_t outSize);

// Resolution codes of the video streams and boot arguments.
int config_resolution_size(int code, int size[2]);
int config_resolution_code(int height);

// -3 empty reply, -1 "[Error]" anywhere, 1 "[Success]", 0 otherwise (in that order).
int config_reply_result(const char *reply);

// Search for recorded files: the same parser id 7 hands out.
int config_parse_searchfile(const char *reply, void *record);

// System control commands that no id reaches (cmd holds VXP_CMD_SIZE bytes).
int config_build_restart(char *cmd);
int config_build_sysctrl_cmd1(char *cmd);
int config_build_factory_reset(char *cmd);
int config_build_autoreboot(char *cmd, const tAutoRebootCfg *cfg);
