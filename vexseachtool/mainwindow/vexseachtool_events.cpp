// The search controls and the bus handlers of the main window: search requests, the
// auto-search timer, tips, log lines, and the device store's announcements turned into
// commands for the tables.
#include <QMutexLocker>
#include <QTimer>

#include <memory>

#include "appevents.h"
#include "devicestore.h"
#include "qsettingmanage.h"
#include "qvextipdialog.h"
#include "ui_vexseachtool.h"
#include "vexlog.h"
#include "vexseachtool.h"

namespace {

const int kSearchGapMs = 1000;
const int kAutoSearchMs[] = {5000, 10000};

// The table of a device kind: 0 cameras, 1 NVRs, 2 ONVIF devices; -1 none.
int TableOfKind(int deviceType) {
    switch (deviceType) {
    case 0:
    case 4: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return -1;
    }
}

}  // namespace

void VexSeachTool::OnButtonSearch() {
    const int type = SearchType();
    if (type < 0 || type > 2)
        return;
    ui->label_ipcDeviceNumber->setVisible(type == 0);
    ui->label_nvrDeviceNumber->setVisible(type == 1);
    ui->label_onvifDeviceNumber->setVisible(type == 2);
    ui->tabWidget_seek->setCurrentIndex(type);

    // A last search in the future means the clock was set back: never hold searches then.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 gapMs = g_SettingManage.TimerMs(kSearchGapMs);
    if (m_lastSearchTime.isValid() && m_lastSearchTime <= now && now < m_lastSearchTime.addMSecs(gapMs))
        return;
    m_lastSearchTime = now;
    EmitSearch(type);
}

void VexSeachTool::RecvTimerInit() {
    if (m_pAutoSearchTimer == nullptr) {
        m_pAutoSearchTimer = new QTimer(this);
        connect(m_pAutoSearchTimer, &QTimer::timeout, this, &VexSeachTool::RecvTimeout);
    }
    m_pAutoSearchTimer->stop();
    const int index = ui->comboBox_interval->currentIndex();
    if (ui->checkBox_Auto_Search->isChecked() && (index == 0 || index == 1))
        m_pAutoSearchTimer->start(g_SettingManage.TimerMs(kAutoSearchMs[index]));
}

void VexSeachTool::RecvTimeout() { OnButtonSearch(); }

void VexSeachTool::RecvTimeChange(int index) {
    if (m_pAutoSearchTimer == nullptr)
        return;
    if (index != 0 && index != 1) {
        VEX_LOG_ERR("RecvTimeChange error index = %d\n", index);
        return;
    }
    if (m_pAutoSearchTimer->isActive())
        m_pAutoSearchTimer->start(g_SettingManage.TimerMs(kAutoSearchMs[index]));
    else
        m_pAutoSearchTimer->setInterval(g_SettingManage.TimerMs(kAutoSearchMs[index]));
}

void VexSeachTool::RecvTip(QString tip) {
    tTipInformation info;
    info.text = tip;
    info.bFlag = false;
    ShowTipDialog(info);
}

void VexSeachTool::RecvAddLog(QString, QString log) { EmitAddLog(log); }

void VexSeachTool::RememberCredentials() {
    const QString typed = ui->lineEdit_username->text() + "," + ui->lineEdit_password->text();
    QMutexLocker hold(&m_credentialsLock);
    m_credentials = typed;
}

// --- bus handlers (on the raiser's thread; no widget is touched) ---------------------------

void VexSeachTool::SendDeviceCommand(int command, const tVBatchInformation &device) {
    BATCHTABLEMANAGE message;
    message.nCommand = command;
    message.nTableType = TableOfKind(device.eDevicetype);
    if (message.nTableType < 0)
        return;
    message.devices.append(device);
    emit SendInputCommand(message, 0);
    if (command != TABLE_ADD_DEVICES)
        return;
    tVLogInformation line;
    line.text = tr("A new device is found") + QString("(%1)").arg(device.sIP);
    tLogTableManage log;
    log.nCommand = 0;
    log.logs.append(line);
    emit SendInputLogCommand(log, 0);
}

void VexSeachTool::OnDeviceAddEvent(int, void *data, int, void *user) {
    if (user != nullptr && data != nullptr)
        static_cast<VexSeachTool *>(user)->SendDeviceCommand(TABLE_ADD_DEVICES, *static_cast<tVBatchInformation *>(data));
}

void VexSeachTool::OnDeviceDelEvent(int, void *data, int, void *user) {
    if (user != nullptr && data != nullptr)
        static_cast<VexSeachTool *>(user)->SendDeviceCommand(TABLE_REMOVE_DEVICES,
                                                             *static_cast<tVBatchInformation *>(data));
}

void VexSeachTool::OnDeviceUpdateEvent(int, void *data, int, void *user) {
    if (user != nullptr && data != nullptr)
        static_cast<VexSeachTool *>(user)->SendDeviceCommand(TABLE_UPDATE_DEVICES,
                                                             *static_cast<tVBatchInformation *>(data));
}

void VexSeachTool::OnAddLogEvent(int, void *data, int, void *user) {
    if (user == nullptr || data == nullptr)
        return;
    std::unique_ptr<QString> text = TakeEventPayload<QString>(data);
    if (!text)
        return;
    tVLogInformation line;
    line.text = *text;
    tLogTableManage log;
    log.nCommand = 0;
    log.logs.append(line);
    emit static_cast<VexSeachTool *>(user)->SendInputLogCommand(log, 0);
}

// Answers from the copy kept on the GUI thread: this runs under the bus's lock on the
// device list's thread, and waiting here for the GUI thread, which may itself be waiting
// for that lock to raise a log line or a search, would stop both.
void VexSeachTool::OnGetPasswordEvent(int, void *data, int, void *user) {
    if (user == nullptr || data == nullptr)
        return;
    auto *window = static_cast<VexSeachTool *>(user);
    QMutexLocker hold(&window->m_credentialsLock);
    *static_cast<QString *>(data) = window->m_credentials;
}

void VexSeachTool::OnHeaderStyleEvent(int, void *data, int, void *user) {
    if (user == nullptr || data == nullptr)
        return;
    std::unique_ptr<QMap<eBatchTableType, int>> style = TakeEventPayload<QMap<eBatchTableType, int>>(data);
    if (!style)
        return;
    DeviceStore_Clear();
    BATCHTABLEMANAGE message;
    message.nCommand = TABLE_SET_HEADER_STYLE;
    message.headerStyle = *style;
    for (int table = 0; table < 3; ++table) {
        message.nTableType = table;
        emit static_cast<VexSeachTool *>(user)->SendInputCommand(message, 0);
    }
}
