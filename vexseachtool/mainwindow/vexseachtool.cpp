// Construction, wiring and the frame of the main window.
#include "vexseachtool.h"

#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QDialog>
#include <QListView>
#include <QMenu>
#include <QMutexLocker>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include "appevents.h"
#include "devicebatch.h"
#include "qaffirmdialog.h"
#include "qdevicelist.h"
#include "qsettingmanage.h"
#include "qvexabout.h"
#include "qvexbatchtablewidget.h"
#include "qvexdialogfactory.h"
#include "qvexlogtablewidget.h"
#include "ui_vexseachtool.h"
#include "vexlog.h"

namespace {

// The timer is armed while the window is being built, but it can fire only once the event loop
// runs, so the first search never starts inside the constructor.
const int kFirstSearchDelayMs = 100;
// The Code field's default for cameras and ONVIF devices, and for customisation 2.
const char *const kDefaultCode = "telos";
const char *const kPemoraCode = "415263";

// Values of the BASIC_CUSTOMIZATION setting. An unset or non-numeric setting becomes 0 through
// toInt, which matches none of these and gets the default branding; CUSTOM_EXTENDED gets the
// default branding too and differs in its menu.
enum eCustomization {
    CUSTOM_EXTENDED = 1,  // more Tool menu entries
    CUSTOM_PEMORA = 2,
    CUSTOM_TELMARO = 3,
};

}  // namespace

QString VexAppIcon(int customization) {
    switch (customization) {
    case CUSTOM_TELMARO: return ":/VexSeachTool/TB.ico";
    case CUSTOM_PEMORA: return ":/VexSeachTool/logo_pemo.ico";
    default: return ":/VexSeachTool/Vex_ico.ico";
    }
}

// The customisation is read before anything else in the body, because the title here and the logo,
// Tool menu and Code field set up by Init depend on it. Init comes last, as it connects the
// widgets that setupUi has created.
VexSeachTool::VexSeachTool(DeviceSdk *sdk, QWidget *parent)
    : QMoveWidget(parent),
      m_pSdk(sdk),
      m_pDialogs(&ProgramDialogFactory()),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_pBatch(std::make_unique<DeviceBatch>(sdk)) {
    m_nCustomization = g_SettingManage.GetValue(BASIC_CUSTOMIZATION).toInt();
    ui = new Ui::VexSeachToolClass;
    ui->setupUi(this);

    if (m_nCustomization == CUSTOM_TELMARO)
        ui->label_tip->setText(tr("Telmaro Search Tool ") + VEX_TOOL_VERSION);
    else if (m_nCustomization == CUSTOM_PEMORA)
        ui->label_tip->setText(tr("Pemora high-tech amber sky series configuration tools ") + VEX_TOOL_VERSION);
    else
        ui->label_tip->setText(tr("Search Tool ") + VEX_TOOL_VERSION);

    const QRect screen = QApplication::primaryScreen()->geometry();
    // Eight tenths of the primary screen, multiplied before dividing so that the integers keep
    // their value: 1920 x 1080 gives 1536 x 864, while 8 / 10 on its own would be 0. Init ends by
    // maximising the window, so this is the size a later restore returns to.
    resize(screen.width() * 8 / 10, screen.height() * 8 / 10);

    m_pDeviceList = new QDeviceList(m_pSdk, this);
    Init();
}

// StopWorkers runs here even if it was called before. It still reads the tables through ui, so ui
// is deleted after it. Deleting ui frees just the structure of pointers; the widgets themselves
// are children of the window and go with the QWidget base.
VexSeachTool::~VexSeachTool() {
    VEX_LOG_TRACE("VexSeachTool::~VexSeachTool()\n");
    StopWorkers();
    delete ui;
}

// The search for dialogs stays at direct children on purpose. A dialog nested in another is
// deleted with its parent, so a recursive list would hold a dangling pointer by the time
// qDeleteAll reached it. On a second call there are no dialogs left and the list pointer is null.
void VexSeachTool::StopWorkers() {
    // The dialogs it opened may hold devices of the SDK (a live preview its stream and its
    // login): they end first, while the store and the SDK are still there.
    qDeleteAll(findChildren<QDialog *>(QString(), Qt::FindDirectChildrenOnly));
    // The list is deleted here instead of being left to the destruction of child objects, which
    // would come after the batch and the event subscriptions have gone. Clearing the pointer turns
    // the delete of a repeated call into a no-op.
    delete m_pDeviceList;
    m_pDeviceList = nullptr;
    m_pBatch->Stop();
    UninitEvent();
    // A table's last row count must not reach a window on its way out.
    for (QVexBatchTableWidget *table : {ui->tableWidget_seekIPC, ui->tableWidget_seekNVR, ui->tableWidget_seekONVIF})
        disconnect(table, nullptr, this, nullptr);
}

