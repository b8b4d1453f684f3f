/*
 * Reads and changes camera settings through one shared exchange, which counts only
 * VXP_RESULT_SUCCESS as confirmed. ApplyToCameras walks a selection, makes the change on each LAN
 * camera and passes a fresh update record to ReportOutcome, which raises the log line and hands
 * the record to the device store. The SDK pointer may be null: each exchange then fails and is
 * logged.
 */
#include "cameraset.h"

#include "appevents.h"
#include "devicestore.h"
#include "log_mask.h"
#include "vexlog.h"

namespace {

enum eDeviceKind { KIND_CAMERA = 0, KIND_CAMERA_SECOND_FAMILY = 4 };

// One exchange; true only for a confirmed answer.
bool Exchange(DeviceSdk *sdk, const tVBatchInformation &device, const QString &command, QString *reply,
              int replyCapacity) {
    if (sdk == nullptr) {
        // A set command may carry a password.
        VEX_LOG_ERR("no device SDK for \"%s\" to %s\n", log_mask_text(qUtf8Printable(command)).c_str(),
                    qUtf8Printable(device.sIP));
        return false;
    }
    return sdk->SendVxpCommand(device.sDeviceID, device.sIP, command, reply, replyCapacity) == VXP_RESULT_SUCCESS;
}

}  // namespace

bool IsLanCamera(const tVBatchInformation &device) {
    return device.eDevicetype == KIND_CAMERA || device.eDevicetype == KIND_CAMERA_SECOND_FAMILY;
}

// The result points into devices, so it is valid only while that list lives unchanged.
const tVBatchInformation *FirstCamera(const QList<tVBatchInformation> &devices) {
    for (const tVBatchInformation &device : devices) {
        if (IsLanCamera(device))
            return &device;
    }
    return nullptr;
}

bool ReadCameraConfig(DeviceSdk *sdk, const tVBatchInformation &device, const QString &word, QString *reply,
                      int replyCapacity) {
    if (!IsLanCamera(device))
        return false;
    // A local answer keeps the caller's reply untouched when the exchange fails.
    QString answer;
    if (!Exchange(sdk, device, word + " -act list", &answer, replyCapacity))
        return false;
    if (reply != nullptr)
        *reply = answer;
    return true;
}

bool SendCameraSet(DeviceSdk *sdk, const tVBatchInformation &device, const QString &command) {
    // The dialogs read nothing of a set command's reply beyond its verdict.
    return Exchange(sdk, device, command, nullptr, DeviceSdk::kVxpReplyCapacity);
}

QString OutcomeLogLine(const QString &text, const QString &address) { return text + "(" + address + ")"; }

void ReportOutcome(std::unique_ptr<tVBatchInformation> update, const QString &deviceId, const QString &status,
                   const QString &logLine) {
    // ID and status are written last, so they replace whatever onSuccess put there.
    update->sDeviceID = deviceId;
    update->sStatus = status;
    EmitAddLog(logLine);
    // The store owns the record from the call on, also when it refuses it.
    DeviceStore_Update(update.release());
}

int ApplyToCameras(DeviceSdk *sdk, const QList<tVBatchInformation> &devices, const tCameraChange &change) {
    int confirmed = 0;
    for (const tVBatchInformation &device : devices) {
        if (!IsLanCamera(device))
            continue;
        auto update = std::make_unique<tVBatchInformation>();
        // Without apply, command must be set: calling an empty std::function throws.
        const bool ok = change.apply ? change.apply(device) : SendCameraSet(sdk, device, change.command(device));
        // Has to run before the record is moved into ReportOutcome; a failed camera reports only
        // its ID and status.
        if (ok && change.onSuccess)
            change.onSuccess(update.get());
        const QString &text = ok ? change.successText : change.failureText;
        const QString &log = ok ? change.successLog : change.failureLog;
        // With an empty successLog, a successText of "Saved" serves as both the status and the
        // start of the log line.
        ReportOutcome(std::move(update), device.sDeviceID, text,
                      OutcomeLogLine(log.isEmpty() ? text : log, device.sIP));
        confirmed += ok ? 1 : 0;
    }
    return confirmed;
}
