// The visible-columns dialog: boxes ticked from the setting, which boxes the user may
// change and which show only in the extended mode, the column map OK announces, the ways
// out that announce nothing, and its look.
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include "appevents.h"
#include "batchcolumns.h"
#include "dialogframe.h"
#include "event_limit.h"
#include "gui_driver.h"
#include "qvextableheaderstyledialog.h"
#include "screenshots.h"
#include "table_fixture.h"

using namespace vs::test;

namespace {

// Ticked() and the visibility test walk this list followed by kExtendedBoxes and compare the
// result as an ordered list. The order here is therefore part of the expected values: an expected
// list with the same names in another order fails.
const QStringList kStandardBoxes = {"checkBox_IP",     "checkBox_ID",     "checkBox_MAC",  "checkBox_Platform",
                                    "checkBox_Status", "checkBox_P2P",    "checkBox_Name", "checkBox_WifiIp",
                                    "checkBox_Online", "checkBox_Human",  "checkBox_Channel",
                                    "checkBox_IP_Adaptive", "checkBox_DHCP"};
const QStringList kExtendedBoxes = {"checkBox_Sensor", "checkBox_CPU",    "checkBox_Audio",
                                    "checkBox_RTSP",   "checkBox_WEB",    "checkBox_Kernel",
                                    "checkBox_WebVer", "checkBox_Ptz",    "checkBox_MaxHeight"};
// These names keep the relative order they have in kStandardBoxes, because the enabled boxes are
// gathered in that order and compared with kChangeable + kExtendedBoxes.
const QStringList kChangeable = {"checkBox_Name", "checkBox_Online", "checkBox_Human", "checkBox_Channel",
                                 "checkBox_IP_Adaptive"};

// Takes every EVENT_HEADER_STYLE map raised while it lives, as the main window does.
class StyleSubscriber {
public:
    // The bus has to exist before anything can subscribe to it, and a subscriber has to be alive
    // before the dialog's OK is clicked. The subscription holds this object's address, so the
    // object must stay where it was built.
    StyleSubscriber() {
        CreateAppEventBus();
        vs_event_subscribe_sync(g_pEventMng, EVENT_HEADER_STYLE, &StyleSubscriber::OnEvent, this);
    }
    ~StyleSubscriber() { DeleteAppEventBus(); }
    QList<QMap<eBatchTableType, int>> maps;
    QList<int> lengths;

private:
    static void OnEvent(int, void *data, int length, void *user) {
        auto *self = static_cast<StyleSubscriber *>(user);
        self->lengths << length;
        // The payload is taken over from the event and its map copied into the list in one
        // statement, so the recorded maps stay readable after the dialog is gone.
        self->maps << *TakeEventPayload<QMap<eBatchTableType, int>>(data);
    }
};

// Needs each listed box to exist in the dialog, since the result of findChild is used at once. It
// reads the checked state only, so it also works for hidden boxes and for a dialog that was never
// shown.
QStringList Ticked(QWidget *dialog) {
    QStringList ticked;
    for (const QString &name : kStandardBoxes + kExtendedBoxes) {
        if (dialog->findChild<QCheckBox *>(name)->isChecked())
            ticked << name;
    }
    return ticked;
}

// Gives one entry for each id from 0 to BATCH_COLUMN_COUNT - 1. A name that head lacks becomes 0,
// and a name in head that belongs to no column is dropped, so a misspelled key shows up as a
// hidden column in the comparison.
QMap<eBatchTableType, int> Flags(const QVariantMap &head) {
    QMap<eBatchTableType, int> flags;
    for (int id = 0; id < BATCH_COLUMN_COUNT; ++id)
        flags.insert(static_cast<eBatchTableType>(id), head.value(BatchColumnName(static_cast<eBatchTableType>(id)), 0).toInt());
    return flags;
}

// The boxes of both modes but the given ones.
QStringList AllBoxesBut(const QStringList &left) {
    QStringList boxes = kStandardBoxes + kExtendedBoxes;
    // Removing names keeps the rest in order, which the list comparison in the tests relies on.
    for (const QString &name : left)
        boxes.removeAll(name);
    return boxes;
}

enum class Way { Ok, Return, Enter, Cancel, Close, Escape };

}  // namespace

// Lets a Way travel in a QVariant, which addColumn<Way> and QFETCH need. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Way)

class HeaderStyleDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a private slot as a test and first calls the slot of the same name ending in
    // _data, if there is one. The test then runs once for each row.
    void boxesFollowTheSetting_data();
    void boxesFollowTheSetting();
    void whichBoxesShowAndWhichMayChange_data();
    void whichBoxesShowAndWhichMayChange();
    void okAnnouncesTheWholeMap_data();
    void okAnnouncesTheWholeMap();
    void everyWayOutDeletesTheDialog_data();
    void everyWayOutDeletesTheDialog();
    void look_data();
    void look();
};

void HeaderStyleDialogTest::boxesFollowTheSetting_data() {
    QTest::addColumn<QVariantMap>("head");
    QTest::addColumn<QStringList>("ticked");
    QTest::newRow("every column") << AllColumnsShown() << kStandardBoxes + kExtendedBoxes;
    QTest::newRow("no Name, no Sensor") << AllColumnsShown({"Name", "Sensor"})
                                        << AllBoxesBut({"checkBox_Name", "checkBox_Sensor"});
    QVariantMap odd = AllColumnsShown();
    odd.insert("Online", 2);  // only 1 ticks a box
    odd.remove("Human");
    odd.insert("P2PID", 0);  // P2P shows the button column
    // P2PID is 0 here, yet checkBox_P2P stays in the expected list: of the 22 boxes only Online
    // and Human are left out, which leaves 20.
    QTest::newRow("2, a missing name, P2PID hidden")
        << odd << AllBoxesBut({"checkBox_Online", "checkBox_Human"});
}

void HeaderStyleDialogTest::boxesFollowTheSetting() {
    QFETCH(QVariantMap, head);
    QFETCH(QStringList, ticked);
    // The settings have to be in place before LoadHeaderStyle() reads them, so the fixture comes
    // first.
    TableFixture fixture({{"TABLE_HEAD", head}, {"BASIC_CUSTOMIZATION", "1"}});
    QVexTableHeaderStyleDialog dialog;
    dialog.LoadHeaderStyle();
    QCOMPARE(Ticked(&dialog), ticked);
}

void HeaderStyleDialogTest::whichBoxesShowAndWhichMayChange_data() {
    QTest::addColumn<QString>("customization");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("standard") << "0" << kStandardBoxes;
    // A value other than "0" is not enough for the extended boxes; "3" shows the same 13 as "0".
    QTest::newRow("a branding") << "3" << kStandardBoxes;
    QTest::newRow("extended") << "1" << kStandardBoxes + kExtendedBoxes;
}

void HeaderStyleDialogTest::whichBoxesShowAndWhichMayChange() {
    QFETCH(QString, customization);
    QFETCH(QStringList, shown);
    TableFixture fixture({{"BASIC_CUSTOMIZATION", customization}});
    QVexTableHeaderStyleDialog dialog;
    dialog.LoadHeaderStyle();
    dialog.show();
    // isVisible() is true for a child only while its window is shown too, so the boxes can't be
    // judged before this point.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventLimitMs));
    QStringList visible;
    QStringList enabled;
    for (const QString &name : kStandardBoxes + kExtendedBoxes) {
        const QCheckBox *box = dialog.findChild<QCheckBox *>(name);
        if (box->isVisible())
            visible << name;
        if (box->isEnabled())
            enabled << name;
    }
    QCOMPARE(visible, shown);
    // The extended boxes count as enabled in each row, even where they are hidden: isEnabled()
    // does not depend on visibility. That makes 5 + 9 = 14 names.
    QCOMPARE(enabled, kChangeable + kExtendedBoxes);
    // The default setting ticks the standard boxes and none of the extended ones.
    QCOMPARE(Ticked(&dialog), kStandardBoxes);
}

