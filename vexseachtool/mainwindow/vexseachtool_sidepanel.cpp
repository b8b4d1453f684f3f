// The side panel of the main window: shows the selected camera's address, overlays, name
// and human detection, and each Apply button sends one "-act set" command to that camera,
// reporting the outcome in its status column and the operation log.
//
// Everything here runs on the GUI thread; the exchanges block it for up to about 400 ms
// when the camera stays silent.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "cameraset.h"
#include "config_records.h"
#include "detailreplies.h"
#include "devicestore.h"
#include "ipv4text.h"
#include "ui_vexseachtool.h"
#include "utf8text.h"
#include "vexseachtool.h"
#include "vxpparams.h"

namespace {

// Overlay positions are corners of a 1920 x 1080 frame; a reported position shows as the
// corner of its quarter.
const int kFrameWidth = 1920;
const int kFrameHeight = 1080;
const int kSelectReplyCapacity = 1024;
const int kCommandCapacity = 2048;
// The camera keeps its name and type in 64-byte fields and the overlay text in 128 bytes,
// each with its terminating zero.
const int kDeviceTextBytes = 63;
const int kOverlayTextBytes = 127;

// In the order of the radio buttons: LeftTop, LeftBottom, RightTop, RightBottom.
struct tCorner {
    int left;
    int top;
};
const tCorner kCorners[] = {{0, 0}, {0, kFrameHeight}, {kFrameWidth, 0}, {kFrameWidth, kFrameHeight}};

int CornerOf(int left, int top) { return (left >= kFrameWidth / 2 ? 2 : 0) + (top >= kFrameHeight / 2 ? 1 : 0); }

enum eOverlay { OVERLAY_NAME = 0, OVERLAY_BPS = 1, OVERLAY_TIME = 2 };

// One overlay's fields in the osd block and its parameter names.
struct tOverlayFields {
    int32_t tOsdCfg::*enable;
    int32_t tOsdCfg::*left;
    int32_t tOsdCfg::*top;
    const char *enableName;
    const char *leftName;
    const char *topName;
};
const tOverlayFields kOverlayFields[] = {
    {&tOsdCfg::nameen, &tOsdCfg::nameleft, &tOsdCfg::nametop, "nameen", "nameleft", "nametop"},
    {&tOsdCfg::bpsen, &tOsdCfg::bpsleft, &tOsdCfg::bpstop, "bpsen", "bpsleft", "bpstop"},
    {&tOsdCfg::timeen, &tOsdCfg::timeleft, &tOsdCfg::timetop, "timeen", "timeleft", "timetop"},
};

struct tOverlayWidgets {
    QCheckBox *shown;
    QRadioButton *corners[4];
};

tOverlayWidgets OverlayWidgets(const Ui::VexSeachToolClass *ui, int overlay) {
    switch (overlay) {
    case OVERLAY_NAME:
        return {ui->checkBox_ChannelName,
                {ui->radioButton_ChannelName_LeftTop, ui->radioButton_ChannelName_LeftBottom,
                 ui->radioButton_ChannelName_RightTop, ui->radioButton_ChannelName_RightBottom}};
    case OVERLAY_BPS:
        return {ui->checkBox_BPS,
                {ui->radioButton_BPS_LeftTop, ui->radioButton_BPS_LeftBottom, ui->radioButton_BPS_RightTop,
                 ui->radioButton_BPS_RightBottom}};
    default:
        return {ui->checkBox_Time,
                {ui->radioButton_Time_LeftTop, ui->radioButton_Time_LeftBottom, ui->radioButton_Time_RightTop,
                 ui->radioButton_Time_RightBottom}};
    }
}

// The index of the selected corner; -1 when none is.
int SelectedCorner(const tOverlayWidgets &widgets) {
    for (int i = 0; i < 4; ++i)
        if (widgets.corners[i]->isChecked())
            return i;
    return -1;
}

// A "-act set" command built parameter by parameter. A text the camera could not take
// whole (one holding a quote) refuses the whole command.
class SetCommand {
public:
    explicit SetCommand(const char *head) { qstrncpy(text_, head, sizeof text_); }
    void Add(const char *name, int value) { ok_ = ok_ && vxp_add_int_param(text_, sizeof text_, name, value) == 0; }
    void Add(const char *name, const QByteArray &value) {
        ok_ = ok_ && vxp_add_string_param(text_, sizeof text_, name, value.constData()) == 0;
    }
    bool ok() const { return ok_; }
    QString text() const { return QString::fromUtf8(text_); }

private:
    char text_[kCommandCapacity] = {};
    bool ok_ = true;
};

// Whether a text parameter reached the camera (the "not reported" marker is left out).
bool Sent(const QByteArray &value) { return value != VXP_PARAM_UNSUPPORTED; }

// A mask of ones followed by zeros, at least one one.
bool ContiguousMask(quint32 mask) { return mask != 0 && ((~mask + 1) & ~mask) == 0; }

// The tip for an address the camera could not use; "" when the three texts make a usable
// Ethernet setting: dotted quads of numbers 0 to 255, a contiguous mask, and a gateway
// inside the address's network.
QString AddressTip(const QString &ip, const QString &mask, const QString &gateway) {
    quint32 address = 0, network = 0, router = 0;
    if (!ParseDottedIPv4(ip, &address))
        return VexSeachTool::tr("Please enter the correct IP address");
    if (!ParseDottedIPv4(gateway, &router))
        return VexSeachTool::tr("Please enter the correct gataway address");
    if (!ParseDottedIPv4(mask, &network) || !ContiguousMask(network))
        return VexSeachTool::tr("Please enter the correct mask address");
    if ((router & network) != (address & network))
        return VexSeachTool::tr("The ip address is inconsistent with the gateway");
    return QString();
}

QString QuoteTip() { return VexSeachTool::tr("The text cannot contain a single quote (')"); }

}  // namespace

