/*
 * Reads the audio values of the first camera, shows them in the form and turns the form back into
 * one set command for all selected cameras. The constructor wires the form first and fills it only
 * if the read gave at least one value. The values read stay in m_values, which decides both which
 * rows are shown and, through FormValues, what ApplySetting sends.
 */
#include "qvexaudiosetting.h"

#include <QButtonGroup>
#include <QListView>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "listedvalue.h"
#include "ui_qvexaudiosetting.h"
#include "vexlog.h"
#include "vxpparams.h"

namespace {

// The codec box lists G.711 A-law, then mu-law: item i is codetype i + 1.
const int kFirstCodetype = 1;
// For the input mode the item index is the camera's value itself, so 0 and 1 are the values the
// box can show.
const int kInputTypes = 2;
const int kCodetypes = 2;
const size_t kCommandCapacity = 256;

// A number the reply lists under key, or VXP_INT_UNSUPPORTED when it lists none there.
int ReplyInt(const QString &reply, const char *key) {
    // Text that is absent or not a decimal number leaves ok false, so both count as not listed,
    // while a listed "0" is a real value.
    bool ok = false;
    const int value = ListedValue(reply, QLatin1String(key)).toInt(&ok, 10);
    return ok ? value : VXP_INT_UNSUPPORTED;
}

}  // namespace