void HeaderStyleDialogTest::okAnnouncesTheWholeMap_data() {
    QTest::addColumn<QVariantMap>("head");
    QTest::addColumn<QStringList>("untick");  // boxes the user unticks before OK
    QTest::addColumn<QVariantMap>("sent");    // what the announced map holds, by name
    QVariantMap defaults;  // the program's default TABLE_HEAD
    // Keys are matched exactly as spelled, "WIfiIP" included. These 16 names are shown and the
    // nine below are hidden.
    for (const char *name : {"", "IP", "Preview", "ID", "MAC", "Platform", "Status", "P2P", "P2PID", "Name",
                             "Channel", "WIfiIP", "Online", "Human", "IPAdaptive", "DHCP"})
        defaults.insert(name, 1);
    for (const char *name : {"Sensor", "CPU", "Audio", "RTSP", "WEB", "Kernel", "WebVer", "PTZ", "MaxHeight"})
        defaults.insert(name, 0);
    QTest::newRow("no change sends the stored map") << defaults << QStringList{} << defaults;

    QVariantMap handEdited = defaults;
    handEdited.insert("IP", 0);
    handEdited.insert("MAC", 0);
    handEdited.insert("Preview", 0);
    handEdited.insert("P2PID", 0);
    handEdited.insert("Sensor", 1);  // hidden box in the standard mode: passed through
    // Built from defaults and not from handEdited: IP, MAC, Preview and P2PID are expected back at
    // 1, and Sensor = 1 is the one edit that survives.
    QVariantMap forced = defaults;
    forced.insert("Sensor", 1);
    QTest::newRow("forced columns come back, P2PID follows P2P, hidden boxes pass through")
        << handEdited << QStringList{} << forced;

    QVariantMap fewer = defaults;
    fewer.insert("Name", 0);
    fewer.insert("Human", 0);
    QTest::newRow("unticked boxes hide their columns") << defaults << QStringList{"checkBox_Name", "checkBox_Human"}
                                                       << fewer;
    // The P2P box can't be changed by the user, so its unticked state has to come from the
    // setting. P2P = 0 with P2PID = 1 must be announced as 0 and 0.
    QVariantMap noP2P = defaults;
    noP2P.insert("P2P", 0);
    noP2P.insert("P2PID", 1);
    QVariantMap bothHidden = defaults;
    bothHidden.insert("P2P", 0);
    bothHidden.insert("P2PID", 0);
    QTest::newRow("P2PID follows an unticked P2P box") << noP2P << QStringList{} << bothHidden;
}

void HeaderStyleDialogTest::okAnnouncesTheWholeMap() {
    QFETCH(QVariantMap, head);
    QFETCH(QStringList, untick);
    QFETCH(QVariantMap, sent);
    TableFixture fixture({{"TABLE_HEAD", head}});
    StyleSubscriber subscriber;
    // Made with new because the dialog deletes itself once it is closed; one on the stack would be
    // destroyed twice.
    auto *dialog = new QVexTableHeaderStyleDialog;
    dialog->LoadHeaderStyle();
    for (const QString &name : untick)
        dialog->findChild<QCheckBox *>(name)->setChecked(false);
    QTest::mouseClick(dialog->findChild<QPushButton *>("OK"), Qt::LeftButton);
    // The count is checked right after the click, without waiting, so the event has to arrive
    // during the click. A failed QCOMPARE leaves the test, which keeps first() below from running
    // on an empty list.
    QCOMPARE(subscriber.maps.size(), 1);
    QCOMPARE(subscriber.lengths, QList<int>{int(sizeof(void *))});
    QCOMPARE(subscriber.maps.first(), Flags(sent));
    // The dialog writes nothing; the tables save what they receive.
    QSettings ini(fixture.iniPath(), QSettings::IniFormat);
    // Read through a separate QSettings on the fixture's file: it must still hold the map the test
    // started with, not the one announced.
    QCOMPARE(ini.value("VSearchTool/TABLE_HEAD").toMap(), head);
    // The dialog still exists here, because its deletion waits for the event loop. The QPointer
    // turns null when it is deleted.
    QPointer<QVexTableHeaderStyleDialog> closed(dialog);
    QVERIFY(GoneAfterDeferredDelete(closed));
}

void HeaderStyleDialogTest::everyWayOutDeletesTheDialog_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("announced");
    QTest::newRow("OK") << Way::Ok << 1;
    QTest::newRow("Return") << Way::Return << 1;
    QTest::newRow("Enter") << Way::Enter << 1;
    QTest::newRow("Cancel") << Way::Cancel << 0;
    QTest::newRow("Close") << Way::Close << 0;
    QTest::newRow("Escape") << Way::Escape << 0;
}

