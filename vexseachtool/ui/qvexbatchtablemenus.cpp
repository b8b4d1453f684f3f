// The device table's gestures: the camera and NVR menus, the click, the double click and
// the Preview and P2P buttons of a row. Each looks the device up again in the device store
// by its ID, so a request carries the latest stored record, not what the row shows.
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include "ipv4text.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "qvextabledialogs.h"
#include "vexlog.h"

namespace {

// The value of the BASIC_CUSTOMIZATION setting that adds the Debug item to the camera menu.
const int kExtendedCustomization = 1;
// The nLightType of a camera whose menu gets the three forced-light items.
const int kDualLightSource = 2;

}  // namespace

// Builds the camera menu once for all rows. The items stay the same from one opening to the next,
// except for the four actions made at the end, which RecvCurrentitemRightClicked adds and removes
// around each opening.
void QVexBatchTableWidget::InitIpcMenu() {
    m_pIpcMenu = new QMenu(this);
    m_pIpcMenu->addAction(NewP2PAction());
    m_pIpcMenu->addAction(NewRequestAction(tr("Set IP"), TABLE_SET_IP));
    m_pIpcMenu->addAction(NewRequestAction(tr("Set DHCP"), TABLE_SET_DHCP));
    m_pIpcMenu->addAction(NewRequestAction(tr("Update"), TABLE_UPDATE_FIRMWARE));
    m_pIpcMenu->addAction(NewRequestAction(tr("Factory"), TABLE_FACTORY_RESET));
    m_pIpcMenu->addAction(NewRequestAction(tr("Restart"), TABLE_RESTART));
    m_pIpcMenu->addAction(NewRequestAction(tr("Set IP Adaptive"), TABLE_SET_IP_ADAPTIVE));
    m_pIpcMenu->addAction(NewRequestAction(tr("Set Audio"), TABLE_SET_AUDIO));
    m_pIpcMenu->addAction(NewRequestAction(tr("Set Vedio"), TABLE_SET_VIDEO));
    m_pIpcMenu->addAction(NewRequestAction(tr("Sync time"), TABLE_SYNC_TIME));
    m_pIpcMenu->addAction(NewRequestAction(tr("User Set"), TABLE_USER_SET));
    m_pIpcMenu->addAction(NewRequestAction(tr("Set supplementary light"), TABLE_SET_SUPPLEMENTARY_LIGHT));
    m_pAudioTest = NewRequestAction(tr("AudioTest"), TABLE_AUDIO_TEST);
    m_pIpcMenu->addAction(m_pAudioTest);
    // Built and wired like its neighbours, but offered in no menu.
    m_pAlarmTest = NewRequestAction(tr("Alarmtest"), TABLE_ALARM_TEST);
    m_pIpcMenu->addAction(NewRequestAction(tr("Sound Alarm"), TABLE_SOUND_ALARM));
    m_pNationalStandard = NewRequestAction(tr("National standard"), TABLE_NATIONAL_STANDARD);
    m_pIpcMenu->addAction(m_pNationalStandard);
    m_pIpcMenu->addAction(NewRequestAction(tr("System maintenance"), TABLE_SYSTEM_MAINTENANCE));

    // Appended for one opening only; OnButtonMenu tells them apart.
    m_pForcedWhiteLight = new QAction(tr("ForcedWhiteLight"), this);
    m_pInfraredLight = new QAction(tr("MandatoryInfraredLight"), this);
    m_pLightsOff = new QAction(tr("ForcedLightsOff"), this);
    m_pDebug = new QAction(tr("Debug"), this);
    // The menu's signal fires for its other items too. Those match none of the four actions
    // OnButtonMenu compares, so a request made by NewRequestAction is not sent a second time.
    connect(m_pIpcMenu, &QMenu::triggered, this, &QVexBatchTableWidget::OnButtonMenu);
}

void QVexBatchTableWidget::InitNvrMenu() {
    m_pNvrMenu = new QMenu(this);
    m_pNvrMenu->addAction(NewP2PAction());
    m_pNvrMenu->addAction(NewRequestAction(tr("Set IP"), TABLE_SET_IP));
    m_pNvrMenu->addAction(NewRequestAction(tr("Factory"), TABLE_FACTORY_RESET));
    m_pNvrMenu->addAction(NewRequestAction(tr("Restart"), TABLE_RESTART));
}

// The action remembers only its code. The device is looked up when the item is triggered, so one
// action serves whichever row is current then.
QAction *QVexBatchTableWidget::NewRequestAction(const QString &text, int code) {
    auto *action = new QAction(text, this);
    connect(action, &QAction::triggered, this, [this, code] { SendCurrentDeviceCommand(code); });
    return action;
}

// Opens the code dialog directly instead of sending a request. With no current row the ID is
// empty, StoredDevices finds nothing and no dialog opens.
QAction *QVexBatchTableWidget::NewP2PAction() {
    auto *action = new QAction(tr("P2P"), this);
    connect(action, &QAction::triggered, this, [this] { OpenP2PCode(RowDeviceId(currentRow())); });
    return action;
}

void QVexBatchTableWidget::OnButtonMenu(QAction *action) {
    if (action == m_pForcedWhiteLight)
        SendCurrentDeviceCommand(TABLE_FORCED_WHITE_LIGHT);
    else if (action == m_pInfraredLight)
        SendCurrentDeviceCommand(TABLE_FORCED_INFRARED_LIGHT);
    else if (action == m_pLightsOff)
        SendCurrentDeviceCommand(TABLE_FORCED_LIGHTS_OFF);
    else if (action == m_pDebug)
        SendCurrentDeviceCommand(TABLE_DEBUG);
}

