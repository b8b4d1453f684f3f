#include "qvexusersetting.h"

#include <QButtonGroup>
#include <QStringList>

#include <memory>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "replyvalue.h"
#include "ui_qvexusersetting.h"
#include "vexlog.h"

namespace {

enum eAuthMode { AUTH_DISABLE = 0, AUTH_BASIC = 1, AUTH_DIGEST = 2 };

// The number after key in a listing, or -1 when the key is missing or holds no number.
int ListedNumber(const QString &listing, const QString &key) {
    bool ok = false;
    const int value = ExtractReplyValue(listing, key + "=", ";").toInt(&ok);
    return ok ? value : -1;
}

// The name of the account with the given number. The camera lists its accounts one after
// the other, each ended by "#"; the account is found by its own "id=", in whatever order
// the camera lists accounts and keys. "" when the camera lists no such account.
QString AccountName(const QString &listing, int id) {
    for (const QString &account : listing.split('#'))
        if (ListedNumber(account, "id") == id)
            return ExtractReplyValue(account, "user=", ";");
    return QString();
}

// The datagram ends the command at "#", the camera splits it at blanks and ends values at
// ";", and a quote opens a quoted text: a value holding one of these would not arrive as
// typed, and its rest could pass as further parameters.
bool FitsOneParameter(const QString &value) {
    for (const QChar c : value)
        if (c.isSpace() || c == ';' || c == '#' || c == '\'' || c == '"')
            return false;
    return true;
}

}  // namespace

QVexUserSetting::QVexUserSetting(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexUserSetting), m_listDevice(std::move(devices)) {
    ui->setupUi(this);
    InitConnect();
    GetDeviceChannelMsg();
}

QVexUserSetting::~QVexUserSetting() { delete ui; }

void QVexUserSetting::InitConnect() {
    ConnectFrameButtons();
    m_pModeGroup = new QButtonGroup(this);
    m_pModeGroup->setExclusive(true);
    m_pModeGroup->addButton(ui->radioButton_Disable, AUTH_DISABLE);
    m_pModeGroup->addButton(ui->radioButton_Basic, AUTH_BASIC);
    m_pModeGroup->addButton(ui->radioButton_Digest, AUTH_DIGEST);
}

void QVexUserSetting::GetDeviceChannelMsg() {
    const tVBatchInformation *first = FirstCamera(m_listDevice);
    QString modes;
    QString accounts;
    if (!ReadDeviceConfig(first, "authmode", &modes) || !ReadDeviceConfig(first, "userpasswd", &accounts))
        return;
    m_nMode = ListedNumber(modes, "mode");
    m_sUser = AccountName(accounts, 0);
    SetDeviceMsg();
}

// A mode the dialog does not know (or none listed) checks nothing; OK then leaves each
// camera's mode as it is instead of writing one nobody chose.
void QVexUserSetting::SetDeviceMsg() {
    if (QAbstractButton *mode = m_pModeGroup->button(m_nMode))
        mode->setChecked(true);
    else
        VEX_LOG_ERR("SetDeviceMsg error: authentication mode %d\n", m_nMode);
    ui->lineEdit_admin_name->setText(m_sUser);
}

bool QVexUserSetting::AccountAccepted(const QString &user, const QString &password) {
    if (user.isEmpty())
        emit SendTip(tr("Please enter the admin name"));
    else if (password.isEmpty())
        emit SendTip(tr("Please enter the password"));
    else if (!FitsOneParameter(user) || !FitsOneParameter(password))
        emit SendTip(tr("The admin name and password cannot contain blanks, quotes, \";\" or \"#\""));
    else
        return true;
    return false;
}

bool QVexUserSetting::ApplySetting() {
    const QString user = ui->lineEdit_admin_name->text();
    const QString password = ui->lineEdit_password->text();
    if (!AccountAccepted(user, password))
        return false;
    const int mode = m_pModeGroup->checkedId();
    if (mode < 0)
        VEX_LOG_ERR("OnButtonAffirm error: no authentication mode chosen, the cameras keep theirs\n");
    const QString modeCommand = QString("authmode -act set -mode %1").arg(mode);
    const QString accountCommand = QString("userpasswd -act set -user %1 -password %2").arg(user, password);
    DeviceSdk *sdk = AppDeviceSdk();
    for (const tVBatchInformation &device : m_listDevice) {
        if (!IsLanCamera(device))
            continue;
        const bool modeSet = mode < 0 || SendCameraSet(sdk, device, modeCommand);
        if (!modeSet)
            VEX_LOG_ERR("User Set error: %s refused the authentication mode\n", qUtf8Printable(device.sIP));
        const bool accountSet = SendCameraSet(sdk, device, accountCommand);
        const QString text = modeSet && accountSet ? tr("User modification succeeded") : tr("User modification failure");
        ReportOutcome(std::make_unique<tVBatchInformation>(), device.sDeviceID, text, OutcomeLogLine(text, device.sIP));
    }
    return true;
}
