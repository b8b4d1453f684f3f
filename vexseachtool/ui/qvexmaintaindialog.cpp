/*
 * Reads the reboot schedule of the first camera into three members, shows them in the form and
 * sends the chosen values to the whole selection. The constructor does the reading and showing in
 * that order, so the form starts from the camera's values. The members stay as read, because
 * ApplySetting falls back on them for a list that shows no item.
 */
#include "qvexmaintaindialog.h"

#include <QListView>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "replyvalue.h"
#include "ui_qvexmaintaindialog.h"

namespace {

// Turns a value without an item into -1, which makes setCurrentIndex clear the selection. With 24
// items, 23 stays 23 and 24 becomes -1.
int ItemOrNone(const QComboBox *combo, int value) { return value >= 0 && value < combo->count() ? value : -1; }

}  // namespace

QVexMaintainDialog::QVexMaintainDialog(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexMaintainDialog), m_listDevice(std::move(devices)) {
    ui->setupUi(this);
    InitConnect();
    GetDeviceChannelMsg();
    SetDeviceMsg();
}

QVexMaintainDialog::~QVexMaintainDialog() { delete ui; }

void QVexMaintainDialog::InitConnect() {
    ConnectFrameButtons();
    ui->pushButton_OK->setFocusPolicy(Qt::NoFocus);
    ui->pushButton_Cancel->setFocusPolicy(Qt::NoFocus);
    // A plain list view lets the combo style sheet's item rules apply to the popup.
    ui->comboBox_tm->setView(new QListView());
    ui->comboBox_week->setView(new QListView());
}

// After a failed read the members keep their zeros; ReadDeviceConfig has then disabled OK, so
// those zeros are shown but not sent. toInt also gives 0 for text that is no number.
void QVexMaintainDialog::GetDeviceChannelMsg() {
    QString reply;
    if (!ReadDeviceConfig(FirstCamera(m_listDevice), "sysctrl", &reply))
        return;
    m_nEnable = ExtractReplyValue(reply, "arben=", ";").toInt();
    m_nHour = ExtractReplyValue(reply, "arbtm=", ";").toInt();
    m_nWeekday = ExtractReplyValue(reply, "arbweek=", ";").toInt();
}

// A value that has no item (a weekday past 7, an hour past 23) selects nothing; OK then
// sends the device's own value back rather than a value nobody chose.
void QVexMaintainDialog::SetDeviceMsg() {
    (m_nEnable == 1 ? ui->radioButton_Maintain_Open : ui->radioButton_Maintain_Close)->setChecked(true);
    ui->comboBox_week->setCurrentIndex(ItemOrNone(ui->comboBox_week, m_nWeekday));
    ui->comboBox_tm->setCurrentIndex(ItemOrNone(ui->comboBox_tm, m_nHour));
}

bool QVexMaintainDialog::ApplySetting() {
    const int enable = ui->radioButton_Maintain_Open->isChecked() ? 1 : 0;
    const int hour = ui->comboBox_tm->currentIndex() >= 0 ? ui->comboBox_tm->currentIndex() : m_nHour;
    const int weekday = ui->comboBox_week->currentIndex() >= 0 ? ui->comboBox_week->currentIndex() : m_nWeekday;
    tCameraChange change;
    // Ignores the device, so each camera gets the same text: enable 1, hour 3 and weekday 7 give
    // "-arben 1 -arbtm 3 -arbweek 7".
    change.command = [=](const tVBatchInformation &) {
        return QString("sysctrl -act set -arben %1 -arbtm %2 -arbweek %3").arg(enable).arg(hour).arg(weekday);
    };
    change.successText = tr("Setup and maintenance successful");
    change.failureText = tr("Setup maintenance failure");
    ApplyToCameras(AppDeviceSdk(), m_listDevice, change);
    return true;
}