// The window resolves null to the program's own factory at once, so m_pDialogs can be used without
// a check. The tables get the argument as it came, so null reaches them as null and not as the
// window's substitute.
void VexSeachTool::SetDialogFactory(QVexDialogFactory *factory) {
    m_pDialogs = factory != nullptr ? factory : &ProgramDialogFactory();
    for (QVexBatchTableWidget *table : {ui->tableWidget_seekIPC, ui->tableWidget_seekNVR, ui->tableWidget_seekONVIF})
        table->SetDialogFactory(factory);
}

// An empty function is replaced by the system clock, because calling an empty std::function
// throws. m_clock can therefore be called without a test.
void VexSeachTool::SetClock(std::function<QDateTime()> clock) {
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

void VexSeachTool::WaitForDeviceCommands() { m_pBatch->Wait(); }

// The order matters: the tables are connected before InitEvent subscribes to the bus, so an event
// raised from another thread right after the subscription finds its receivers in place. The
// credentials copy is likewise filled by InitUi before a password request can arrive.
void VexSeachTool::Init() {
    InitUi();
    InitMenu();
    InitTableConnect();
    InitButtonConnect();
    InitBatchConnect();
    InitEvent();

    // These numbers equal the indexes of the device-type combo. The command signals are connected
    // to all three tables, and a command names the one it is meant for by putting SearchType()
    // into nTableType, so the two numberings have to stay the same.
    ui->tableWidget_seekIPC->SetTableType(0);
    ui->tableWidget_seekNVR->SetTableType(1);
    ui->tableWidget_seekONVIF->SetTableType(2);
    ui->tabWidget_seek->setCurrentIndex(0);
    ui->tabWidget_seek->update();
    connect(ui->pushButton_zoom, &QPushButton::clicked, this, &VexSeachTool::OnButtonZoomTable);
    m_pAutoSearchTimer = nullptr;
    QTimer::singleShot(kFirstSearchDelayMs, this, &VexSeachTool::OnButtonSearch);
    RecvTimerInit();
    ui->LogtableWidget->hide();
    // The new window is not maximised yet, so this toggle takes its showMaximized branch.
    // Construction therefore also makes the window visible.
    OnButtonMax();
}

void VexSeachTool::InitUi() {
    if (m_nCustomization == CUSTOM_TELMARO)
        ui->label_logo->setPixmap(QPixmap(":/VexSeachTool/TB_48x48.png"));
    else if (m_nCustomization == CUSTOM_PEMORA)
        ui->label_logo->setPixmap(QPixmap(":/VexSeachTool/logo_pemo.png"));
    else
        ui->label_logo->setPixmap(QPixmap(":/VexSeachTool/Vex_ico.ico"));

    connect(ui->pushButton_Min, &QPushButton::clicked, this, &VexSeachTool::OnButtonMin);
    connect(ui->pushButton_Max, &QPushButton::clicked, this, &VexSeachTool::OnButtonMax);
    connect(ui->pushButton_Close, &QPushButton::clicked, this, &VexSeachTool::OnButtonClose);

    ui->checkBox_Auto_Search->setChecked(false);
    // The clicked signal, unlike toggled, is not emitted by setChecked, so code that changes the
    // box does not run this handler; a click by the user does.
    connect(ui->checkBox_Auto_Search, &QCheckBox::clicked, this, &VexSeachTool::RecvTimerInit);

    // Each index is chosen before its handler is connected, so building the window runs
    // no handler.
    ui->comboBox_interval->setView(new QListView(ui->comboBox_interval));
    ui->comboBox_interval->setCurrentIndex(1);
    connect(ui->comboBox_interval, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VexSeachTool::RecvTimeChange);

    ui->label_nvrDeviceNumber->hide();
    ui->label_onvifDeviceNumber->hide();

    // A change of search type searches first and sets the controls second.
    ui->comboBox_Devicetype->setView(new QListView(ui->comboBox_Devicetype));
    connect(ui->comboBox_Devicetype, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VexSeachTool::OnButtonSearch);
    // Qt calls slots in the order in which they were connected, so swapping this connection with
    // the one above would reverse the sequence. The new index arrives here as the type.
    connect(ui->comboBox_Devicetype, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VexSeachTool::SetButtonStatus);

    connect(ui->SearchButton, &QPushButton::clicked, this, &VexSeachTool::OnButtonSearch);
    connect(ui->pushButton_selRev, &QPushButton::clicked, this, &VexSeachTool::OnButtonSelRev);

    // The first call fills the copy before any edit, so a credentials request has an answer from
    // the start. The textChanged signal also fires for setText, unlike textEdited, so the codes
    // filled in by SetButtonStatus and InitBatchConnect reach the copy as well.
    RememberCredentials();
    connect(ui->lineEdit_username, &QLineEdit::textChanged, this, &VexSeachTool::RememberCredentials);
    connect(ui->lineEdit_password, &QLineEdit::textChanged, this, &VexSeachTool::RememberCredentials);

    // The side panel keeps its width: in a narrower window it scrolls, and the panel grows
    // by the scroll bar's height while the bar shows, so the bar covers none of its buttons.
    // The bar shows exactly while there is something to scroll, decided here together with
    // the height and after the area's own layout pass (which announces the range and would
    // undo a policy changed inside it): left to the area, a bar shown at a narrower size
    // stayed at a width with nothing to scroll and covered the buttons.
    QScrollBar *sideBar = ui->scrollArea_side->horizontalScrollBar();
    // The height is read once and captured, because setFixedHeight below also changes
    // maximumHeight. With a height of 200 and a bar of 12, the panel goes to 212 and back to 200;
    // reading the maximum again on each call would give 212, then 224, and so on.
    const int sideHeight = ui->frame_current->maximumHeight();
    const auto fitSideBar = [this, sideBar, sideHeight] {
        const bool scrolls = sideBar->maximum() > sideBar->minimum();
        ui->frame_current->setFixedHeight(sideHeight + (scrolls ? sideBar->sizeHint().height() : 0));
        ui->scrollArea_side->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    };
    // The range signal comes only with a change, so the first state has to be set by hand.
    fitSideBar();
    // Passing the window as context drops a call that is still queued when the window is
    // destroyed; the function holds bare pointers to its widgets.
    connect(sideBar, &QScrollBar::rangeChanged, this, fitSideBar, Qt::QueuedConnection);
}

void VexSeachTool::InitMenu() {
    connect(ui->pushButton_Tool, &QPushButton::clicked, this, &VexSeachTool::OnButtonTool);

    // The setting is compared as text. A value other than "0" or "1" leaves the combo as the form
    // set it.
    const QString language = g_SettingManage.GetValue(BASIC_LANGUAGE).toString();
    if (language == "0")
        ui->comboBox_Language->setCurrentIndex(0);
    else if (language == "1")
        ui->comboBox_Language->setCurrentIndex(1);
    ui->comboBox_Language->setView(new QListView(ui->comboBox_Language));
    // Connected after the stored index has been applied; otherwise loading the setting could store
    // it again and ask for a restart while the window is being built.
    connect(ui->comboBox_Language, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VexSeachTool::OnLanguageChosen);

    connect(ui->pushButton_Help, &QPushButton::clicked, this, &VexSeachTool::OnButtonHelp);

    // Key 0 is the one OnButtonTool looks up. The menu and its actions have the window as parent
    // and are freed with it.
    auto *menu = new QMenu(this);
    m_mapMenu.insert(0, menu);
    // Takes handlers without parameters; the checked flag of the triggered signal is dropped by
    // the connection.
    const auto add = [this, menu](const QString &text, void (VexSeachTool::*slot)()) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        menu->addAction(action);
    };
    add(tr("Set DHCP"), &VexSeachTool::OnButtonDHCP);
    add(tr("Set Ip Adaptive"), &VexSeachTool::OnButtonIPAdaptive);
    add(tr("Set Audio"), &VexSeachTool::OnButtonAudioSet);
    add(tr("Sync Time"), &VexSeachTool::OnButtonSyncTime);
    add(tr("Set User"), &VexSeachTool::OnButtonUserSet);
    m_pSupLightAction = new QAction(tr("Set supplementary light"), this);
    connect(m_pSupLightAction, &QAction::triggered, this, &VexSeachTool::OnButtonSupLight);
    add(tr("Sound Alarm"), &VexSeachTool::OnButtonSoundAlarm);
    if (m_nCustomization == CUSTOM_EXTENDED)
        add(tr("PTZ Customization"), &VexSeachTool::OnButtonPTZ);
}

