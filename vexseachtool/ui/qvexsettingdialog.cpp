/*
 * Gives settings dialogs their shared button wiring, painting and read-failure handling. Widgets
 * are found by object name at run time, and a form that lacks one simply goes without that part.
 * OK leads through OnButtonAffirm to the derived ApplySetting, and its result decides on closing.
 * A failed ReadDeviceConfig disables OK, which OnButtonAffirm checks again.
 */
#include "qvexsettingdialog.h"

#include <QLabel>
#include <QPushButton>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "dialogframe.h"
#include "vexlog.h"

namespace {

// Room the title label leaves for the close button at the band's right end.
const int kCloseButtonRoom = 34;

}  // namespace

QVexSettingDialog::QVexSettingDialog(QWidget *parent) : QMoveDialog(parent) {}

void QVexSettingDialog::OnButtonClose() { reject(); }

// The check is needed because Return arrives here without a click on the button. A form without a
// "pushButton_OK" passes it, so such a dialog must guard its own button in ApplySetting.
void QVexSettingDialog::OnButtonAffirm() {
    const auto *ok = findChild<QPushButton *>("pushButton_OK");
    if (ok != nullptr && !ok->isEnabled())
        return;
    if (ApplySetting())
        OnButtonClose();
}

bool QVexSettingDialog::ApplySetting() { return true; }

void QVexSettingDialog::paintEvent(QPaintEvent *) { PaintStandardFrame(this); }

// findChild sees only widgets that already exist, hence the call after setupUi.
void QVexSettingDialog::ConnectFrameButtons() {
    if (auto *close = findChild<QPushButton *>("Close")) {
        connect(close, &QAbstractButton::clicked, this, &QVexSettingDialog::OnButtonClose);
        close->setFocusPolicy(Qt::NoFocus);
    }
    if (auto *cancel = findChild<QPushButton *>("pushButton_Cancel"))
        connect(cancel, &QAbstractButton::clicked, this, &QVexSettingDialog::OnButtonClose);
    if (auto *ok = findChild<QPushButton *>("pushButton_OK"))
        connect(ok, &QAbstractButton::clicked, this, &QVexSettingDialog::OnButtonAffirm);
}

bool QVexSettingDialog::ReadDeviceConfig(const tVBatchInformation *device, const QString &word, QString *reply,
                                         int replyCapacity) {
    // The null test comes first, so the device is not dereferenced for a selection without a
    // camera; that case ends in the same failure state as an unanswered read.
    if (device != nullptr && ReadCameraConfig(AppDeviceSdk(), *device, word, reply, replyCapacity))
        return true;
    VEX_LOG_ERR("GetDeviceChannelMsg error: \"%s -act list\" from %s\n", qUtf8Printable(word),
                device != nullptr ? qUtf8Printable(device->sIP) : "no camera in the selection");
    ShowReadFailure();
    return false;
}

void QVexSettingDialog::ShowReadFailure() {
    if (auto *ok = findChild<QPushButton *>("pushButton_OK"))
        ok->setEnabled(false);
    if (auto *title = findChild<QLabel *>("label_tip")) {
        title->setText(tr("Failed to read the device parameters"));
        // The form sizes the label for its short title; this text needs the band's width.
        title->resize(qMax(title->width(), width() - title->x() - kCloseButtonRoom), title->height());
    }
}

// The pointer refers into the caller's list and is valid only while that list lives unchanged.
const tVBatchInformation *FirstDevice(const QList<tVBatchInformation> &devices) {
    return devices.isEmpty() ? nullptr : &devices.first();
}
