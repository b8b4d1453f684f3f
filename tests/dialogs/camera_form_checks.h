// What the camera feature dialogs' tests read off a dialog and the scripted SDK: the
// commands sent, a camera's list replies as a fake camera's settings store words them,
// and which of a form's widgets are hidden.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>

#include "fake_device_sdk.h"
#include "settings_store.h"

namespace vs::test {

// "<device ID>: <command>" for every VXP command sent, in order.
inline QStringList SentCommands(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.deviceId + ": " + call.detail;
    return sent;
}

// The SDK's verdict on a reply text.
inline int VerdictOf(const QString &reply) {
    if (reply.contains("[Error]"))
        return VXP_RESULT_ERROR;
    return reply.contains("[Success]") ? VXP_RESULT_SUCCESS : VXP_RESULT_NONE;
}

// Scripts deviceId's answer to "<word> -act list" with what store lists now.
inline void ScriptList(FakeDeviceSdk &sdk, const QString &deviceId, SettingsStore &store, const std::string &word) {
    const std::string command = word + " -act list";
    const QString reply = QString::fromStdString(store.answer(command));
    sdk.ScriptVxp(deviceId, QString::fromStdString(command), {reply, VerdictOf(reply)});
}

// The object names of the widgets of dialog that were hidden explicitly.
inline QSet<QString> HiddenWidgets(const QWidget *dialog) {
    QSet<QString> hidden;
    for (const QWidget *w : dialog->findChildren<QWidget *>()) {
        if (w->isHidden() && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
            hidden << w->objectName();
    }
    return hidden;
}

}  // namespace vs::test
