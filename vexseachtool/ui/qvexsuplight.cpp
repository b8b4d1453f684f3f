/*
 * Probes the first camera for its light family, reads its light settings into a record, shows them
 * and writes the form to the selection. CheckLightType sets bDualLight or nLightMode, and these
 * two steer everything after it: which read is used, which rows the switch shows and which command
 * is built. The probe must therefore come before any write. The record m_light stays as read,
 * because Form takes from it the values that a list cannot show.
 */
#include "qvexsuplight.h"

#include <QComboBox>
#include <QTime>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "filllight.h"
#include "ui_qvexsuplight.h"
#include "vexlog.h"

namespace {

// The device list's light type of a dual-light camera.
constexpr int kDualLightType = 2;
// The light modes of a camera without a dual light.
enum eLightMode { LIGHT_MODE_NONE = -1, LIGHT_MODE_CLOUD = 0, LIGHT_MODE_SECOND_PLATFORM = 1 };
// Items of the light switch list.
enum eSwitchItem { SWITCH_ITEM_AUTO = 0, SWITCH_ITEM_TIMING = 1 };

}  // namespace

QVexSupLight::QVexSupLight(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexSupLight), m_listDevice(devices) {
    ui->setupUi(this);
    InitConnect();
}

QVexSupLight::~QVexSupLight() { delete ui; }

void QVexSupLight::InitConnect() {
    ConnectFrameButtons();
    // "pushButton_Set" is not among the names the frame connects, so it is tied to OnButtonAffirm
    // here.
    connect(ui->pushButton_Set, &QAbstractButton::clicked, this, &QVexSupLight::OnButtonAffirm);
    connect(ui->pushButton_Read_msg, &QAbstractButton::clicked, this, &QVexSupLight::OnButtonGetMsg);
    // currentIndexChanged can be overloaded, so the int version is picked explicitly. Connecting
    // before the items are added does no harm: without a probed family SetPhotoType changes
    // nothing.
    connect(ui->comboBox_light_switch, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QVexSupLight::SetPhotoType);

    ui->label_light_pat->setText(tr("light pattern"));
    ui->comboBox_light_type->addItems({tr("Pure infrared"), tr("Pure white light"), tr("Dual light source")});
    ui->comboBox_photo_type->addItems({tr("Hard photosensitive"), tr("Soft photosensitive")});
    ui->comboBox_photo_read_value->addItems({tr("Read low"), tr("Read high")});
    ui->comboBox_white_light_control->addItems({tr("High level light"), tr("Low level light")});
    ui->comboBox_infrared_control->addItems({tr("High level light"), tr("Low level light")});
    ui->comboBox_light_pattern->addItems({tr("Infrared mode"), tr("Full Color Mode"), tr("Smart dual light")});
    ui->comboBox_light_switch->addItems({tr("Auto"), tr("Timing")});
    // SetPhotoType shows and hides rows only for a known family, so the night times are hidden
    // directly for the initial Auto item.
    if (ui->comboBox_light_switch->currentIndex() == SWITCH_ITEM_AUTO)
        ShowNightTime(false);
}

bool QVexSupLight::EndUnsupported() {
    emit SendTip(tr("The device does not support the dual light source function or the device is updating the dual "
                    "light source configuration"));
    OnButtonClose();
    return false;
}