QVexAudioSetting::QVexAudioSetting(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSettingDialog(parent),
      ui(new Ui::QVexAudioSetting),
      m_listDevice(devices),
      m_values{VXP_INT_UNSUPPORTED, VXP_INT_UNSUPPORTED, VXP_INT_UNSUPPORTED, VXP_INT_UNSUPPORTED,
               VXP_INT_UNSUPPORTED} {
    ui->setupUi(this);
    InitConnect();
    if (GetDeviceChannelMsg())
        SetDeviceMsg();
}

// Frees only the struct of pointers; the widgets themselves are children of the dialog and go with
// it.
QVexAudioSetting::~QVexAudioSetting() { delete ui; }

void QVexAudioSetting::InitConnect() {
    ConnectFrameButtons();
    // Each box takes ownership of the view it is given, so the views need no parent here.
    ui->comboBox_Decode->setView(new QListView());
    ui->comboBox_Inputmode->setView(new QListView());
    ui->label_Medallion->setText(tr("AudioMedallion"));
    // The ids are not the camera's values: Open has id 0 here but is sent as inenable 1.
    // FormValues therefore asks the Open button itself.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(ui->radioButton_Medallion_Open, 0);
    group->addButton(ui->radioButton_Medallion_Close, 1);
    ui->label_Inputmode->setText(tr("AudioInputmode"));
    ui->label_Decode->setText(tr("AudioDecode"));
    ui->label_InputVic->setText(tr("Audio input volume"));
    ui->horizontalSlider_InputVic->setRange(0, 100);
    // QLabel::setNum exists for int and for double, so the overload has to be named for the
    // connection to compile.
    connect(ui->horizontalSlider_InputVic, &QSlider::valueChanged, ui->label_InputVic_Value,
            QOverload<int>::of(&QLabel::setNum));
    ui->label_OutputVic->setText(tr("OutputVic"));
    ui->horizontalSlider_OutputVic->setRange(0, 100);
    connect(ui->horizontalSlider_OutputVic, &QSlider::valueChanged, ui->label_OutputVic_Value,
            QOverload<int>::of(&QLabel::setNum));
}

// Returns true only when the reply held at least one of the five values. If the read itself fails,
// m_values keeps the unsupported marks set by the constructor.
bool QVexAudioSetting::GetDeviceChannelMsg() {
    const tVBatchInformation *camera = FirstCamera(m_listDevice);
    QString reply;
    if (!ReadDeviceConfig(camera, "audiocfg", &reply))
        return false;
    // The values are assigned by position, so their order must stay that of the fields in
    // tAudioValues, where codetype comes last.
    m_values = {ReplyInt(reply, "inenable"), ReplyInt(reply, "inputtype"), ReplyInt(reply, "involume"),
                ReplyInt(reply, "outvolume"), ReplyInt(reply, "codetype")};
    const int listed[] = {m_values.inenable, m_values.inputtype, m_values.involume, m_values.outvolume,
                          m_values.codetype};
    // One listed value is enough: a reply with only involume still opens a usable form, with the
    // other four rows hidden.
    for (int value : listed) {
        if (value != VXP_INT_UNSUPPORTED)
            return true;
    }
    VEX_LOG_ERR("GetDeviceChannelMsg error: no audio value in the reply of %s\n",
                qUtf8Printable(camera->sIP));
    ShowReadFailure();
    return false;
}

// Shows or hides the label and the control group of each row together, and sets a control only
// from a value the camera listed.
void QVexAudioSetting::SetDeviceMsg() {
    const tAudioValues &v = m_values;
    ui->label_Medallion->setHidden(v.inenable == VXP_INT_UNSUPPORTED);
    ui->groupBox_Master_VideoCode->setHidden(v.inenable == VXP_INT_UNSUPPORTED);
    // Only 1 shows as open. Any other listed number, such as 2, shows as closed, and FormValues
    // then returns 0 for it.
    if (v.inenable != VXP_INT_UNSUPPORTED)
        (v.inenable == 1 ? ui->radioButton_Medallion_Open : ui->radioButton_Medallion_Close)->setChecked(true);

    ui->label_Inputmode->setHidden(v.inputtype == VXP_INT_UNSUPPORTED);
    ui->groupBox_Master_VideoCode_2->setHidden(v.inputtype == VXP_INT_UNSUPPORTED);
    if (v.inputtype != VXP_INT_UNSUPPORTED && (v.inputtype < 0 || v.inputtype >= kInputTypes))
        VEX_LOG_ERR("set error inputtype = %d\n", v.inputtype);
    // An input mode the box does not hold selects nothing, and goes back unchanged.
    ui->comboBox_Inputmode->setCurrentIndex(v.inputtype >= 0 && v.inputtype < kInputTypes ? v.inputtype : -1);

    ui->label_Decode->setHidden(v.codetype == VXP_INT_UNSUPPORTED);
    ui->groupBox_Master_VideoCode_3->setHidden(v.codetype == VXP_INT_UNSUPPORTED);
    // Codetype 1 becomes item 0 and 2 becomes item 1; a 3 gives 2, which is outside the box, so it
    // is logged and nothing is selected.
    const int codec = v.codetype - kFirstCodetype;
    if (v.codetype != VXP_INT_UNSUPPORTED && (codec < 0 || codec >= kCodetypes))
        VEX_LOG_ERR("set error codetype = %d\n", v.codetype);
    ui->comboBox_Decode->setCurrentIndex(codec >= 0 && codec < kCodetypes ? codec : -1);

    ui->label_InputVic->setHidden(v.involume == VXP_INT_UNSUPPORTED);
    ui->groupBox_Master_VideoCode_5->setHidden(v.involume == VXP_INT_UNSUPPORTED);
    if (v.involume != VXP_INT_UNSUPPORTED)
        ui->horizontalSlider_InputVic->setValue(v.involume);  // held within 0 to 100 by the slider
    ui->label_OutputVic->setHidden(v.outvolume == VXP_INT_UNSUPPORTED);
    ui->groupBox_Master_VideoCode_4->setHidden(v.outvolume == VXP_INT_UNSUPPORTED);
    if (v.outvolume != VXP_INT_UNSUPPORTED)
        ui->horizontalSlider_OutputVic->setValue(v.outvolume);
}

// Starts from the values read and replaces only those that have a row and, for the boxes, a
// selected item. A codetype of 5 read from the camera thus stays 5 until the user picks an item;
// the second item then gives 1 + 1 = 2.
QVexAudioSetting::tAudioValues QVexAudioSetting::FormValues() const {
    tAudioValues v = m_values;
    if (v.inenable != VXP_INT_UNSUPPORTED)
        v.inenable = ui->radioButton_Medallion_Open->isChecked() ? 1 : 0;
    if (v.inputtype != VXP_INT_UNSUPPORTED && ui->comboBox_Inputmode->currentIndex() >= 0)
        v.inputtype = ui->comboBox_Inputmode->currentIndex();
    if (v.codetype != VXP_INT_UNSUPPORTED && ui->comboBox_Decode->currentIndex() >= 0)
        v.codetype = ui->comboBox_Decode->currentIndex() + kFirstCodetype;
    // The slider has already limited the value: an involume of 150 read from the camera comes back
    // from here as 100.
    if (v.involume != VXP_INT_UNSUPPORTED)
        v.involume = ui->horizontalSlider_InputVic->value();
    if (v.outvolume != VXP_INT_UNSUPPORTED)
        v.outvolume = ui->horizontalSlider_OutputVic->value();
    return v;
}

bool QVexAudioSetting::ApplySetting() {
    const tAudioValues v = FormValues();
    char command[kCommandCapacity] = "audiocfg -act set";
    vxp_add_int_param(command, sizeof command, "inenable", v.inenable);
    vxp_add_int_param(command, sizeof command, "inputtype", v.inputtype);
    vxp_add_int_param(command, sizeof command, "codetype", v.codetype);
    vxp_add_int_param(command, sizeof command, "involume", v.involume);
    vxp_add_int_param(command, sizeof command, "outvolume", v.outvolume);
    const QString text = QString::fromLatin1(command);
    tCameraChange change;
    // The command is the same for each camera, so the function ignores its argument and returns
    // its own copy of the text.
    change.command = [text](const tVBatchInformation &) { return text; };
    // Set only when the switch was part of the form; otherwise the unsupported mark would be
    // written over the stored nAudioIn.
    if (v.inenable != VXP_INT_UNSUPPORTED)
        change.onSuccess = [v](tVBatchInformation *update) { update->nAudioIn = v.inenable; };
    change.successText = tr("set audio settings successfully");
    change.failureText = tr("Failed to set audio settings");
    ApplyToCameras(AppDeviceSdk(), m_listDevice, change);
    // The result does not depend on how the cameras answered.
    return true;
}