// --- showing a device ----------------------------------------------------------------------

void VexSeachTool::RecvSelectDeviceMsg(tVBatchInformation device) {
    m_panelDeviceId = device.sDeviceID;
    ui->lineEdit_IP->setText(device.sIP);
    ui->lineEdit_mask->setText(device.sMask);
    ui->lineEdit_gateway->setText(device.sGateway);

    // A camera whose overlays the detail fetch has not read yet is asked now; the answer
    // only fills the panel.
    if (IsLanCamera(device) && device.osd.cfgSize == 0) {
        QString reply;
        if (ReadCameraConfig(m_pSdk, device, "osdcfg", &reply, kSelectReplyCapacity))
            ReadOsd(reply, device);
    }
    const tOsdCfg &osd = device.osd;
    m_panelOsd = osd;
    for (int overlay = OVERLAY_NAME; overlay <= OVERLAY_TIME; ++overlay) {
        const tOverlayWidgets widgets = OverlayWidgets(ui, overlay);
        const tOverlayFields &fields = kOverlayFields[overlay];
        widgets.shown->setChecked(osd.*fields.enable == 1);
        widgets.corners[CornerOf(osd.*fields.left, osd.*fields.top)]->setChecked(true);
    }
    ui->lineEdit_OSD->setText(QString::fromUtf8(osd.name, static_cast<int>(qstrnlen(osd.name, sizeof osd.name))));
    ui->lineEdit_DeviceType->setText(device.sDevType);
    ui->lineEdit_DeviceName->setText(device.sName);

    (device.human.enable == 1 ? ui->radioButton_HDetect_Open : ui->radioButton_HDetect_Close)->setChecked(true);
    (device.human.screenenable == 1 ? ui->radioButton_HF_Detect_Open : ui->radioButton_HF_Detect_Close)
        ->setChecked(true);
    repaint();
}

// --- Apply buttons -------------------------------------------------------------------------

bool VexSeachTool::PanelDevice(tVBatchInformation *device) {
    if (SearchType() == 1) {
        RecvTip(tr("NVR does not support this function"));
        return false;
    }
    if (SearchType() == 2) {
        RecvTip(tr("ONVIF does not support this function"));
        return false;
    }
    // The store's record, not the one shown: its address is the one the camera has now.
    if (!m_panelDeviceId.isEmpty()) {
        tDeviceQuery filter;
        filter.sDeviceID = m_panelDeviceId;
        filter.nMaxCount = 1;
        tDeviceQueryResult found;
        if (DeviceStore_Query(&filter, &found) == 0 && !found.devices.isEmpty()) {
            *device = found.devices.first();
            return true;
        }
    }
    RecvTip(tr("please select some devices first"));
    return false;
}

void VexSeachTool::ApplyPanelCommand(const tVBatchInformation &device, const QString &command,
                                     const QString &successText, const QString &failureText,
                                     const QString &failureLog,
                                     std::function<void(tVBatchInformation *update)> onSuccess) {
    tCameraChange change;
    change.command = [&command](const tVBatchInformation &) { return command; };
    change.onSuccess = std::move(onSuccess);
    change.successText = successText;
    change.failureText = failureText;
    change.failureLog = failureLog;
    // A device that is no LAN camera is passed over without a word.
    ApplyToCameras(m_pSdk, {device}, change);
}

void VexSeachTool::OnButtonSetIP() {
    tVBatchInformation device;
    if (!PanelDevice(&device))
        return;
    const QString ip = ui->lineEdit_IP->text();
    const QString mask = ui->lineEdit_mask->text();
    const QString gateway = ui->lineEdit_gateway->text();
    const QString tip = AddressTip(ip, mask, gateway);
    if (!tip.isEmpty()) {
        RecvTip(tip);
        return;
    }
    ApplyPanelCommand(device, QString("ethcfg -act set -ethip %1 -ethmask %2 -ethgw %3").arg(ip, mask, gateway),
                      tr("Modify Ethernet information successfully"), tr("Failed to change IP address"),
                      tr("Failed to modify Ethernet information"), [&](tVBatchInformation *update) {
                          update->sIP = ip;
                          update->sMask = mask;
                          update->sGateway = gateway;
                      });
}