void VexSeachTool::InitTableConnect() {
    // Direct connections: a device event's command reaches the tables on the store's
    // thread, and each table only copies it onto its own worker.
    const std::pair<QVexBatchTableWidget *, QScrollBar *> tables[] = {
        {ui->tableWidget_seekIPC, ui->horizontalScrollBar_seekIPC},
        {ui->tableWidget_seekNVR, ui->horizontalScrollBar_seekNVR},
        {ui->tableWidget_seekONVIF, ui->horizontalScrollBar_seekONVIF}};
    for (const auto &[table, slider] : tables) {
        connect(this, &VexSeachTool::SendInputCommand, table, &QVexBatchTableWidget::RecvCommand,
                Qt::DirectConnection);
        // The request travels by reference and the table writes its answer into it. CheckedDevices
        // reads the answer as soon as emit returns, so this connection has to stay direct: a
        // queued one would return with the device list still empty.
        connect(this, &VexSeachTool::SendGetCommand, table, &QVexBatchTableWidget::RecvGetCommand,
                Qt::DirectConnection);
        connect(table, &QVexBatchTableWidget::SendCommand, this, &VexSeachTool::RecvOutputCommand,
                Qt::DirectConnection);
        table->SetScrollSlider(slider);
    }
    connect(this, &VexSeachTool::SendInputLogCommand, ui->LogtableWidget, &QVexLogTableWidget::RecvCommand,
            Qt::DirectConnection);
}