// Safe to run repeatedly on an open dialog, since each run resets the family before probing. An
// empty list returns early and leaves the family unset, so SetDeviceChannelMsg would refuse to
// build a command.
bool QVexSupLight::CheckLightType() {
    if (m_listDevice.isEmpty())
        return true;
    // The first camera: an NVR or ONVIF device checked before it has no light to read.
    const tVBatchInformation *camera = FirstCamera(m_listDevice);
    // Without a camera in the selection the first record stands in, so the probe still has a
    // device to judge.
    m_device.Merge(camera != nullptr ? *camera : m_listDevice.first());
    // A probe decides the family afresh: what an earlier probe found must not linger.
    nLightMode = LIGHT_MODE_NONE;
    bDualLight = false;
    switch (ProbeFillLight(AppDeviceSdk(), m_device, true)) {
    case FILL_LIGHT_DUAL:
        bDualLight = true;
        break;
    case FILL_LIGHT_CLOUD_PRODUCT:
        nLightMode = LIGHT_MODE_CLOUD;
        break;
    case FILL_LIGHT_SECOND_PLATFORM:
        // Its light commands are not spoken here: refused like a camera without the light.
        nLightMode = LIGHT_MODE_SECOND_PLATFORM;
        return EndUnsupported();
    case FILL_LIGHT_NOT_CAMERA:
    case FILL_LIGHT_NO_OPTIONS:
    case FILL_LIGHT_NONE:
        return EndUnsupported();
    }
    // SetDeviceMsg must not run after a failed read, as it would present a record that this camera
    // did not deliver.
    if (GetDeviceChannelMsg() != 0)
        return EndUnsupported();
    SetDeviceMsg();
    return true;
}

// Depends on the family flag set by CheckLightType; both reads fill the same m_light, so the form
// code needs no second version.
int QVexSupLight::GetDeviceChannelMsg() {
    const bool read = bDualLight ? ReadDualLight(AppDeviceSdk(), m_device, &m_light)
                                 : ReadCloudLight(AppDeviceSdk(), m_device, &m_light);
    if (read)
        return 0;
    VEX_LOG_ERR("GetDeviceChannelMsg error: the light settings of %s\n", qUtf8Printable(m_device.sIP));
    return -1;
}

// Distinguishes two cases: an unreported value hides the row, while a reported one without an item
// keeps the row visible with nothing selected. ListValue later returns the read value for the
// second case.
void QVexSupLight::FillRow(QWidget *label, QComboBox *list, int value) {
    const bool reported = value != kLightUnreported;
    label->setVisible(reported);
    list->setVisible(reported);
    if (reported)
        list->setCurrentIndex(value >= 0 && value < list->count() ? value : -1);
}

// Lamp board, photosensitive type and read value are shown for information and stay disabled. Of
// these three, only the photosensitive type goes into Form.
void QVexSupLight::SetDeviceMsg() {
    FillRow(ui->label_light_type, ui->comboBox_light_type, m_light.lightboard);
    ui->comboBox_light_type->setEnabled(false);
    FillRow(ui->label_photo_type, ui->comboBox_photo_type, m_light.lampmode);
    ui->comboBox_photo_type->setEnabled(false);
    FillRow(ui->label_photo_read_value, ui->comboBox_photo_read_value, m_light.irledmode);
    ui->comboBox_photo_read_value->setEnabled(false);
    FillRow(ui->label_White_light_control, ui->comboBox_white_light_control, m_light.whitectrl);
    FillRow(ui->label_infr_control, ui->comboBox_infrared_control, m_light.irledctrl);
    FillRow(ui->label_light_pat, ui->comboBox_light_pattern, m_light.devtype);

    const bool switchReported = m_light.irswitchmode != kLightUnreported;
    ui->label_light_switch->setVisible(switchReported);
    ui->comboBox_light_switch->setVisible(switchReported);
    if (!switchReported) {
        // Without a reported switch the timetable has no meaning, so its rows are hidden and its
        // times are left alone.
        ShowNightTime(false);
        return;
    }
    // Moving the switch runs SetPhotoType, which shows the rows of the new item.
    if (m_light.irswitchmode == LIGHT_SWITCH_AUTO) {
        ui->comboBox_light_switch->setCurrentIndex(SWITCH_ITEM_AUTO);
        // Setting an index that is already current emits no signal, so SetPhotoType may not run;
        // the night times are hidden here in either case.
        ShowNightTime(false);
    } else if (m_light.irswitchmode == LIGHT_SWITCH_TIMING) {
        ui->comboBox_light_switch->setCurrentIndex(SWITCH_ITEM_TIMING);
    }
    // QTime is invalid for an hour outside 0 to 23 or a minute outside 0 to 59. 22 and 30 set the
    // field to 22:30, while hour 24 leaves the field unchanged.
    const QTime begin(m_light.beginhour, m_light.beginmin), end(m_light.endhour, m_light.endmin);
    if (begin.isValid())
        ui->timeEdit_night_begin->setTime(begin);
    if (end.isValid())
        ui->timeEdit_night_end->setTime(end);
}

