/*
 * Loads the sound alarm's state and sound from the first camera and writes the chosen pair to the
 * selection. The constructor wires the form and then reads the camera, and a failed read locks the
 * apply button. Because this form names its buttons differently from the frame's convention, the
 * file connects and guards them itself.
 */
#include "qvexsoundlightdialog.h"

#include <QListView>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "detailreplies.h"
#include "listedvalue.h"
#include "ui_qvexsoundlightdialog.h"

QVexSoundLightDialog::QVexSoundLightDialog(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexSoundLightDialog), m_listDevice(devices) {
    ui->setupUi(this);
    InitConnect();
}

QVexSoundLightDialog::~QVexSoundLightDialog() { delete ui; }

void QVexSoundLightDialog::InitConnect() {
    ConnectFrameButtons();
    // The frame looks for "pushButton_Cancel" and "pushButton_OK"; names are case-sensitive, so
    // both buttons are connected here.
    connect(ui->pushButton_cancel, &QAbstractButton::clicked, this, &QVexSoundLightDialog::OnButtonClose);
    connect(ui->pushButton_apply, &QAbstractButton::clicked, this, &QVexSoundLightDialog::OnButtonAffirm);
    ui->pushButton_cancel->setFocusPolicy(Qt::NoFocus);
    ui->pushButton_apply->setFocusPolicy(Qt::NoFocus);
    ui->comboBox->setView(new QListView(ui->comboBox));
    ReadFirstCamera();
}

void QVexSoundLightDialog::ReadFirstCamera() {
    QString reply;
    if (!ReadDeviceConfig(FirstCamera(m_listDevice), "audioalarmcfg", &reply)) {
        // ReadDeviceConfig disables only a button named "pushButton_OK", so the apply button has
        // to be locked separately.
        ui->pushButton_apply->setEnabled(false);
        return;
    }
    const int enable = ReplyInt(ListedValue(reply, "enable"));
    (enable == 0 ? ui->radioButton_close : ui->radioButton_open)->setChecked(true);
    // A type without an item leaves the list where it stood, since an index outside the list would
    // clear the selection.
    const int type = ReplyInt(ListedValue(reply, "type"));
    if (type >= 0 && type < ui->comboBox->count())
        ui->comboBox->setCurrentIndex(type);
}

bool QVexSoundLightDialog::ApplySetting() {
    // Return reaches this method even while the button is disabled; false keeps the dialog open
    // with nothing sent.
    if (!ui->pushButton_apply->isEnabled())
        return false;
    const int enable = ui->radioButton_open->isChecked() ? 1 : 0;
    const int type = ui->comboBox->currentIndex();
    tCameraChange change;
    // An empty list selection has index -1 and leaves out the type: "-enable 1" alone, against
    // "-enable 1 -type 2" for the third item.
    change.command = [enable, type](const tVBatchInformation &) {
        QString command = QString("audioalarmcfg -act set -enable %1").arg(enable);
        if (type >= 0)
            command += QString(" -type %1").arg(type);
        return command;
    };
    change.successText = tr("Modified Sound Alarm successfully");
    change.failureText = tr("Modified Sound Alarm failure");
    ApplyToCameras(AppDeviceSdk(), m_listDevice, change);
    return true;
}
