/*
 * Shows a camera's guobiaocfg values in a form and builds the set command from what the form
 * holds. The constructor fills m_fields first, because InitConnect ends by reading the camera and
 * that walks the map. The read sets each field's listed flag, and SetCommand goes by the same flag
 * both when it checks the texts and when it writes them out. After a failed read Apply is
 * disabled, and OnButtonOK then sends nothing.
 */
#include "qvexguobiaocfgdialog.h"

#include <QRegularExpression>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "listedvalue.h"
#include "ui_qvexguobiaocfgdialog.h"

namespace {

// The texts of the set command, in its order; the user name goes out twice, after the
// authentication name and again after the password, as the camera expects it.
const char *const kCommandKeys[] = {"civilcode", "srvip",      "port",       "devtype",  "devid",    "alarmid",
                                    "reginterval", "hbinterval", "authname", "username", "password", "username"};

}  // namespace

QVexGuoBiaoCfgDialog::QVexGuoBiaoCfgDialog(tVBatchInformation device, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexGuoBiaoCfgDialog), m_device(device) {
    ui->setupUi(this);
    // The keys are the camera's own names and must match kCommandKeys: eleven here, twelve there
    // because username goes out twice. A command key without an entry would get an empty one from
    // QMap's operator[], with listed false, and so drop out of the command silently.
    m_fields = {{"civilcode", {ui->label_2, ui->lineEdit_administrative, false}},
                {"port", {ui->label_3, ui->lineEdit_port, false}},
                {"devid", {ui->label_4, ui->lineEdit_deviceID, false}},
                {"reginterval", {ui->label_5, ui->lineEdit_registerInterval, false}},
                {"authname", {ui->label_6, ui->lineEdit_approveUserName, false}},
                {"password", {ui->label_7, ui->lineEdit_password, false}},
                {"srvip", {ui->label_9, ui->lineEdit_sipIpaddress, false}},
                {"devtype", {ui->label_13, ui->lineEdit_unitType, false}},
                {"alarmid", {ui->label_10, ui->lineEdit_callId, false}},
                {"hbinterval", {ui->label_11, ui->lineEdit_heartbeatInterval, false}},
                {"username", {ui->label_12, ui->lineEdit_userNmae, false}}};
    InitConnect();
}

// Frees only the struct of pointers; the widgets are children of the dialog and go with it. The
// pointers in m_fields are borrowed from them.
QVexGuoBiaoCfgDialog::~QVexGuoBiaoCfgDialog() { delete ui; }

void QVexGuoBiaoCfgDialog::InitConnect() {
    connect(ui->Close, &QAbstractButton::clicked, this, &QVexGuoBiaoCfgDialog::OnButtonClose);
    ui->Close->setFocusPolicy(Qt::NoFocus);
    connect(ui->pushButton_cancel, &QAbstractButton::clicked, this, &QVexGuoBiaoCfgDialog::OnButtonClose);
    ui->pushButton_cancel->setFocusPolicy(Qt::NoFocus);
    connect(ui->pushButton_apply, &QAbstractButton::clicked, this, &QVexGuoBiaoCfgDialog::OnButtonOK);
    ui->pushButton_apply->setFocusPolicy(Qt::NoFocus);
    GetDeviceChannelMsg();
}

void QVexGuoBiaoCfgDialog::GetDeviceChannelMsg() {
    QString text;
    if (!ReadDeviceConfig(&m_device, "guobiaocfg", &text)) {
        ui->pushButton_apply->setEnabled(false);
        return;
    }
    // A null text means the key is absent, while an empty but non-null one counts as listed, so
    // the tests here use isNull and not isEmpty.
    const QString enable = ListedValue(text, "enable");
    QMap<QString, QString> values;  // null: not listed
    bool anyListed = !enable.isNull();
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field) {
        // All values are gathered before any widget changes, so a reply that lists none of the
        // known keys leaves the form as it was.
        values[field.key()] = ListedValue(text, field.key());
        anyListed = anyListed || !values[field.key()].isNull();
    }
    // One listed key, the switch included, is enough to go on. With none, the reply is treated as
    // a failed read.
    if (!anyListed) {
        ShowReadFailure();
        ui->pushButton_apply->setEnabled(false);
        return;
    }
    // Only a switch reported as on or off shows: anything else stays as the camera has it.
    if (enable == "1")
        ui->radioButton_open->setChecked(true);
    else if (enable == "0")
        ui->radioButton_close->setChecked(true);
    for (auto field = m_fields.begin(); field != m_fields.end(); ++field) {
        const QString &value = values[field.key()];
        field->listed = !value.isNull();
        field->label->setHidden(!field->listed);
        field->edit->setHidden(!field->listed);
        field->edit->setText(value);
        field->edit->setCursorPosition(0);  // long IDs show from their start
    }
}

QString QVexGuoBiaoCfgDialog::SetCommand() {
    // Blanks separate the command's words, ";" and "#" the camera's stored values.
    static const QRegularExpression kSeparator("[\\s;#]");
    // Checks every text before the command is begun, so a refusal never leaves half a command.
    // Hidden fields are passed over because they are not sent. A password "a b", for example,
    // would reach the camera as two words.
    for (const char *key : kCommandKeys) {
        const tTextField &field = m_fields[key];
        if (field.listed && field.edit->text().contains(kSeparator)) {
            field.edit->setFocus();
            // The label doubles as the field's name in the tip: "Port:" loses its colon and the
            // tip starts with "Port must not hold".
            QString name = field.label->text();
            if (name.endsWith(':'))
                name.chop(1);
            emit SendTip(tr("%1 must not hold a blank, \";\" or \"#\"").arg(name));
            return QString();
        }
    }
    QString command = "guobiaocfg -act set";
    // With only port 5060 and hbinterval 60 listed and the open button checked, the result is
    // "guobiaocfg -act set -port 5060 -hbinterval 60 -enable 1".
    for (const char *key : kCommandKeys) {
        const tTextField &field = m_fields[key];
        if (field.listed)
            command += QString(" -%1 %2").arg(QLatin1String(key), field.edit->text());
    }
    if (ui->radioButton_open->isChecked() || ui->radioButton_close->isChecked())
        command += ui->radioButton_open->isChecked() ? " -enable 1" : " -enable 0";
    return command;
}

void QVexGuoBiaoCfgDialog::OnButtonAffirm() {}

void QVexGuoBiaoCfgDialog::OnButtonOK() {
    // The slot is public and can be called without the button, so the rule that nothing is written
    // after a failed read is checked here too.
    if (!ui->pushButton_apply->isEnabled())
        return;
    const QString command = SetCommand();
    if (command.isEmpty())
        return;
    tCameraChange change;
    // The command is captured by copy and the camera argument ignored, since the list holds this
    // one device.
    change.command = [command](const tVBatchInformation &) { return command; };
    change.successText = tr("Modify Ethernet National standard customization parameters");
    change.failureText = tr("Failed to modify National standard customization parameters");
    ApplyToCameras(AppDeviceSdk(), {m_device}, change);
}
