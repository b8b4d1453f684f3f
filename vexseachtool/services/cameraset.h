// Changing camera settings one VXP command at a time, as every settings dialog does: read
// the current values from the first camera of the selection, then send each selected camera its set
// command and report each camera's outcome to the device store (its status column) and to
// the operation log.
//
// Every call blocks its caller for the exchanges, up to about 400 ms for a camera that
// does not answer; the dialogs make them on the GUI thread, one camera after the other.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "devicerecord.h"
#include "devicesdk.h"

// The LAN cameras (kinds 0 and 4): the only devices that take VXP settings.
bool IsLanCamera(const tVBatchInformation &device);

// The first LAN camera of a selection, or null when it holds none. A dialog shows the
// values of this camera: an NVR or ONVIF device checked before it has none to show, and
// the cameras after it are still set.
const tVBatchInformation *FirstCamera(const QList<tVBatchInformation> &devices);

// Asks a LAN camera for "<word> -act list". True, with the reply, only when the camera
// answered "[Success]" without "[Error]"; a device of another kind is not asked.
bool ReadCameraConfig(DeviceSdk *sdk, const tVBatchInformation &device, const QString &word, QString *reply,
                      int replyCapacity = DeviceSdk::kVxpReplyCapacity);

// Sends one set command; true only when the camera confirmed it ("[Success]", no "[Error]").
bool SendCameraSet(DeviceSdk *sdk, const tVBatchInformation &device, const QString &command);

// An operation log line: the text directly followed by the address in parentheses.
QString OutcomeLogLine(const QString &text, const QString &address);

// Reports one device's outcome: update (a sparse record holding only what the operation
// changed) gets the device's ID and the status and goes to the device store; the log line
// is raised as EVENT_ADD_LOG. Without a store or a bus that part is dropped.
void ReportOutcome(std::unique_ptr<tVBatchInformation> update, const QString &deviceId, const QString &status,
                   const QString &logLine);

// A change made with one set command per camera. The texts are the status of a camera and
// the text of its log line; a dialog whose log line words the outcome differently gives
// that text as well.
struct tCameraChange {
    std::function<QString(const tVBatchInformation &device)> command;
    // When set, makes the change itself instead of sending command, and says whether the
    // camera confirmed it (a change may refuse a camera without sending anything).
    std::function<bool(const tVBatchInformation &device)> apply;
    // Writes the fields that a confirmed change gives the device (none when empty).
    std::function<void(tVBatchInformation *update)> onSuccess;
    QString successText;
    QString failureText;
    QString successLog;  // "": the status text
    QString failureLog;
};

// Applies change to each LAN camera of devices in list order, each reporting its own
// outcome; a camera that fails does not stop the others. Other devices are skipped without
// a command, a status or a log line. Returns the number of cameras that confirmed.
int ApplyToCameras(DeviceSdk *sdk, const QList<tVBatchInformation> &devices, const tCameraChange &change);