void VexSeachTool::InitButtonConnect() {
    ui->pushButton_Apply_IP->setText(tr("Apply"));
    connect(ui->pushButton_Apply_IP, &QPushButton::clicked, this, &VexSeachTool::OnButtonSetIP);

    const QString corners[] = {tr("LeftTop"), tr("LeftBottom"), tr("RightTop"), tr("RightBottom")};
    // The parameters follow the order of corners: left top, left bottom, right top, right bottom.
    // They share one type, so a swapped argument in a call compiles and shows up only as a wrong
    // label.
    const auto setCorners = [&corners](QRadioButton *leftTop, QRadioButton *leftBottom, QRadioButton *rightTop,
                                       QRadioButton *rightBottom) {
        leftTop->setText(corners[0]);
        leftBottom->setText(corners[1]);
        rightTop->setText(corners[2]);
        rightBottom->setText(corners[3]);
    };
    ui->checkBox_ChannelName->setText(tr("Name"));
    setCorners(ui->radioButton_ChannelName_LeftTop, ui->radioButton_ChannelName_LeftBottom,
               ui->radioButton_ChannelName_RightTop, ui->radioButton_ChannelName_RightBottom);
    ui->pushButton_Apply_OSD->setText(tr("Apply"));
    connect(ui->pushButton_Apply_OSD, &QPushButton::clicked, this, &VexSeachTool::OnButtonSetOSD);

    ui->checkBox_BPS->setText(tr("BPS"));
    setCorners(ui->radioButton_BPS_LeftTop, ui->radioButton_BPS_LeftBottom, ui->radioButton_BPS_RightTop,
               ui->radioButton_BPS_RightBottom);
    ui->pushButton_Apply_BPS->setText(tr("Apply"));
    connect(ui->pushButton_Apply_BPS, &QPushButton::clicked, this, &VexSeachTool::OnButtonSetBPS);

    ui->checkBox_Time->setText(tr("Time"));
    setCorners(ui->radioButton_Time_LeftTop, ui->radioButton_Time_LeftBottom, ui->radioButton_Time_RightTop,
               ui->radioButton_Time_RightBottom);
    ui->pushButton_Apply_Time->setText(tr("Apply"));
    connect(ui->pushButton_Apply_Time, &QPushButton::clicked, this, &VexSeachTool::OnButtonSetTime);

    ui->pushButton_Apply_Device->setText(tr("Apply"));
    connect(ui->pushButton_Apply_Device, &QPushButton::clicked, this, &VexSeachTool::OnButtonSetDeviceMsg);
    connect(ui->pushButton_Apply_Human, &QPushButton::clicked, this, &VexSeachTool::OnButtonSetHuman);
}