void VexSeachTool::ApplyOverlay(int overlay) {
    tVBatchInformation device;
    if (!PanelDevice(&device))
        return;
    const tOverlayWidgets widgets = OverlayWidgets(ui, overlay);
    const tOverlayFields &fields = kOverlayFields[overlay];
    SetCommand command("osdcfg -act set");
    QByteArray name;
    if (overlay == OVERLAY_NAME) {
        name = Utf8Prefix(ui->lineEdit_OSD->text(), kOverlayTextBytes);
        command.Add("name", name);
    }
    const int enable = widgets.shown->isChecked() ? 1 : 0;
    command.Add(fields.enableName, enable);
    const int corner = SelectedCorner(widgets);
    if (corner >= 0) {
        command.Add(fields.leftName, kCorners[corner].left);
        command.Add(fields.topName, kCorners[corner].top);
    }
    if (!command.ok()) {
        RecvTip(QuoteTip());
        return;
    }

    static const char *const kSuccess[] = {QT_TR_NOOP("Modify the OSD configuration successfully"),
                                           QT_TR_NOOP("Modify the BPS configuration successfully"),
                                           QT_TR_NOOP("Modify the Time configuration successfully")};
    static const char *const kFailure[] = {QT_TR_NOOP("Failed to modify OSD configuration"),
                                           QT_TR_NOOP("Failed to modify BPS configuration"),
                                           QT_TR_NOOP("Failed to modify Time configuration")};
    // The block the change applies to: the stored one, else the one the panel read from the
    // camera. With neither, the camera's other overlay values are unknown, so no block is
    // written and the next selection asks the camera.
    const tOsdCfg base = device.osd.cfgSize != 0 ? device.osd : m_panelOsd;
    ApplyPanelCommand(device, command.text(), tr(kSuccess[overlay]), tr(kFailure[overlay]), tr(kFailure[overlay]),
                      [&](tVBatchInformation *update) {
                          if (base.cfgSize == 0)
                              return;
                          tOsdCfg osd = base;
                          if (overlay == OVERLAY_NAME && Sent(name))
                              CopyUtf8(osd.name, QString::fromUtf8(name));
                          osd.*fields.enable = enable;
                          if (corner >= 0) {
                              osd.*fields.left = kCorners[corner].left;
                              osd.*fields.top = kCorners[corner].top;
                          }
                          update->osd = osd;
                          m_panelOsd = osd;
                      });
}

void VexSeachTool::OnButtonSetOSD() { ApplyOverlay(OVERLAY_NAME); }

void VexSeachTool::OnButtonSetBPS() { ApplyOverlay(OVERLAY_BPS); }

void VexSeachTool::OnButtonSetTime() { ApplyOverlay(OVERLAY_TIME); }

void VexSeachTool::OnButtonSetDeviceMsg() {
    tVBatchInformation device;
    if (!PanelDevice(&device))
        return;
    const QByteArray name = Utf8Prefix(ui->lineEdit_DeviceName->text(), kDeviceTextBytes);
    const QByteArray type = Utf8Prefix(ui->lineEdit_DeviceType->text(), kDeviceTextBytes);
    SetCommand command("version -act set");
    command.Add("devname", name);
    command.Add("devtype", type);
    if (!command.ok()) {
        RecvTip(QuoteTip());
        return;
    }
    // The record keeps what the camera received, cut as it was sent.
    ApplyPanelCommand(device, command.text(), tr("Modify device information successfully"),
                      tr("Failed to modify device information"), tr("Failed to modify device information"),
                      [&](tVBatchInformation *update) {
                          if (Sent(name))
                              update->sName = QString::fromUtf8(name);
                          if (Sent(type))
                              update->sDevType = QString::fromUtf8(type);
                      });
}

void VexSeachTool::OnButtonSetHuman() {
    tVBatchInformation device;
    if (!PanelDevice(&device))
        return;
    const int enable = ui->radioButton_HDetect_Open->isChecked() ? 1 : 0;
    const int screen = ui->radioButton_HF_Detect_Open->isChecked() ? 1 : 0;
    const QString command = QString("humandetectcfg -act set -enable %1 -screenenable %2").arg(enable).arg(screen);
    ApplyPanelCommand(device, command, tr("Set the humanoid setting successfully"),
                      tr("Failed to set up humanoid settings"), tr("Failed to set up humanoid settings"),
                      [&](tVBatchInformation *update) {
                          update->nHumanDetect = enable;
                          // The program's human block holds these two switches.
                          tHumanDetectCfg human = device.human;
                          human.cfgSize = sizeof human;
                          human.enable = enable;
                          human.screenenable = screen;
                          update->human = human;
                      });
}
