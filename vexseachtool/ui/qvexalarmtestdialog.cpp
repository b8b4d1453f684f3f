#include "qvexalarmtestdialog.h"

#include <QListView>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "ui_qvexalarmtestdialog.h"

namespace {

// The alarm type the camera expects for each item of the box, in the box's order: Motion,
// Vgline, Vgrect, Human, Video loss, Video mask, Disk error, Cable disc, IP conflict.
const int kAlarmTypes[] = {1, 2, 3, 13, 4, 12, 6, 7, 8};
const int kDefaultAlarmType = 1;

}  // namespace

QVexAlarmTestDialog::QVexAlarmTestDialog(const tVBatchInformation &device, QWidget *parent)
    : QVexSettingDialog(parent), ui_(new Ui::QVexAlarmTestDialog), m_device(device) {
    ui_->setupUi(this);
    InitConnect();
}

QVexAlarmTestDialog::~QVexAlarmTestDialog() { delete ui_; }

int QVexAlarmTestDialog::AlarmTypeOfItem(int index) {
    const int count = static_cast<int>(sizeof kAlarmTypes / sizeof kAlarmTypes[0]);
    return index >= 0 && index < count ? kAlarmTypes[index] : kDefaultAlarmType;
}

// Not the frame's connections: "Simulate" is the form's OK button, yet it sends a test
// instead of applying and closing.
void QVexAlarmTestDialog::InitConnect() {
    connect(ui_->Close, &QAbstractButton::clicked, this, &QVexAlarmTestDialog::OnButtonClose);
    connect(ui_->pushButton_Cancel, &QAbstractButton::clicked, this, &QVexAlarmTestDialog::OnButtonClose);
    connect(ui_->pushButton_OK, &QAbstractButton::clicked, this, &QVexAlarmTestDialog::OnButtonSimulate);
    ui_->Close->setFocusPolicy(Qt::NoFocus);
    ui_->pushButton_Cancel->setFocusPolicy(Qt::NoFocus);
    ui_->pushButton_OK->setFocusPolicy(Qt::NoFocus);
    // The style sheet's item height and hover colours apply only to a list view popup.
    ui_->comboBox->setView(new QListView(ui_->comboBox));
}

bool QVexAlarmTestDialog::ApplySetting() { return false; }

void QVexAlarmTestDialog::OnButtonSimulate() {
    if (!IsLanCamera(m_device))
        return;
    const QString command = QString("alarmtest -act set -alarmtype %1 -filter 0")
                                .arg(AlarmTypeOfItem(ui_->comboBox->currentIndex()));
    // Without this line a refused or unanswered test looks the same as one the camera took.
    ui_->label_result->setText(SendCameraSet(AppDeviceSdk(), m_device, command) ? tr("Alarm simulation sent")
                                                                                  : tr("Alarm simulation failed"));
}