void VexSeachTool::InitBatchConnect() {
    connect(ui->pushButton_SetIP, &QPushButton::clicked, this, &VexSeachTool::OnButtonBatchSetIP);
    connect(ui->pushButton_Update, &QPushButton::clicked, this, &VexSeachTool::OnButtonUpdate);
    connect(ui->pushButton_Factory, &QPushButton::clicked, this, &VexSeachTool::OnButtonFactory);
    connect(ui->pushButton_Video, &QPushButton::clicked, this, &VexSeachTool::OnButtonVideo);
    connect(ui->pushButton_restart, &QPushButton::clicked, this, &VexSeachTool::OnButtonRestart);
    connect(ui->pushButton_maintenance, &QPushButton::clicked, this, &VexSeachTool::OnButtonMaintenance);
    connect(ui->pushButton_ListStyle, &QPushButton::clicked, this, &VexSeachTool::OnButtonActionTableHaeder);
    // SetButtonStatus first runs at a change of search type, so this customisation's code is
    // filled in here for the camera page the window starts with.
    if (m_nCustomization == CUSTOM_PEMORA)
        ui->lineEdit_password->setText(kPemoraCode);
}

// The callbacks are static functions and get the window back through the user pointer. The tables
// and the other widgets must already be connected when this runs.
void VexSeachTool::InitEvent() {
    vs_event_subscribe_sync(g_pEventMng, EVENT_DEVICE_ADD, OnDeviceAddEvent, this);
    vs_event_subscribe_sync(g_pEventMng, EVENT_DEVICE_DEL, OnDeviceDelEvent, this);
    vs_event_subscribe_sync(g_pEventMng, EVENT_DEVICE_UPDATE, OnDeviceUpdateEvent, this);
    vs_event_subscribe_sync(g_pEventMng, EVENT_ADD_LOG, OnAddLogEvent, this);
    vs_event_subscribe_sync(g_pEventMng, EVENT_GET_PASSWORD, OnGetPasswordEvent, this);
    vs_event_subscribe_sync(g_pEventMng, EVENT_HEADER_STYLE, OnHeaderStyleEvent, this);
}

// Mirrors InitEvent entry by entry, with the same event, function and user pointer. A subscription
// added there needs its counterpart here, or the bus keeps a pointer to a destroyed window.
void VexSeachTool::UninitEvent() {
    vs_event_unsubscribe(g_pEventMng, EVENT_DEVICE_ADD, OnDeviceAddEvent, this);
    vs_event_unsubscribe(g_pEventMng, EVENT_DEVICE_DEL, OnDeviceDelEvent, this);
    vs_event_unsubscribe(g_pEventMng, EVENT_DEVICE_UPDATE, OnDeviceUpdateEvent, this);
    vs_event_unsubscribe(g_pEventMng, EVENT_ADD_LOG, OnAddLogEvent, this);
    vs_event_unsubscribe(g_pEventMng, EVENT_GET_PASSWORD, OnGetPasswordEvent, this);
    vs_event_unsubscribe(g_pEventMng, EVENT_HEADER_STYLE, OnHeaderStyleEvent, this);
}

int VexSeachTool::SearchType() const { return ui->comboBox_Devicetype->currentIndex(); }

// Each known type overwrites the Code field, so a code typed for the previous type is lost; the
// user name stays. Cameras and ONVIF get the default code and NVRs an empty one. The side-panel
// controls, Video and maintenance are enabled for cameras alone.
void VexSeachTool::SetButtonStatus(int type) {
    const QString code = m_nCustomization == CUSTOM_PEMORA ? kPemoraCode : kDefaultCode;
    QTableWidget *table = nullptr;
    bool enable = false;
    switch (type) {
    case 0:
        ui->lineEdit_password->setText(code);
        enable = true;
        table = ui->tableWidget_seekIPC;
        break;
    case 1:
        ui->lineEdit_password->setText("");
        table = ui->tableWidget_seekNVR;
        break;
    case 2:
        ui->lineEdit_password->setText(code);
        table = ui->tableWidget_seekONVIF;
        break;
    // Qt reports index -1 when a combo loses its selection. Returning here changes nothing on
    // screen and keeps the null table from reaching the scroll calls below.
    default:
        VEX_LOG_ERR("SetButtonStatus error index = %d\n", type);
        return;
    }
    QWidget *const controls[] = {
        ui->pushButton_Video, ui->pushButton_maintenance, ui->pushButton_Apply_IP, ui->pushButton_Apply_OSD,
        ui->checkBox_ChannelName, ui->radioButton_ChannelName_LeftTop, ui->radioButton_ChannelName_RightTop,
        ui->radioButton_ChannelName_LeftBottom, ui->radioButton_ChannelName_RightBottom, ui->lineEdit_OSD,
        ui->pushButton_Apply_BPS, ui->checkBox_BPS, ui->radioButton_BPS_LeftTop, ui->radioButton_BPS_RightTop,
        ui->radioButton_BPS_LeftBottom, ui->radioButton_BPS_RightBottom, ui->pushButton_Apply_Time,
        ui->checkBox_Time, ui->radioButton_Time_LeftTop, ui->radioButton_Time_RightTop,
        ui->radioButton_Time_LeftBottom, ui->radioButton_Time_RightBottom, ui->lineEdit_DeviceType,
        ui->lineEdit_DeviceName, ui->pushButton_Apply_Device, ui->radioButton_HDetect_Close,
        ui->radioButton_HDetect_Open, ui->radioButton_HF_Detect_Close, ui->radioButton_HF_Detect_Open,
        ui->pushButton_Apply_Human};
    for (QWidget *control : controls)
        control->setEnabled(enable);
    // The page that comes into view starts at its first row and leftmost column, whatever position
    // it was left in.
    table->scrollToTop();
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->minimum());
}

