// The main window's form on a plain widget, without the window class: every named widget
// with its type, place, size, text and state, and the frames and layouts that hold them.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include "event_limit.h"
#include "qbasetabwidget.h"
#include "ui_vexseachtool.h"

namespace {

const QString kFullColon = QString(QChar(0xFF1A));

// "" when w matches the expected text and state, else what differs.
QString TextMismatch(QWidget *w, const QString &text) {
    QString actual;
    if (auto *label = qobject_cast<QLabel *>(w))
        actual = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        actual = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        actual = edit->text();
    else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        actual = items.join('|');
    }
    return actual == text ? QString() : QString("text %1, expected %2").arg(actual, text);
}

QStringList StateOf(QWidget *w) {
    QStringList state;
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (button->isCheckable())
            state << (button->isChecked() ? "checked" : "unchecked");
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->echoMode() == QLineEdit::Password)
        state << "password";
    if (auto *combo = qobject_cast<QComboBox *>(w))
        state << QString("index %1").arg(combo->currentIndex());
    if (!w->isEnabled())
        state << "disabled";
    return state;
}

}  // namespace

class MainWindowFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        form_ = new QWidget;
        ui_ = new Ui::VexSeachToolClass;
        ui_->setupUi(form_);
    }
    void cleanup() {
        delete ui_;
        delete form_;
    }

    void widgets_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("parentName");
        // The place in the parent for widgets placed freely; an empty rectangle with only the
        // size set for a widget of a fixed size in a layout; a null one when the layout sizes it.
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");
        const QRect laidOut;
        const auto fixedIn = [](int w, int h) { return QRect(0, 0, w, h).translated(-100000, -100000); };
        const auto row = [](const char *name, const char *type, const char *parent, QRect place, QString text,
                            QString state = QString()) {
            QTest::newRow(name) << type << parent << place << text << state;
        };
        row("label_logo", "QLabel", "frame_7", QRect(26, 7, 50, 46), "");
        row("label_tip", "QLabel", "frame_7", QRect(90, 5, 760, 51), "TextLabel");
        row("comboBox_Language", "QComboBox", "frame_10", fixedIn(80, 30), "Chinese|English", "index 0");
        row("pushButton_Help", "QPushButton", "frame_10", fixedIn(80, 30), "About");
        row("pushButton_Min", "QPushButton", "frame_9", fixedIn(24, 24), "");
        row("pushButton_Max", "QPushButton", "frame_9", fixedIn(24, 24), "", "checked");
        row("pushButton_Close", "QPushButton", "frame_9", fixedIn(24, 24), "");
        const char *tools[][2] = {{"pushButton_SetIP", "Set IP"}, {"pushButton_Update", "Update"},
                                  {"pushButton_Factory", "Factory"}, {"pushButton_Video", "Video Set"},
                                  {"pushButton_restart", "Restart"}, {"pushButton_maintenance", "Maintain"},
                                  {"pushButton_ListStyle", "List"}, {"pushButton_Tool", "Tool"}};
        const int toolX[] = {27, 149, 271, 393, 515, 637, 759, 880};
        for (int i = 0; i < 8; ++i)
            row(tools[i][0], "QPushButton", "frame_3", QRect(toolX[i], 13, 100, 34), tools[i][1]);
        row("label_user", "QLabel", "frame_3", QRect(27, 66, 61, 24), "User:");
        row("lineEdit_username", "QLineEdit", "frame_3", QRect(89, 60, 100, 30), "admin");
        // the labels end before their fields and hold their texts in both languages
        row("label_password", "QLabel", "frame_3", QRect(208, 67, 46, 21), "Code:");
        row("lineEdit_password", "QLineEdit", "frame_3", QRect(256, 60, 100, 30), "telos", "password");
        row("label_2", "QLabel", "frame_3", QRect(419, 68, 61, 16), "Type:");
        row("comboBox_Devicetype", "QComboBox", "frame_3", QRect(486, 60, 100, 30), "IPC|NVR|ONVIF", "index 0");
        row("SearchButton", "QPushButton", "frame_3", QRect(602, 60, 60, 30), "Search");
        row("label_3", "QLabel", "frame_3", QRect(675, 67, 31, 21), "All:");
        row("frame_5", "QFrame", "frame_3", QRect(707, 67, 81, 21), "");
        row("label_ipcDeviceNumber", "QLabel", "frame_5", laidOut, "0");
        row("label_nvrDeviceNumber", "QLabel", "frame_5", laidOut, "0");
        row("label_onvifDeviceNumber", "QLabel", "frame_5", laidOut, "0");
        row("label", "QLabel", "frame_5", laidOut, "Device");
        row("label_interval", "QLabel", "frame_3", QRect(884, 67, 44, 21), "Gap:");
        row("comboBox_interval", "QComboBox", "frame_3", QRect(931, 60, 100, 30), "5s|10s", "index 0");
        // 120 px wide rather than 100, so "Auto Search" is not clipped in the fonts the
        // program runs with here; the push button after it ends inside a 1366 px window.
        row("checkBox_Auto_Search", "QCheckBox", "frame_3", QRect(1051, 60, 120, 30), "Auto Search", "unchecked");
        row("pushButton_selRev", "QPushButton", "frame_3", QRect(1190, 60, 128, 30), "SelRev");
        for (const char *kind : {"IPC", "NVR", "ONVIF"}) {
            row(qPrintable(QString("tableWidget_seek%1").arg(kind)), "QVexBatchTableWidget",
                qPrintable(QString("tab_%1").arg(kind)), laidOut, "");
            row(qPrintable(QString("horizontalScrollBar_seek%1").arg(kind)), "QScrollBar",
                qPrintable(QString("tab_%1").arg(kind)), laidOut, "");
        }
        row("LogtableWidget", "QVexLogTableWidget", "frame_Main", laidOut, "");
        row("pushButton_zoom", "QPushButton", "frame_4", fixedIn(60, 24), "Show", "checked");

        // The side panel's places are those of the drawing, moved where it let widgets overlap
        // or cut their texts in the fonts the program runs with: the address labels right
        // aligned before their fields, each check box above its group of positions, each group
        // ten pixels inside its separators, the groups after the first overlay group shifted
        // right by 11, 24 and 37 pixels to make that room, and the device fields a few pixels
        // clear of their labels.
        row("label_IP", "QLabel", "widget_11", QRect(0, 14, 78, 20), "IP" + kFullColon);
        row("lineEdit_IP", "QLineEdit", "widget_11", QRect(82, 11, 128, 25), "");
        row("label_Mask", "QLabel", "widget_11", QRect(0, 48, 78, 20), "Mask" + kFullColon);
        row("lineEdit_mask", "QLineEdit", "widget_11", QRect(82, 45, 128, 25), "");
        row("label_Gateway", "QLabel", "widget_11", QRect(0, 80, 78, 20), "Gateway" + kFullColon);
        row("lineEdit_gateway", "QLineEdit", "widget_11", QRect(82, 77, 128, 25), "");
        row("pushButton_Apply_IP", "QPushButton", "widget_11", QRect(82, 110, 128, 30), "Apply");
        row("checkBox_ChannelName", "QCheckBox", "widget_11", QRect(240, 11, 80, 24), "Name" + kFullColon,
            "unchecked");
        row("lineEdit_OSD", "QLineEdit", "widget_11", QRect(330, 11, 128, 25), "");
        row("pushButton_Apply_OSD", "QPushButton", "widget_11", QRect(330, 110, 128, 30), "Apply");
        row("checkBox_BPS", "QCheckBox", "widget_11", QRect(511, 11, 80, 24), "BPS", "unchecked");
        row("pushButton_Apply_BPS", "QPushButton", "widget_11", QRect(593, 110, 128, 30), "Apply");
        row("checkBox_Time", "QCheckBox", "widget_11", QRect(776, 11, 80, 24), "Time", "unchecked");
        row("pushButton_Apply_Time", "QPushButton", "widget_11", QRect(858, 110, 128, 30), "Apply");
        row("label_DeviceType", "QLabel", "widget_11", QRect(1028, 17, 100, 20), "Device Type:");
        row("lineEdit_DeviceType", "QLineEdit", "widget_11", QRect(1136, 11, 116, 25), "");
        row("label_DeviceName", "QLabel", "widget_11", QRect(1028, 51, 100, 20), "Device Name:");
        row("lineEdit_DeviceName", "QLineEdit", "widget_11", QRect(1136, 45, 116, 25), "");
        row("pushButton_Apply_Device", "QPushButton", "widget_11", QRect(1117, 110, 128, 30), "Apply");
        row("label_HF_Detect", "QLabel", "widget_11", QRect(1278, 16, 81, 21), "HF Detect:");
        row("groupBox_4", "QGroupBox", "widget_11", QRect(1377, 11, 201, 30), "");
        row("radioButton_HDetect_Open", "QRadioButton", "groupBox_4", QRect(0, 0, 90, 24), "Open", "unchecked");
        row("radioButton_HDetect_Close", "QRadioButton", "groupBox_4", QRect(99, 0, 90, 24), "Close", "unchecked");
        row("label_HDetect", "QLabel", "widget_11", QRect(1278, 51, 81, 20), "HDetect:");
        row("groupBox_5", "QGroupBox", "widget_11", QRect(1378, 48, 200, 30), "");
        row("radioButton_HF_Detect_Open", "QRadioButton", "groupBox_5", QRect(0, 0, 90, 24), "Open", "unchecked");
        row("radioButton_HF_Detect_Close", "QRadioButton", "groupBox_5", QRect(98, 0, 90, 24), "Close",
            "unchecked");
        row("pushButton_Apply_Human", "QPushButton", "widget_11", QRect(1395, 110, 128, 30), "Apply");
        const int lineX[] = {225, 490, 755, 1020, 1266};
        for (int i = 0; i < 5; ++i)
            row(qPrintable(QString("line_%1").arg(5 + i)), "QFrame", "widget_11", QRect(lineX[i], 11, 1, 124), "");
        row("groupBox", "QGroupBox", "widget_11", QRect(235, 40, 245, 64), "");
        row("groupBox_3", "QGroupBox", "widget_11", QRect(500, 40, 245, 64), "");
        row("groupBox_2", "QGroupBox", "widget_11", QRect(765, 40, 245, 64), "");
    }

    void widgets() {
        QFETCH(QString, type);
        QFETCH(QString, parentName);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QString, state);
        QWidget *w = form_->findChild<QWidget *>(QTest::currentDataTag());
        QVERIFY2(w != nullptr, QTest::currentDataTag());
        QVERIFY2(w->inherits(qPrintable(type)), w->metaObject()->className());
        QCOMPARE(w->parentWidget()->objectName(), parentName);
        if (place.isNull()) {
            QVERIFY(w->parentWidget()->layout() != nullptr);
            QVERIFY(w->parentWidget()->layout()->indexOf(w) >= 0);
        } else if (place.left() < 0) {
            QCOMPARE(w->minimumSize(), place.size());
            QCOMPARE(w->maximumSize(), place.size());
        } else {
            QCOMPARE(w->geometry(), place);
        }
        const QString mismatch = TextMismatch(w, text);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(StateOf(w).join(','), state);
    }

    // The radio buttons of the three position groups: their cells, sizes and the exclusive
    // group they form.
    void positionGroups() {
        struct Group {
            const char *box;
            const char *prefix;
            int firstColumn;
        };
        for (const Group &g : {Group{"groupBox", "ChannelName", 0}, Group{"groupBox_3", "BPS", 0},
                               Group{"groupBox_2", "Time", 1}}) {
            auto *box = form_->findChild<QGroupBox *>(g.box);
            auto *grid = qobject_cast<QGridLayout *>(box->layout());
            QVERIFY(grid != nullptr);
            // Ten pixels of the gap went to the left column, so "LeftBottom" shows whole in the
            // fonts Linux gives; the right column stays where it was.
            QCOMPARE(grid->horizontalSpacing(), 10);
            QCOMPARE(grid->verticalSpacing(), 13);
            const char *corners[] = {"LeftTop", "RightTop", "LeftBottom", "RightBottom"};
            const char *texts[] = {"LT", "RT", "LB", "RB"};
            for (int i = 0; i < 4; ++i) {
                auto *radio = box->findChild<QRadioButton *>(QString("radioButton_%1_%2").arg(g.prefix, corners[i]));
                QVERIFY2(radio != nullptr, corners[i]);
                int row, column, rows, columns;
                grid->getItemPosition(grid->indexOf(radio), &row, &column, &rows, &columns);
                QCOMPARE(row, i / 2);
                QCOMPARE(column, g.firstColumn + i % 2);
                QCOMPARE(radio->maximumSize(), QSize(i % 2 == 0 ? 110 : 120, 22));
                QCOMPARE(radio->text(), QString(texts[i]));
                QVERIFY(radio->autoExclusive());
            }
        }
    }

    // Bands, fixed sizes and layout spacing; the side panel is exactly 146 high (its
    // minimum and maximum agree, where the two settings once contradicted each other). The
    // sizes that let the window fit a 1366x768 screen differ from the drawing: the title
    // frame may narrow to 860, the pages keep room for their tables' 290 px and scroll bar,
    // and the side panel's fixed-width widget sits in a scroll area no wider than itself; the
    // separator beside "Show" stands as high as the panel's others.
    void frames() {
        struct Size {
            const char *name;
            QSize minimum;
            QSize maximum;
        };
        const int any = QWIDGETSIZE_MAX;
        const Size sizes[] = {
            {"frame", {0, 60}, {any, 60}},
            {"frame_7", {860, 0}, {1000, any}},
            {"frame_10", {200, 0}, {200, any}},
            {"frame_9", {98, 0}, {98, any}},
            {"frame_3", {0, 102}, {any, 102}},
            {"tabWidget_seek", {0, 302}, {any, any}},
            {"frame_current", {0, 146}, {any, 146}},
            {"scrollArea_side", {0, 0}, {1721, any}},
            {"widget_11", {1721, 0}, {1721, 146}},
            {"line_10", {0, 124}, {any, 124}},
            {"frame_4", {0, 24}, {any, 24}},
            {"LogtableWidget", {1050, 0}, {any, 150}},
            {"tableWidget_seekIPC", {1050, 290}, {any, any}},
        };
        for (const Size &s : sizes) {
            QWidget *w = form_->findChild<QWidget *>(s.name);
            QVERIFY2(w != nullptr, s.name);
            QVERIFY2(w->minimumSize() == s.minimum && w->maximumSize() == s.maximum, s.name);
        }
        struct Grid {
            const char *owner;
            int horizontal, vertical;
            QMargins margins;
        };
        const Grid grids[] = {
            {"VexSeachToolClass", 0, 0, {0, 0, 0, 0}}, {"frame", 0, 0, {0, 0, 0, 0}},
            {"frame_baseFunction", 66, 0, {0, 0, 32, 0}}, {"frame_10", 15, 0, {0, 0, 0, 0}},
            {"frame_9", 13, 0, {0, 0, 0, 0}}, {"frame_Main", 0, 6, {15, 8, 15, 8}},
            {"frame_current", 0, 0, {0, 0, 0, 0}}, {"frame_6", -1, -1, {0, 11, 35, 0}},
            {"frame_4", 7, 0, {0, 0, 0, 0}}, {"tab_IPC", 0, 0, {0, 0, 0, 0}},
        };
        for (const Grid &g : grids) {
            QWidget *w = g.owner == QString("VexSeachToolClass") ? form_ : form_->findChild<QWidget *>(g.owner);
            auto *grid = qobject_cast<QGridLayout *>(w->layout());
            QVERIFY2(grid != nullptr, g.owner);
            QVERIFY2(grid->contentsMargins() == g.margins, g.owner);
            if (g.horizontal >= 0) {
                QVERIFY2(grid->horizontalSpacing() == g.horizontal, g.owner);
                QVERIFY2(grid->verticalSpacing() == g.vertical, g.owner);
            }
        }
        auto *main = qobject_cast<QGridLayout *>(form_->findChild<QWidget *>("frame_Main")->layout());
        int row, column, rows, columns;
        const char *bands[] = {"frame_3", "tabWidget_seek", "frame_current", "LogtableWidget"};
        const int bandRows[] = {0, 1, 3, 4};
        for (int i = 0; i < 4; ++i) {
            main->getItemPosition(main->indexOf(form_->findChild<QWidget *>(bands[i])), &row, &column, &rows, &columns);
            QVERIFY2(row == bandRows[i] && column == 0, bands[i]);
        }
        QCOMPARE(form_->objectName(), QString("VexSeachToolClass"));
        QCOMPARE(form_->windowTitle(), QString("VexSeachTool"));
        QCOMPARE(form_->size(), QSize(1851, 882));
    }

    // Three pages in order, switched by the program: the tab bar takes no room.
    void pagesWithoutTabBar() {
        auto *tabs = form_->findChild<QBaseTabWidget *>("tabWidget_seek");
        QVERIFY(tabs != nullptr);
        QCOMPARE(tabs->count(), 3);
        const char *pages[] = {"tab_IPC", "tab_NVR", "tab_ONVIF"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(tabs->widget(i)->objectName(), QString(pages[i]));
        form_->resize(1851, 882);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_, vs::test::kEventLimitMs));
        for (int i = 0; i < 3; ++i)
            QVERIFY(tabs->tabBar()->tabRect(i).height() <= 0 || tabs->tabBar()->height() <= 0);
        QVERIFY(tabs->widget(0)->mapTo(tabs, QPoint(0, 0)).y() <= 1);
    }

    void tableSettings() {
        for (const char *name : {"tableWidget_seekIPC", "tableWidget_seekNVR", "tableWidget_seekONVIF"}) {
            auto *table = form_->findChild<QTableWidget *>(name);
            QVERIFY(table->hasMouseTracking());
            QVERIFY(table->showGrid());
            QCOMPARE(table->gridStyle(), Qt::CustomDashLine);
            QVERIFY(!table->isSortingEnabled());
            QVERIFY(!table->wordWrap());
            QVERIFY(!table->isCornerButtonEnabled());
        }
        auto *log = form_->findChild<QTableWidget *>("LogtableWidget");
        QVERIFY(log->hasAutoScroll());
        QCOMPARE(log->gridStyle(), Qt::CustomDashLine);
        QVERIFY(!log->wordWrap());
        QVERIFY(!log->isCornerButtonEnabled());
        QCOMPARE(log->rowCount(), 0);
        QVERIFY(!log->autoFillBackground());
    }

private:
    QWidget *form_ = nullptr;
    Ui::VexSeachToolClass *ui_ = nullptr;
};

QTEST_MAIN(MainWindowFormTest)
#include "mainwindow_form_test.moc"