void QVexSupLight::ShowNightTime(bool visible) {
    ui->label_night_time->setVisible(visible);
    ui->timeEdit_night_begin->setVisible(visible);
    ui->timeEdit_night_end->setVisible(visible);
}

// Ignores other indexes, such as the -1 of a cleared list. For a dual light only the night times
// follow the switch; for the cloud product, moving to Timing also hides the photosensitive type.
void QVexSupLight::SetPhotoType(int index) {
    if (index != SWITCH_ITEM_AUTO && index != SWITCH_ITEM_TIMING)
        return;
    const bool timing = index == SWITCH_ITEM_TIMING;
    if (bDualLight) {
        ShowNightTime(timing);
    } else if (nLightMode == LIGHT_MODE_CLOUD) {
        // The cloud product's photosensitive type belongs to Auto alone.
        ui->label_photo_type->setVisible(!timing);
        ui->comboBox_photo_type->setVisible(!timing);
        ShowNightTime(timing);
    }
}

// The result can be dropped because CheckLightType has already closed the dialog when it returns
// false.
void QVexSupLight::OnButtonGetMsg() { CheckLightType(); }

// With two items and a read value of 5 the list shows nothing, index -1, and 5 is written back;
// once the user picks the second item, 1 is written.
int QVexSupLight::ListValue(const QComboBox *list, int read) {
    return list->currentIndex() >= 0 ? list->currentIndex() : read;
}

// Gathers one neutral set of values from which either family's command is built. It reads widgets
// and so belongs on the GUI thread.
tLightForm QVexSupLight::Form() const {
    tLightForm form;
    form.photoType = ListValue(ui->comboBox_photo_type, m_light.lampmode);
    form.whiteCtrl = ListValue(ui->comboBox_white_light_control, m_light.whitectrl);
    form.irCtrl = ListValue(ui->comboBox_infrared_control, m_light.irledctrl);
    form.pattern = ListValue(ui->comboBox_light_pattern, m_light.devtype);
    form.lightSwitch = ui->comboBox_light_switch->currentIndex();
    form.nightBegin = ui->timeEdit_night_begin->time();
    form.nightEnd = ui->timeEdit_night_end->time();
    return form;
}

// The family comes from the probed first camera and is applied to each device passed in. Callers
// see the same -1 for a refusal and for a camera that did not confirm.
int QVexSupLight::SetDeviceChannelMsg(tVBatchInformation device) {
    QString command;
    if (bDualLight) {
        // Only a camera the device list found dual-light takes the dual-light command.
        if (device.nLightType != kDualLightType)
            return -1;
        command = DualLightSetCommand(Form());
    } else if (nLightMode == LIGHT_MODE_CLOUD) {
        command = CloudLightSetCommand(Form());
    } else {
        // Reached when no probe has set a family, for example after CheckLightType on an empty
        // list; no command is sent.
        VEX_LOG_ERR("device type error type = %d\n", nLightMode);
        return -1;
    }
    return SendCameraSet(AppDeviceSdk(), device, command) ? 0 : -1;
}

bool QVexSupLight::ApplySetting() {
    tCameraChange change;
    // Uses apply rather than a command text, because a camera may have to be refused without
    // sending anything. The lambda turns the 0 or -1 into success or failure.
    change.apply = [this](const tVBatchInformation &device) { return SetDeviceChannelMsg(device) == 0; };
    change.successText = tr("Set the fill light setting successfully");
    change.failureText = tr("Failed to set fill light settings");
    ApplyToCameras(AppDeviceSdk(), m_listDevice, change);
    // Closes the dialog whatever the cameras answered.
    return true;
}