// Takes pos in the viewport's coordinates, as itemAt does; the menus open at the cursor's global
// position. A click below the rows or on a device the store no longer holds opens no menu.
void QVexBatchTableWidget::RecvCurrentitemRightClicked(QPoint pos) {
    const QTableWidgetItem *clicked = itemAt(pos);
    if (clicked == nullptr)
        return;
    if (clicked->row() >= rowCount()) {
        VEX_LOG_ERR("RecvCurrentitemClicked error row = %d\n", clicked->row());
        return;
    }
    // The right-button press has made the clicked row the current one.
    const tVBatchInformation device = LoadCurrentDevice();
    const int customization = g_SettingManage.GetValue(BASIC_CUSTOMIZATION).toInt();
    if (device.sDeviceID.isEmpty())
        return;
    // Table type 1 gets the NVR menu and type 0 the camera menu; other types have none.
    if (m_nTableType == 1) {
        m_pNvrMenu->exec(QCursor::pos());
        return;
    }
    if (m_nTableType != 0)
        return;
    const QList<QAction *> lights = {m_pForcedWhiteLight, m_pInfraredLight, m_pLightsOff};
    // Both conditions are fixed before the menu opens, so what is removed afterwards is exactly
    // what was added, even if the setting changes meanwhile.
    const bool withLights = device.nLightType == kDualLightSource;
    const bool withDebug = customization == kExtendedCustomization;
    if (withLights)
        m_pIpcMenu->addActions(lights);
    if (withDebug)
        m_pIpcMenu->addAction(m_pDebug);
    // exec runs an event loop of its own, in which this table can be deleted. The pointer turns
    // null in that case, and no member may be touched before it is checked.
    QPointer<QVexBatchTableWidget> alive(this);
    m_pIpcMenu->exec(QCursor::pos());
    if (alive.isNull())
        return;  // the table went while the menu was open, and the menu with it
    // removeAction only detaches an action; the table still owns it and uses it again. Left in
    // place, the item would also show for the next camera, whether it applies there or not.
    if (withDebug)
        m_pIpcMenu->removeAction(m_pDebug);
    if (withLights) {
        for (QAction *light : lights)
            m_pIpcMenu->removeAction(light);
    }
}

// Unlike the menu commands, a click on a row whose device has left the store still sends the
// request, with an empty device list.
void QVexBatchTableWidget::RecvCurrentitemClicked(int row, int) {
    if (row < 0 || row >= rowCount()) {
        VEX_LOG_ERR("RecvCurrentitemClicked error row = %d\n", row);
        return;
    }
    const QString id = RowDeviceId(row);
    if (!id.isEmpty())
        SendRequest(TABLE_SHOW_SETTINGS, StoredDevices(id));
}

void QVexBatchTableWidget::RecvCurrentitemDoubleClicked(int row, int) {
    if (row < 0 || row >= rowCount()) {
        VEX_LOG_ERR("RecvCurrentitemClicked error row = %d\n", row);
        return;
    }
    // A hidden IP column has no position, so a double click then opens nothing.
    const int column = ColumnIndex(BATCH_COLUMN_IP);
    const QTableWidgetItem *cell = column >= 0 ? item(row, column) : nullptr;
    if (cell == nullptr || cell->text().isEmpty())
        return;
    // The address is the device's own answer: only a plain IPv4 address may become a
    // link, so a crafted answer cannot send the browser to another site.
    if (!ParseDottedIPv4(cell->text())) {
        VEX_LOG_ERR("double click: the address \"%s\" is no IPv4 address, no page opened\n",
                    qUtf8Printable(cell->text()));
        return;
    }
    QDesktopServices::openUrl(QUrl(QString("http://%1").arg(cell->text()), QUrl::TolerantMode));
}

// Loads the record anew when the command is chosen, since the store may have changed while the
// menu was open. Without a stored device nothing is sent.
void QVexBatchTableWidget::SendCurrentDeviceCommand(int code) {
    const tVBatchInformation device = LoadCurrentDevice();
    if (!device.sDeviceID.isEmpty())
        SendRequest(code, {device});
}

// Returns a default record when there is no current row or no stored device; callers recognise it
// by its empty sDeviceID.
tVBatchInformation QVexBatchTableWidget::LoadCurrentDevice() const {
    const int row = currentRow();
    const QList<tVBatchInformation> found = row >= 0 ? StoredDevices(RowDeviceId(row)) : QList<tVBatchInformation>();
    return found.isEmpty() ? tVBatchInformation() : found.first();
}

void QVexBatchTableWidget::OpenP2PCode(const QString &deviceId) {
    const QList<tVBatchInformation> found = StoredDevices(deviceId);
    if (!found.isEmpty())
        dialogs_->OpenP2PCodeDialog(found.first(), this);
}

// The row's button passes the ID it was created with, so it still names its own device after rows
// above it are removed.
void QVexBatchTableWidget::SendPreview(const QString &deviceId) {
    SendRequest(TABLE_PREVIEW, StoredDevices(deviceId));
}

// Stamps the request with this table's type, which tells the receiver which table it came from.
// The same signal also carries the row count reports, so receivers must look at nCommand.
void QVexBatchTableWidget::SendRequest(int code, const QList<tVBatchInformation> &devices) {
    BATCHTABLEMANAGE request;
    request.nCommand = code;
    request.devices = devices;
    request.nTableType = m_nTableType;
    emit SendCommand(request);
}
