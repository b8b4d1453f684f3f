/*
 * Carries out reboots, factory resets and time synchronisation on a list of devices, and sends
 * forced light settings to single cameras. RunDeviceCommand takes the devices in order and picks
 * the path by kind: a LAN camera gets one text command, an NVR a login, a binary configuration
 * command and a logout. Both paths end in Report, which sends status and log line on through
 * ReportOutcome. Forced light stands apart: its outcome goes to the log alone.
 */
#include "devicecommands.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

#include "appevents.h"
#include "cameraset.h"
#include "utf8text.h"
#include "vexlog.h"

namespace {

enum eKind { KIND_NVR = 2 };
const int kDualLight = 2;

// NVR configuration commands and their values.
const int kNvrRebootCommand = 203;
const int kNvrRebootValue = 1;
const int kNvrResetCommand = 201;
const int kNvrResetValue = 64;

// A text marked with QT_TRANSLATE_NOOP where it is written, in the main window's context.
QString Text(const char *text) { return QCoreApplication::translate("VexSeachTool", text); }

// The status and the log line can differ: a rebooted NVR has its own status wording but shares the
// camera's log text.
struct tOutcomeTexts {
    QString cameraSuccess, cameraFailure;  // status of a camera
    QString nvrSuccess, nvrFailure;        // status of an NVR
    QString logSuccess, logFailure;
};

tOutcomeTexts TextsOf(eDeviceCommand command) {
    switch (command) {
    case DEVICE_REBOOT: {
        const QString ok = Text(QT_TRANSLATE_NOOP("VexSeachTool", "Reboot the device successfully"));
        const QString failed = Text(QT_TRANSLATE_NOOP("VexSeachTool", "Failed to restart the device"));
        return {ok,
                failed,
                Text(QT_TRANSLATE_NOOP("VexSeachTool", "Reboot reset was successful")),
                Text(QT_TRANSLATE_NOOP("VexSeachTool", "Reboot reset failed")),
                ok,
                failed};
    }
    case DEVICE_FACTORY_RESET: {
        const QString ok = Text(QT_TRANSLATE_NOOP("VexSeachTool", "Factory reset was successful"));
        const QString failed = Text(QT_TRANSLATE_NOOP("VexSeachTool", "Factory reset failed"));
        return {ok, failed, ok, failed, ok, failed};
    }
    case DEVICE_SYNC_TIME:
        // Leaves the switch for the return below it, so that every command value yields texts.
        break;
    }
    const QString ok = Text(QT_TRANSLATE_NOOP("VexSeachTool", "set SyncTime settings successfully"));
    const QString failed = Text(QT_TRANSLATE_NOOP("VexSeachTool", "Failed to set SyncTime settings"));
    return {ok, failed, ok, failed, ok, failed};
}

// Builds the four bytes by shifting, so the result does not depend on the host's byte order: 64
// gives 40 00 00 00 in hex. The unsigned cast keeps the shifts well defined for negative values.
QByteArray LittleEndianInt(qint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

void Report(const tVBatchInformation &device, bool ok, const QString &status, const QString &log,
            bool marksRebooting) {
    auto update = std::make_unique<tVBatchInformation>();
    // A failed command leaves nRebooting at the record's default, so the device is not marked as
    // going down.
    if (ok && marksRebooting)
        update->nRebooting = 1;
    ReportOutcome(std::move(update), device.sDeviceID, status, OutcomeLogLine(log, device.sIP));
}

bool CameraStep(DeviceSdk *sdk, eDeviceCommand command, const tVBatchInformation &device, const tLocalClock &clock) {
    QString text;
    switch (command) {
    case DEVICE_REBOOT: text = "sysctrl -act set -cmd 0"; break;
    case DEVICE_FACTORY_RESET: text = "sysctrl -act set -cmd 2"; break;
    // The clock is read anew for each camera, so one reached late in a slow batch still gets the
    // current time. An empty clock means the system's.
    case DEVICE_SYNC_TIME: text = SyncTimeCommand(clock ? clock() : QDateTime::currentDateTime()); break;
    }
    const bool ok = SendCameraSet(sdk, device, text);
    const tOutcomeTexts texts = TextsOf(command);
    // A factory reset marks the camera as rebooting just as a reboot does; only a time
    // synchronisation does not.
    Report(device, ok, ok ? texts.cameraSuccess : texts.cameraFailure, ok ? texts.logSuccess : texts.logFailure,
           command != DEVICE_SYNC_TIME);
    return ok;
}

// The handle is always logged out, whatever happened; a failed login or a state other
// than logged in is a failure with its log line (a reset too, so the user learns of it).
bool NvrStep(DeviceSdk *sdk, eDeviceCommand command, const tVBatchInformation &device,
             const tDeviceCredentials &credentials) {
    // Whatever is not a reboot goes out as a factory reset, so RunDeviceCommand must keep
    // DEVICE_SYNC_TIME away from here.
    const bool reboot = command == DEVICE_REBOOT;
    bool ok = false;
    SdkDevice *nvr = sdk->Login(DeviceLoginRecord(device, credentials));
    if (nvr != nullptr) {
        // A login can return a handle that is not online; the command is then not sent and ok
        // stays false. NvrConfigSet reports success as 0.
        if (sdk->GetState(nvr) == DEVICE_STATE_ONLINE)
            ok = sdk->NvrConfigSet(nvr, reboot ? kNvrRebootCommand : kNvrResetCommand,
                                   LittleEndianInt(reboot ? kNvrRebootValue : kNvrResetValue)) == 0;
        sdk->Logout(nvr);
    }
    const tOutcomeTexts texts = TextsOf(command);
    Report(device, ok, ok ? texts.nvrSuccess : texts.nvrFailure, ok ? texts.logSuccess : texts.logFailure, true);
    return ok;
}

}  // namespace

tDevLoginInfo DeviceLoginRecord(const tVBatchInformation &device, const tDeviceCredentials &credentials) {
    tDevLoginInfo login;
    // Zeroes the whole record first, so fields not filled below reach the login as 0.
    memset(&login, 0, sizeof login);
    login.linkMode = device.nLinkMode;
    login.devType = device.eDevicetype;
    login.port = device.nPort;
    login.channel = device.nChannel;
    CopyUtf8(login.devId, device.sDeviceID);
    CopyUtf8(login.ip, device.sIP);
    CopyUtf8(login.user, credentials.user);
    CopyUtf8(login.password, credentials.password);
    return login;
}

// Sends seconds since the epoch, which name the same instant in every time zone: 00:01:00 UTC on 1
// January 1970 gives "-time 60".
QString SyncTimeCommand(const QDateTime &localTime) {
    return QString("timecfg -act set -time %1").arg(localTime.toSecsSinceEpoch());
}

int RunDeviceCommand(DeviceSdk *sdk, eDeviceCommand command, const QList<tVBatchInformation> &devices,
                     const tDeviceCredentials &credentials, const tLocalClock &clock, const std::atomic<bool> *stop) {
    if (sdk == nullptr) {
        VEX_LOG_ERR("no device SDK for the device command %d\n", static_cast<int>(command));
        return 0;
    }
    int confirmed = 0;
    for (const tVBatchInformation &device : devices) {
        // Checked between devices only: the one in progress is finished and those after it get
        // neither command nor report.
        if (stop != nullptr && stop->load())
            break;
        // Devices that match neither branch are skipped silently, as are NVRs in a time
        // synchronisation. With two cameras and one NVR, DEVICE_SYNC_TIME therefore returns at
        // most 2.
        if (IsLanCamera(device))
            confirmed += CameraStep(sdk, command, device, clock) ? 1 : 0;
        else if (device.eDevicetype == KIND_NVR && command != DEVICE_SYNC_TIME)
            confirmed += NvrStep(sdk, command, device, credentials) ? 1 : 0;
    }
    return confirmed;
}

// Starts from the white light values, type 1 from 0:00 to 23:59, and each other code changes only
// what differs. Infrared switches to type 0, while lights off keeps type 1 and shrinks the period
// to 0:00 to 0:00. An unknown code gives an empty string, which SendForcedLight takes as a
// refusal.
QString ForcedLightCommand(int code) {
    int devtype = 1;
    int endHour = 23;
    int endMinute = 59;
    switch (code) {
    case FORCED_WHITE_LIGHT: break;
    case FORCED_INFRARED_LIGHT: devtype = 0; break;
    case FORCED_LIGHTS_OFF:
        endHour = 0;
        endMinute = 0;
        break;
    default: return QString();
    }
    return QString("lightextcfg -act set -devtype %1 -irswitchmode 3 -beginhour 0 -beginmin 0 -endhour %2 -endmin %3")
        .arg(devtype)
        .arg(endHour)
        .arg(endMinute);
}

bool SendForcedLight(DeviceSdk *sdk, int code, const tVBatchInformation &device) {
    const QString command = ForcedLightCommand(code);
    // A false from here means nothing was sent or logged, unlike a false after a failed exchange,
    // which has its log line.
    if (command.isEmpty() || device.nLightType != kDualLight)
        return false;
    const bool ok = SendCameraSet(sdk, device, command);
    const char *text = nullptr;
    switch (code) {
    case FORCED_WHITE_LIGHT:
        text = ok ? QT_TRANSLATE_NOOP("VexSeachTool", "Forced white light on successfully")
                  : QT_TRANSLATE_NOOP("VexSeachTool", "Failed to force white light on");
        break;
    case FORCED_INFRARED_LIGHT:
        text = ok ? QT_TRANSLATE_NOOP("VexSeachTool", "Forced infrared light on successfully")
                  : QT_TRANSLATE_NOOP("VexSeachTool", "Failed to force infrared light on");
        break;
    // Only FORCED_LIGHTS_OFF gets here, because unknown codes were turned away above.
    default:
        text = ok ? QT_TRANSLATE_NOOP("VexSeachTool", "Forced lights off successfully")
                  : QT_TRANSLATE_NOOP("VexSeachTool", "Failed to force lights off");
        break;
    }
    EmitAddLog(OutcomeLogLine(Text(text), device.sIP));
    return ok;
}
