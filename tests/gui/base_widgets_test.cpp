// The small widgets the forms share, and where the program finds its Resources folder.
#include <QCoreApplication>
#include <QLabel>
#include <QTabBar>
#include <QtTest>

#include "qbasebutton.h"
#include "qbasetabwidget.h"
#include "qmovewidget.h"
#include "resourcesdir.h"
#include "test_resources.h"
#include "try_checks.h"

using namespace vs::test;

// Checks each shared widget through its public state: visibility, geometry, style sheet and
// opacity. The tests share no members, so each one builds what it needs.
class BaseWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void tabWidgetShowsNoTabs();
    void imageButtonTakesItsThreeImages();
    void windowFadesIn();
    void resourcesFolderFollowsTheTestHook();
};

void BaseWidgetsTest::tabWidgetShowsNoTabs() {
    QBaseTabWidget tabs;
    // The tab widget takes ownership of the labels, so nothing here deletes them.
    tabs.addTab(new QLabel("first"), "First");
    tabs.addTab(new QLabel("second"), "Second");
    tabs.resize(300, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs, kEventLimitMs));
    QVERIFY(!tabs.tabBar()->isVisible());
    tabs.setCurrentIndex(1);
    QCOMPARE(tabs.currentIndex(), 1);
    QVERIFY(tabs.widget(1)->isVisible());
    // Measured in the tab widget's coordinates: a tab bar's height above the page would push y to
    // 10 or more.
    QCOMPARE(tabs.widget(1)->mapTo(&tabs, QPoint(0, 0)).y() < 10, true);  // no room kept for tabs
}

void BaseWidgetsTest::imageButtonTakesItsThreeImages() {
    QBaseButton button;
    button.SetButtonImage(":/a.png", ":/b.png", ":/c.png");
    // The images go in as normal, hover, pressed; the match is exact, down to the spaces.
    QCOMPARE(button.styleSheet(), QString("QPushButton{border-image: url(:/a.png);}QPushButton:hover{border-image: "
                                          "url(:/b.png);}QPushButton:pressed{border-image: url(:/c.png);}"));
}

void BaseWidgetsTest::windowFadesIn() {
    QMoveWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kEventLimitMs));
    // Polled, as the opacity reaches 1.0 some time after the window is exposed.
    VS_TRY_COMPARE(window.windowOpacity(), 1.0);
    QCOMPARE(window.minimumSize(), QSize(300, 182));
}

void BaseWidgetsTest::resourcesFolderFollowsTheTestHook() {
    const QString beside = QCoreApplication::applicationDirPath() + "/Resources";
    {
        // Scoped so that its destructor runs before the last check, which expects the folder
        // beside the executable again.
        TestResources resources;
        QCOMPARE(GetResourcesDir(), resources.dir());
    }
    QCOMPARE(GetResourcesDir(), beside);
}

QTEST_MAIN(BaseWidgetsTest)
#include "base_widgets_test.moc"