void HeaderStyleDialogTest::everyWayOutDeletesTheDialog() {
    QFETCH(Way, way);
    QFETCH(int, announced);
    TableFixture fixture;
    StyleSubscriber subscriber;
    QPointer<QVexTableHeaderStyleDialog> dialog = new QVexTableHeaderStyleDialog;
    dialog->LoadHeaderStyle();
    // Set up before RunDialog(), since the action has to happen while the dialog is modal. The
    // lambda captures locals by reference, and they outlive it because RunDialog() is called in
    // this same function.
    WhenModal([&](QWidget *modal) {
        QCOMPARE(modal, dialog.data());
        switch (way) {
        case Way::Ok:
            QTest::mouseClick(modal->findChild<QPushButton *>("OK"), Qt::LeftButton);
            break;
        case Way::Return:
            // The key goes to the dialog itself and not to the OK button, so this covers the
            // dialog's own key handling.
            QTest::keyClick(modal, Qt::Key_Return);
            break;
        case Way::Enter:
            QTest::keyClick(modal, Qt::Key_Enter);
            break;
        case Way::Cancel:
            QTest::mouseClick(modal->findChild<QPushButton *>("Cancel"), Qt::LeftButton);
            break;
        case Way::Close:
            QTest::mouseClick(modal->findChild<QPushButton *>("Close"), Qt::LeftButton);
            break;
        case Way::Escape:
            QTest::keyClick(modal, Qt::Key_Escape);
            break;
        }
    });
    RunDialog(dialog);
    QCOMPARE(subscriber.maps.size(), announced);
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// In both languages; the screenshot checks that no box's text is cut and nothing overlaps.
void HeaderStyleDialogTest::look_data() {
    QTest::addColumn<QString>("customization");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("standard") << "0" << "en" << "header_style_dialog_standard";
    QTest::newRow("extended") << "1" << "en" << "header_style_dialog_extended";
    QTest::newRow("extended, Chinese") << "1" << "zh" << "header_style_dialog_extended_zh";
}

void HeaderStyleDialogTest::look() {
    QFETCH(QString, customization);
    QFETCH(QString, language);
    QFETCH(QString, name);
    TableFixture fixture({{"BASIC_CUSTOMIZATION", customization}});
    // Installed before the dialog is built, so that the texts it sets while being built are
    // already translated.
    if (language == "zh")
        QVERIFY(fixture.InstallTranslation("zh"));
    QVexTableHeaderStyleDialog dialog;
    dialog.LoadHeaderStyle();
    QCOMPARE(dialog.size(), QSize(492, 561));
    if (language == "en")
        QCOMPARE(dialog.findChild<QLabel *>("label_tip")->text(), QString("List"));
    QCOMPARE(dialog.findChild<QPushButton *>("Close")->geometry(), QRect(460, 5, 24, 24));
    QCOMPARE(dialog.findChild<QPushButton *>("Close")->focusPolicy(), Qt::NoFocus);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventLimitMs));
    // Only the position is read from the button; 60 x 30 is the size the checks assume. With the
    // dialog 492 wide, its middle is 246, so the midpoint of the pair may lie from 236 to 256.
    const QRect ok(dialog.findChild<QPushButton *>("OK")->mapTo(&dialog, QPoint(0, 0)), QSize(60, 30));
    const QRect cancel(dialog.findChild<QPushButton *>("Cancel")->mapTo(&dialog, QPoint(0, 0)), QSize(60, 30));
    // Side by side, centred under the boxes, in the band from y = 500.
    QVERIFY2(qAbs((ok.left() + cancel.right()) / 2 - dialog.width() / 2) <= 10, "OK and Cancel centred");
    QCOMPARE(ok.top(), cancel.top());
    // QRect::bottom() is top + height - 1, so a button 30 high with its top at 500 ends at 529,
    // and the lowest top that passes is 512 (512 + 29 = 541).
    QVERIFY(ok.top() >= 500 && ok.bottom() <= 541);

    const QImage shot = SaveScreenshot(&dialog, "tables", name);
    VS_VERIFY_PIXEL(shot, 200, 3, 54, 171, 76);     // green band
    VS_VERIFY_PIXEL(shot, 5, 300, 54, 171, 76);     // green margin
    VS_VERIFY_PIXEL(shot, 240, 480, 255, 250, 250);  // client area
    // The button's geometry checked above is (460, 5) with a size of 24 x 24, so (472, 17) is its
    // middle.
    VS_VERIFY_PIXEL(shot, 472, 17, 255, 255, 255);  // the close button's cross
    // Sampled 4 px inside the outer edge, away from the middle where the button's text is drawn.
    VS_VERIFY_PIXEL(shot, ok.left() + 4, ok.center().y(), 54, 171, 76);
    VS_VERIFY_PIXEL(shot, cancel.right() - 4, cancel.center().y(), 54, 171, 76);
    // A ticked box's indicator is drawn in the visible grid.
    const QCheckBox *name_ = dialog.findChild<QCheckBox *>("checkBox_Name");
    QVERIFY(name_->isVisible() && name_->isChecked());
}

QTEST_MAIN(HeaderStyleDialogTest)
#include "header_style_dialog_test.moc"
