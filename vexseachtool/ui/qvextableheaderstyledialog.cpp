/*
 * Lets the user choose table columns by copying a column map into check boxes and back.
 * LoadHeaderStyle fills flags_ from the stored setting; OnButtonAffirm overwrites the entries that
 * have a box, forces the fixed columns to 1 and sends the whole map out. Other entries keep the
 * value that was read, so LoadHeaderStyle has to run before OK, or the map sent would lack them.
 */
#include "qvextableheaderstyledialog.h"

#include <QCheckBox>

#include "appevents.h"
#include "batchcolumns.h"
#include "dialogframe.h"
#include "qsettingmanage.h"
#include "ui_qvextableheaderstyledialog.h"

namespace {

// The box that shows and sets each column, in the order the boxes are ticked. P2P sets
// both the button column and the identifier column.
const struct {
    eBatchTableType id;
    const char *box;
} kBoxes[] = {
    {BATCH_COLUMN_IP, "checkBox_IP"},
    {BATCH_COLUMN_ID, "checkBox_ID"},
    {BATCH_COLUMN_MAC, "checkBox_MAC"},
    {BATCH_COLUMN_PLATFORM, "checkBox_Platform"},
    {BATCH_COLUMN_STATUS, "checkBox_Status"},
    {BATCH_COLUMN_P2P, "checkBox_P2P"},
    {BATCH_COLUMN_P2PID, "checkBox_P2P"},
    {BATCH_COLUMN_NAME, "checkBox_Name"},
    {BATCH_COLUMN_SENSOR, "checkBox_Sensor"},
    {BATCH_COLUMN_CPU, "checkBox_CPU"},
    {BATCH_COLUMN_CHANNEL, "checkBox_Channel"},
    {BATCH_COLUMN_WIFIIP, "checkBox_WifiIp"},
    {BATCH_COLUMN_ONLINE, "checkBox_Online"},
    {BATCH_COLUMN_HUMAN, "checkBox_Human"},
    {BATCH_COLUMN_IPADAPTIVE, "checkBox_IP_Adaptive"},
    {BATCH_COLUMN_AUDIO, "checkBox_Audio"},
    {BATCH_COLUMN_RTSP, "checkBox_RTSP"},
    {BATCH_COLUMN_WEB, "checkBox_WEB"},
    {BATCH_COLUMN_KERNEL, "checkBox_Kernel"},
    {BATCH_COLUMN_WEBVER, "checkBox_WebVer"},
    {BATCH_COLUMN_PTZ, "checkBox_Ptz"},
    {BATCH_COLUMN_MAXHEIGHT, "checkBox_MaxHeight"},
    {BATCH_COLUMN_DHCP, "checkBox_DHCP"},
};

// Columns every table shows, whatever their boxes say.
const eBatchTableType kAlwaysShown[] = {BATCH_COLUMN_CHECK, BATCH_COLUMN_IP, BATCH_COLUMN_PREVIEW,
                                        BATCH_COLUMN_MAC, BATCH_COLUMN_PLATFORM};

// Boxes offered only in the extended mode.
const char *const kExtendedBoxes[] = {"checkBox_Sensor", "checkBox_CPU",    "checkBox_Audio",
                                      "checkBox_RTSP",   "checkBox_WEB",    "checkBox_Kernel",
                                      "checkBox_WebVer", "checkBox_Ptz",    "checkBox_MaxHeight"};
const int kExtendedCustomization = 1;

}  // namespace

QVexTableHeaderStyleDialog::QVexTableHeaderStyleDialog(QWidget *parent)
    : QMoveDialog(parent), ui_(new Ui::QVexTableHeaderStyleDialog) {
    ui_->setupUi(this);
    InitConnect();
}

QVexTableHeaderStyleDialog::~QVexTableHeaderStyleDialog() { delete ui_; }

void QVexTableHeaderStyleDialog::InitConnect() {
    connect(ui_->Close, &QAbstractButton::clicked, this, &QVexTableHeaderStyleDialog::OnButtonClose);
    connect(ui_->OK, &QAbstractButton::clicked, this, &QVexTableHeaderStyleDialog::OnButtonAffirm);
    connect(ui_->Cancel, &QAbstractButton::clicked, this, &QVexTableHeaderStyleDialog::OnButtonClose);
    // Keeps keyboard focus off the close button, so Tab passes it by.
    ui_->Close->setFocusPolicy(Qt::NoFocus);
    const bool extended = g_SettingManage.GetValue(BASIC_CUSTOMIZATION).toInt() == kExtendedCustomization;
    // The boxes are hidden, not removed, so the lookups by name in LoadHeaderStyle and
    // OnButtonAffirm still find them.
    for (const char *name : kExtendedBoxes)
        findChild<QCheckBox *>(name)->setVisible(extended);
}

void QVexTableHeaderStyleDialog::LoadHeaderStyle() {
    flags_ = ReadTableHead();
    for (const auto &entry : kBoxes) {
        // A column missing from the map reads as 0 and starts unticked. A stored value other than
        // 0 or 1 also unticks its box.
        if (entry.id != BATCH_COLUMN_P2PID)  // the P2P box shows the button column
            findChild<QCheckBox *>(entry.box)->setChecked(flags_.value(entry.id) == 1);
    }
}

void QVexTableHeaderStyleDialog::OnButtonAffirm() {
    // checkBox_P2P is read twice, so both P2P columns leave with the same value: a stored 1 for
    // the button column and 0 for the identifier become 1 and 1 if the box stays ticked.
    for (const auto &entry : kBoxes)
        flags_[entry.id] = findChild<QCheckBox *>(entry.box)->isChecked() ? 1 : 0;
    // Has to follow the loop over the boxes, so that an unticked IP, MAC or platform box is
    // overridden.
    for (eBatchTableType id : kAlwaysShown)
        flags_[id] = 1;
    EmitHeaderStyle(flags_);
    OnButtonClose();
}

// OK ends here too, so the dialog's result is the same for OK and Cancel; the event is what tells
// them apart.
void QVexTableHeaderStyleDialog::OnButtonClose() { reject(); }

void QVexTableHeaderStyleDialog::paintEvent(QPaintEvent *) { PaintStandardFrame(this); }
