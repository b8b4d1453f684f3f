/*
 * Shows two switches out of a camera's human detection configuration and sends the configuration
 * back with those two replaced. The constructor wires the buttons, reads into m_human and sets the
 * buttons only if the read succeeded. ApplySetting later starts from m_human, so everything the
 * form does not show travels through it.
 */
#include "qvexhumansetting.h"

#include <QButtonGroup>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "humandetectcfg.h"
#include "ui_qvexhumansetting.h"
#include "vexlog.h"

namespace {

// The configuration with its grid and schedule takes more than the usual reply room.
const int kReplyCapacity = 2048;

void PairUp(QWidget *owner, QRadioButton *open, QRadioButton *close) {
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    // These ids are not the camera's values: open has id 0 but is written as 1.
    group->addButton(open, 0);
    group->addButton(close, 1);
}

}  // namespace

QVexHumanSetting::QVexHumanSetting(tVBatchInformation device, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexHumanSetting), m_device(device) {
    ui->setupUi(this);
    InitConnect();
    if (GetDeviceChannelMsg())
        SetDeviceMsg();
}

QVexHumanSetting::~QVexHumanSetting() { delete ui; }

void QVexHumanSetting::InitConnect() {
    ConnectFrameButtons();
    PairUp(this, ui->radioButton_HDetect_Open, ui->radioButton_HDetect_Close);
    PairUp(this, ui->radioButton_HF_Detect_Open, ui->radioButton_HF_Detect_Close);
}

// False covers both a failed read and an incomplete reply, and the constructor then leaves the
// buttons unset.
bool QVexHumanSetting::GetDeviceChannelMsg() {
    QString reply;
    if (!ReadDeviceConfig(&m_device, "humandetectcfg", &reply, kReplyCapacity))
        return false;
    if (!ParseHumanDetectReply(reply, &m_human)) {
        VEX_LOG_ERR("incomplete human detection configuration from %s\n", qUtf8Printable(m_device.sIP));
        ShowReadFailure();
        return false;
    }
    return true;
}

// Any value but 1 shows as closed, and ApplySetting writes closed as 0, so a 2 read from the
// camera would go back as 0.
void QVexHumanSetting::SetDeviceMsg() {
    (m_human.enable == 1 ? ui->radioButton_HDetect_Open : ui->radioButton_HDetect_Close)->setChecked(true);
    (m_human.screenenable == 1 ? ui->radioButton_HF_Detect_Open : ui->radioButton_HF_Detect_Close)
        ->setChecked(true);
}

bool QVexHumanSetting::ApplySetting() {
    tHumanDetectCfg human = m_human;
    human.enable = ui->radioButton_HDetect_Open->isChecked() ? 1 : 0;
    human.screenenable = ui->radioButton_HF_Detect_Open->isChecked() ? 1 : 0;
    const QString command = HumanDetectSetCommand(human);
    tCameraChange change;
    change.command = [command](const tVBatchInformation &) { return command; };
    // Only enable has a place in the device record here; screenenable goes to the camera alone.
    change.onSuccess = [human](tVBatchInformation *update) { update->nHumanDetect = human.enable; };
    change.successText = tr("Set the humanoid setting successfully");
    change.failureText = tr("Failed to set up humanoid settings");
    ApplyToCameras(AppDeviceSdk(), {m_device}, change);
    // Returned whatever the camera answers: there is no input here to refuse.
    return true;
}