// --- frame ---------------------------------------------------------------------------------

void VexSeachTool::OnButtonMin() { showMinimized(); }

void VexSeachTool::OnButtonMax() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    repaint();
}

// The answer -1 keeps the program running. Otherwise the event loop is asked to end; the window is
// not closed here, and its cleanup follows in StopWorkers and the destructor.
void VexSeachTool::OnButtonClose() {
    if (ShowAffirmDialog(tr("Determine system shutdown?")) == -1)
        return;
    Quit(0);
}

void VexSeachTool::OnButtonHelp() {
    auto *about = new QVexAbout(this);
    const QRect desktop = QApplication::desktop()->geometry();
    // Centres the dialog: one 400 wide on a 1920 wide desktop gets x = (1920 - 400) / 2 = 760.
    about->move((desktop.width() - about->width()) / 2, (desktop.height() - about->height()) / 2);
    about->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    about->exec();
}

void VexSeachTool::OnButtonAbout() { OnButtonHelp(); }

void VexSeachTool::OnButtonLanguage() {}

void VexSeachTool::OnButtonZoomTable() {
    // isHidden reflects the explicit hide() of the log itself; isVisible would also be false while
    // the window is not shown. The button text names what the next click does.
    if (ui->LogtableWidget->isHidden()) {
        ui->LogtableWidget->show();
        ui->pushButton_zoom->setText(tr("Hide"));
    } else {
        ui->LogtableWidget->hide();
        ui->pushButton_zoom->setText(tr("Show"));
    }
    repaint();
}

// Types 1 and 2 stop here with a tip, which is why the menu's own handlers do not refuse them
// again.
void VexSeachTool::OnButtonTool() {
    if (SearchType() == 1) {
        RecvTip(tr("NVR does not support this function"));
        return;
    }
    if (SearchType() == 2) {
        RecvTip(tr("ONVIF does not support this function"));
        return;
    }
    QMenu *menu = m_mapMenu.value(0);
    const QRect button = ui->pushButton_Tool->geometry();
    // The menu starts at the button's left edge, 50 pixels under its bottom: a bottom of 30 gives
    // y = 80 before the mapping to the screen. exec() without a position opens the menu where
    // move() put it.
    menu->move(mapToGlobal(QPoint(button.left(), button.bottom() + 50)));
    menu->exec();
}

void VexSeachTool::OnLanguageChosen(int index) {
    if (index != 0 && index != 1)
        return;
    // Stored before the question, so declining the restart still leaves the new language in the
    // settings.
    g_SettingManage.SetValue(BASIC_LANGUAGE, QString::number(index));
    if (ShowAffirmDialog(tr("Modify the language successfully, restart the program to take effect, whether to "
                            "restart immediately?")) == -1)
        return;
    Quit(1);
}

// Both modes only ask the event loop to end. Control comes back to the caller first, so code after
// Quit still runs with the window alive. quit() ends the loop with code 0, which differs from
// kRestartExitCode.
int VexSeachTool::Quit(int mode) {
    if (mode == 0) {
        QCoreApplication::quit();
    } else if (mode == 1) {
        hide();
        QCoreApplication::exit(kRestartExitCode);
    }
    return 0;
}

void VexSeachTool::resizeEvent(QResizeEvent *event) {
    QMoveWidget::resizeEvent(event);
    update();
}

void VexSeachTool::showEvent(QShowEvent *event) {
    // Qt normally maintains this flag itself; set here, it already reads true when the base
    // handler runs.
    setAttribute(Qt::WA_Mapped, true);
    QMoveWidget::showEvent(event);
}
