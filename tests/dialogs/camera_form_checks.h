// What the camera feature dialogs' tests read off a dialog and the scripted SDK: the
// commands sent, a camera's list replies as a fake camera's settings store words them,
// which of a form's widgets are hidden, and the dialog itself shown over the program's
// runtime.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <string>
#include <type_traits>

#include "dialog_kit.h"
#include "event_limit.h"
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

// The "-act set" commands among them.
inline QStringList SetCommands(const FakeDeviceSdk &sdk) {
    QStringList sets;
    for (const QString &sent : SentCommands(sdk)) {
        if (sent.contains(" -act set"))
            sets << sent;
    }
    return sets;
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

// A camera feature dialog for devices over sdk, shown; a dialog made for one device gets
// the first. Deleted with this object unless it deleted itself.
template <class Dialog>
struct OpenedForm {
    OpenedForm(FakeDeviceSdk &sdk, const QList<tVBatchInformation> &devices)
        : runtime(&sdk, devices), dialog(Make(devices)) {
        dialog->show();
        exposed = QTest::qWaitForWindowExposed(dialog, kEventLimitMs);
    }
    OpenedForm(FakeDeviceSdk &sdk, const tVBatchInformation &device)
        : OpenedForm(sdk, QList<tVBatchInformation>{device}) {}
    ~OpenedForm() { delete dialog.data(); }

    template <class T>
    T *child(const QString &name) const {
        return dialog->template findChild<T *>(name);
    }
    void confirm() { QTest::mouseClick(child<QPushButton>("pushButton_OK"), Qt::LeftButton); }
    void apply() { QTest::mouseClick(child<QPushButton>("pushButton_apply"), Qt::LeftButton); }

    DialogRuntime runtime;
    QPointer<Dialog> dialog;
    bool exposed = false;

private:
    static Dialog *Make(const QList<tVBatchInformation> &devices) {
        if constexpr (std::is_constructible_v<Dialog, QList<tVBatchInformation>>)
            return new Dialog(devices);
        else
            return new Dialog(devices.first());
    }
};

}  // namespace vs::test
