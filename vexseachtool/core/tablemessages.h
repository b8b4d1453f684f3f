// Messages between the main window and its tables, and the payload of a search request.
// Plain copyable values.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include "devicerecord.h"

// Column ids of a device table, also the keys of the visible-columns map. Ids are not
// positions: only shown columns exist, in id order.
enum eBatchTableType {
    BATCH_COLUMN_CHECK = 0,  // the row's check box (no header text)
    BATCH_COLUMN_IP = 1,
    BATCH_COLUMN_PREVIEW = 2,
    BATCH_COLUMN_ID = 3,
    BATCH_COLUMN_MAC = 4,
    BATCH_COLUMN_PLATFORM = 5,
    BATCH_COLUMN_STATUS = 6,
    BATCH_COLUMN_P2P = 7,
    BATCH_COLUMN_P2PID = 8,
    BATCH_COLUMN_NAME = 9,
    BATCH_COLUMN_SENSOR = 10,
    BATCH_COLUMN_CPU = 11,
    BATCH_COLUMN_CHANNEL = 12,
    BATCH_COLUMN_WIFIIP = 13,
    BATCH_COLUMN_ONLINE = 14,
    BATCH_COLUMN_HUMAN = 15,
    BATCH_COLUMN_IPADAPTIVE = 16,
    BATCH_COLUMN_AUDIO = 17,
    BATCH_COLUMN_RTSP = 18,
    BATCH_COLUMN_WEB = 19,
    BATCH_COLUMN_KERNEL = 20,
    BATCH_COLUMN_WEBVER = 21,
    BATCH_COLUMN_PTZ = 22,
    BATCH_COLUMN_MAXHEIGHT = 23,
    BATCH_COLUMN_DHCP = 24,
    BATCH_COLUMN_COUNT = 25,
};

// Codes of BATCHTABLEMANAGE::nCommand. There is no code 9.
enum eTableCommand {
    // main window to table
    TABLE_ADD_DEVICES = 0,
    TABLE_UPDATE_DEVICES = 1,
    TABLE_REMOVE_DEVICES = 2,
    TABLE_REMOVE_ALL = 3,
    TABLE_SET_HEADER_STYLE = 4,  // remove all rows, then apply headerStyle
    TABLE_INVERT_CHECKS = 5,
    // main window asks, the table fills devices
    TABLE_GET_CHECKED = 6,
    TABLE_GET_CURRENT = 7,
    TABLE_GET_ALL = 8,
    // table to main window
    TABLE_ROW_COUNT = 10,  // in nValue
    TABLE_SHOW_SETTINGS = 11,
    TABLE_PREVIEW = 12,
    TABLE_SET_IP = 13,
    TABLE_SET_DHCP = 14,
    TABLE_UPDATE_FIRMWARE = 15,
    TABLE_FACTORY_RESET = 16,
    TABLE_RESTART = 17,
    TABLE_SET_IP_ADAPTIVE = 18,
    TABLE_SET_AUDIO = 19,
    TABLE_SET_VIDEO = 20,
    TABLE_SYNC_TIME = 21,
    TABLE_USER_SET = 22,
    TABLE_SET_SUPPLEMENTARY_LIGHT = 23,
    TABLE_AUDIO_TEST = 24,
    TABLE_ALARM_TEST = 25,
    TABLE_SOUND_ALARM = 26,
    TABLE_NATIONAL_STANDARD = 27,
    TABLE_SYSTEM_MAINTENANCE = 28,
    TABLE_FORCED_WHITE_LIGHT = 29,
    TABLE_FORCED_INFRARED_LIGHT = 30,
    TABLE_FORCED_LIGHTS_OFF = 31,
    TABLE_DEBUG = 32,
};

// A command to or from a device table. A new one (-1 command and table) is ignored by
// every table.
struct BATCHTABLEMANAGE {
    int nCommand = -1;                   // eTableCommand
    QList<tVBatchInformation> devices;
    int nTableType = -1;                 // 0 cameras, 1 NVRs, 2 ONVIF devices
    int nValue = 0;                      // the row count of TABLE_ROW_COUNT
    QMap<eBatchTableType, int> headerStyle;  // column id to 1 shown / 0 hidden
};

// One line of the log table.
struct tVLogInformation {
    QDateTime time = QDateTime::currentDateTime();
    QString text = QLatin1String("");
};

// A command to the log table: 0 add the entries, 1 clear the table.
struct tLogTableManage {
    int nCommand = -1;
    QList<tVLogInformation> logs;
};

// The payload of EVENT_SEARCH, sent as its 4 bytes.
struct tSearchRequest {
    int32_t nSearchType = -1;  // 0 cameras, 1 NVRs, 2 ONVIF devices
};
static_assert(sizeof(tSearchRequest) == 4, "a search request travels as 4 bytes");

Q_DECLARE_METATYPE(BATCHTABLEMANAGE)
Q_DECLARE_METATYPE(tVLogInformation)
Q_DECLARE_METATYPE(tLogTableManage)

// Registers the records and messages for queued signals, under their own names; called
// once at start-up (and by tests) before any queued connection carries them.
void RegisterRecordMetaTypes();
