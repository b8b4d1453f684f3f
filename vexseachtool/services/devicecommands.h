// The device commands the main window gives many devices at once: reboot, factory reset
// and time synchronisation, and the forced light of one dual-light camera. Cameras take a
// VXP command; NVRs are logged into, get their configuration command and are logged out.
// Each device reports its own outcome: its status to the device store and a log line with
// its address, as soon as it is done.
//
// Every call blocks its caller for the exchanges (about 400 ms for a camera that does not
// answer, an NVR login's time-out for an NVR that does not), one device after the other.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

#include "devicerecord.h"
#include "devicesdk.h"

enum eDeviceCommand {
    DEVICE_REBOOT,
    DEVICE_FACTORY_RESET,
    DEVICE_SYNC_TIME,
};

// The User and Code texts as typed when the command was asked for.
struct tDeviceCredentials {
    QString user;
    QString password;
};

// The local time now; called on the thread that runs the command, once per camera.
using tLocalClock = std::function<QDateTime()>;

// The login record of a device: its link, kind, port, channel, ID and address, and the
// credentials, each text cut to 63 bytes of UTF-8 on a character boundary.
tDevLoginInfo DeviceLoginRecord(const tVBatchInformation &device, const tDeviceCredentials &credentials);

// "timecfg -act set -time <n>": n the seconds since 1970 UTC of that local time, whole
// (64 bits) and with the daylight saving the time zone has at that instant.
QString SyncTimeCommand(const QDateTime &localTime);

// Runs command over devices in list order: reboot and factory reset for cameras (kinds 0
// and 4) and NVRs (2), time for cameras only; other devices are skipped without a trace.
// Once *stop (may be null) is true, the remaining devices are left alone. Returns the
// number of devices that confirmed.
int RunDeviceCommand(DeviceSdk *sdk, eDeviceCommand command, const QList<tVBatchInformation> &devices,
                     const tDeviceCredentials &credentials, const tLocalClock &clock,
                     const std::atomic<bool> *stop = nullptr);

// Table codes 29 (white light), 30 (infrared light) and 31 (lights off).
enum eForcedLight {
    FORCED_WHITE_LIGHT = 29,
    FORCED_INFRARED_LIGHT = 30,
    FORCED_LIGHTS_OFF = 31,
};

// The "lightextcfg -act set" command of a forced light; "" for another code.
QString ForcedLightCommand(int code);

// Sends the forced light to a dual-light camera (light type 2) and writes its log line
// (no status, no store change). A camera without the dual light, or another code, is left
// alone: false, nothing sent. True when the camera confirmed.
bool SendForcedLight(DeviceSdk *sdk, int code, const tVBatchInformation &device);
