// The frameless window and dialog bases: what a press and drag does in each zone, the
// keys, closing twice, the cursor kept off the task bars, and the standard dialog frame.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QtTest>

#include "dialogframe.h"
#include "event_limit.h"
#include "framelessgesture.h"
#include "gui_driver.h"
#include "qmovedialog.h"
#include "qmovewidget.h"
#include "screenshots.h"

using namespace vs::test;

namespace {

// A dialog that counts what the keyboard and the close path reach, painting the standard frame.
class ProbeDialog : public QMoveDialog {
public:
    using QMoveDialog::QMoveDialog;
    // Closes by calling reject() itself, because the base version leaves the dialog open, as
    // baseDialogIgnoresEscape shows. The count goes up before reject(), so a second call on an
    // already hidden dialog is still counted.
    void OnButtonClose() override {
        ++closes;
        reject();
    }
    void OnButtonAffirm() override { ++affirms; }
    int closes = 0;
    int affirms = 0;

protected:
    // Only this subclass paints the shared frame here, so standardFrame needs a ProbeDialog and
    // not a plain QMoveDialog.
    void paintEvent(QPaintEvent *) override { PaintStandardFrame(this); }
};

// Counts the key presses that reach it.
class KeyCounter : public QWidget {
public:
    // Stays 0 while a child accepts its key presses; Qt hands a key event that a child widget
    // ignores on to the parent widget.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

// What a drag should do to the geometry: Moved shifts it by the drag's delta, Resized gives the
// rectangle named in the row, and Nothing leaves it as it was once shown.
enum class Outcome { Moved, Resized, Nothing };

// Sets the geometry before showing, so a maximised window also has a normal geometry behind it,
// then waits until the window is exposed. The tests send mouse and key events only after this
// wait.
void Show(QWidget *w, const QRect &geometry, bool maximised) {
    w->setGeometry(geometry);
    if (maximised)
        w->showMaximized();
    else
        w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w, kEventLimitMs));
}

}  // namespace

// QtTest keeps table cells by meta type, so a type used with addColumn and QFETCH has to be
// declared first. The macro specialises a Qt template and therefore stands at global scope,
// outside the unnamed namespace that holds Outcome.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(QVector<ScreenArea>)

class FramelessTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs the private slots as tests, and a slot ending in _data fills the table for the
    // test of the same name. The two names must stay in step, or the test loses its rows.
    void pressAndDrag_data();
    void pressAndDrag();
    void hoverShowsTheEdgeCursor_data();
    void hoverShowsTheEdgeCursor();
    void dialogKeys_data();
    void dialogKeys();
    void baseDialogIgnoresEscape();
    void baseDialogOwnSlotsAreCloseThenAffirm();
    void windowSwallowsKeys();
    void closingTwiceIsHarmless();
    void releaseKeepsTheOverrideCursor();
    void cursorStaysOffTheTaskBars_data();
    void cursorStaysOffTheTaskBars();
    void standardFrame();
};

void FramelessTest::pressAndDrag_data() {
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("press");
    // Two digits, row then column, each from 1 to 3: 12 is the top edge, 21 the left edge, 22 the
    // inside, 23 the right edge and 33 the bottom-right corner.
    QTest::addColumn<int>("zone");
    // Held as a plain int and cast back to Qt::MouseButton when the drag is made.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QRect>("resized");  // the geometry after a resize, from (100, 100)

    // The two dialog sizes lie on either side of the limit for resizing: the 400x300 one keeps its
    // size when an edge is dragged, the 1300x900 one grows.
    const QSize win(800, 600), dlg(400, 300), big(1300, 900);
    const int left = Qt::LeftButton, right = Qt::RightButton;
    const QPoint d(40, 25);
    QTest::newRow("window band") << false << win << QPoint(100, 30) << 22 << left << false << d << Outcome::Moved << QRect();
    // The next two rows pin the window's drag band: a press at y = 59 moves it, one at y = 60 does
    // not. Both are in zone 22, so the zone alone does not decide whether a drag moves the window.
    QTest::newRow("window band's last row") << false << win << QPoint(100, 59) << 22 << left << false << d << Outcome::Moved << QRect();
    QTest::newRow("window below the band") << false << win << QPoint(100, 60) << 22 << left << false << d << Outcome::Nothing << QRect();
    // Dragging the top edge down by 20 moves the top from 100 to 120 and cuts the height from 600
    // to 580, so the bottom edge stays where it was.
    QTest::newRow("window top edge") << false << win << QPoint(100, 5) << 12 << left << false << QPoint(0, 20)
                                     << Outcome::Resized << QRect(100, 120, 800, 580);
    // Dragging the left edge 30 to the left gives x = 70 and width 830; the right edge stays put.
    QTest::newRow("window left edge") << false << win << QPoint(5, 300) << 21 << left << false << QPoint(-30, 0)
                                      << Outcome::Resized << QRect(70, 100, 830, 600);
    // The bottom-right corner changes both sizes, 800 + 50 and 600 + 40, and leaves the origin at
    // (100, 100).
    QTest::newRow("window bottom-right corner") << false << win << QPoint(795, 595) << 33 << left << false
                                                << QPoint(50, 40) << Outcome::Resized << QRect(100, 100, 850, 640);
    QTest::newRow("window right button") << false << win << QPoint(100, 30) << 22 << right << false << d << Outcome::Nothing << QRect();
    QTest::newRow("window maximised") << false << win << QPoint(100, 30) << 22 << left << true << d << Outcome::Nothing << QRect();
    QTest::newRow("dialog band") << true << dlg << QPoint(100, 20) << 22 << left << false << d << Outcome::Moved << QRect();
    // The dialog's band is shorter than the window's: y = 37 is its last row and y = 38 is already
    // outside.
    QTest::newRow("dialog band's last row") << true << dlg << QPoint(100, 37) << 22 << left << false << d << Outcome::Moved << QRect();
    QTest::newRow("dialog below the band") << true << dlg << QPoint(100, 38) << 22 << left << false << d << Outcome::Nothing << QRect();
    // The zone is still reported as 12 for a small dialog; it is the drag that has no effect. The
    // same holds for the corner in the next row.
    QTest::newRow("small dialog's top edge") << true << dlg << QPoint(100, 5) << 12 << left << false << QPoint(0, -20)
                                             << Outcome::Nothing << QRect();
    QTest::newRow("small dialog's corner") << true << dlg << QPoint(395, 295) << 33 << left << false << QPoint(30, 30)
                                           << Outcome::Nothing << QRect();
    QTest::newRow("large dialog's right edge") << true << big << QPoint(1295, 450) << 23 << left << false
                                               << QPoint(40, 0) << Outcome::Resized << QRect(100, 100, 1340, 900);
    QTest::newRow("dialog right button") << true << dlg << QPoint(100, 20) << 22 << right << false << d << Outcome::Nothing << QRect();
    QTest::newRow("dialog maximised") << true << dlg << QPoint(100, 20) << 22 << left << true << d << Outcome::Nothing << QRect();
}

void FramelessTest::pressAndDrag() {
    QFETCH(bool, dialog);
    QFETCH(QSize, size);
    QFETCH(QPoint, press);
    QFETCH(int, zone);
    QFETCH(int, button);
    QFETCH(bool, maximised);
    QFETCH(QPoint, delta);
    QFETCH(Outcome, outcome);
    QFETCH(QRect, resized);

    // Checks the zone calculation by itself first, so a wrong zone shows up here and not as a
    // puzzling geometry further down.
    QCOMPARE(PressZone(press, size), zone);
    std::unique_ptr<QWidget> w;
    if (dialog)
        w = std::make_unique<ProbeDialog>();
    else
        w = std::make_unique<QMoveWidget>();
    Show(w.get(), QRect(QPoint(100, 100), size), maximised);
    // Read after showing, because maximising replaces the geometry that was asked for; the Moved
    // and Nothing cases compare against this value.
    const QRect before = w->geometry();

    DragWith(w.get(), press, delta, static_cast<Qt::MouseButton>(button));

    switch (outcome) {
    case Outcome::Moved:
        QCOMPARE(w->geometry(), before.translated(delta));
        break;
    case Outcome::Resized:
        QCOMPARE(w->geometry(), resized);
        break;
    case Outcome::Nothing:
        QCOMPARE(w->geometry(), before);
        break;
    }
}

void FramelessTest::hoverShowsTheEdgeCursor_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("shape");
    QTest::newRow("top-left corner") << QPoint(5, 5) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top edge") << QPoint(400, 5) << int(Qt::SizeVerCursor);
    QTest::newRow("top-right corner") << QPoint(795, 5) << int(Qt::SizeBDiagCursor);
    QTest::newRow("left edge") << QPoint(5, 300) << int(Qt::SizeHorCursor);
    QTest::newRow("inside") << QPoint(400, 300) << int(Qt::ArrowCursor);
    QTest::newRow("bottom-left corner") << QPoint(5, 595) << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom edge") << QPoint(400, 595) << int(Qt::SizeVerCursor);
}

// Sends a move with no button held and reads the cursor shape the widget has set on itself. The
// position is mapped to global coordinates after the window is shown, when its place on the screen
// is settled.
void FramelessTest::hoverShowsTheEdgeCursor() {
    QFETCH(QPoint, at);
    QFETCH(int, shape);
    QMoveWidget w;
    Show(&w, QRect(100, 100, 800, 600), false);
    MoveHeld(&w, w.mapToGlobal(at), Qt::NoButton);
    QCOMPARE(int(w.cursor().shape()), shape);
    QCOMPARE(w.geometry(), QRect(100, 100, 800, 600));  // hovering moves nothing
}

void FramelessTest::dialogKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("closes");
    QTest::addColumn<int>("affirms");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 1 << 0;
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << 0 << 1;
    QTest::newRow("a letter") << int(Qt::Key_A) << 0 << 0;
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << 0;
}

// The dialog is created on the heap without a parent, since it is expected to delete itself after
// closing. That deletion is deferred, so the counters can still be read after Escape has closed
// it.
void FramelessTest::dialogKeys() {
    QFETCH(int, key);
    QFETCH(int, closes);
    QFETCH(int, affirms);
    auto *dialog = new ProbeDialog;
    // QPointer turns null when the object is destroyed, which lets the last check see the deletion
    // without touching a dangling pointer.
    QPointer<ProbeDialog> alive = dialog;
    Show(dialog, QRect(200, 200, 400, 300), false);
    QTest::keyClick(dialog, Qt::Key(key));
    QCOMPARE(dialog->closes, closes);
    QCOMPARE(dialog->affirms, affirms);
    QCOMPARE(dialog->isVisible(), closes == 0);
    // Rows whose key does not close the dialog close it here, so the deletion check at the end
    // applies to them as well.
    if (closes == 0)
        dialog->reject();
    QVERIFY(GoneAfterDeferredDelete(alive));
}

// With the base's own slots, neither Escape nor Return may hide the dialog; an explicit reject()
// still hides it and leads to its deletion.
void FramelessTest::baseDialogIgnoresEscape() {
    auto *dialog = new QMoveDialog;
    QPointer<QMoveDialog> alive = dialog;
    Show(dialog, QRect(200, 200, 400, 300), false);
    QTest::keyClick(dialog, Qt::Key_Escape);  // QDialog's own Escape would hide it
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    dialog->reject();
    QVERIFY(!dialog->isVisible());
    QVERIFY(GoneAfterDeferredDelete(alive));
}

// Forms and openers connect to these two by name; they are the base's only own slots.
void FramelessTest::baseDialogOwnSlotsAreCloseThenAffirm() {
    const QMetaObject &meta = QMoveDialog::staticMetaObject;
    // methodOffset() skips the inherited methods, so the difference counts what QMoveDialog itself
    // declares to the meta-object system. A new signal or invokable method there would change the
    // count too, and swapping the two declarations would break the name checks below.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 2);
    QCOMPARE(meta.method(meta.methodOffset()).name(), QByteArray("OnButtonClose"));
    QCOMPARE(meta.method(meta.methodOffset() + 1).name(), QByteArray("OnButtonAffirm"));
}

void FramelessTest::windowSwallowsKeys() {
    KeyCounter parent;
    // The parent owns this widget and deletes it. It is created before parent.show(), so it is
    // shown along with the parent.
    auto *w = new QMoveWidget(&parent);
    parent.resize(400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent, kEventLimitMs));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_A})
        QTest::keyClick(w, key);
    // Zero means the child accepted all three presses; one that it ignored would have been passed
    // up and counted.
    QCOMPARE(parent.keys, 0);
}

void FramelessTest::closingTwiceIsHarmless() {
    auto *dialog = new ProbeDialog;
    QPointer<ProbeDialog> alive = dialog;
    Show(dialog, QRect(200, 200, 400, 300), false);
    // After this call the dialog is hidden but not yet destroyed, so the pointer is still valid
    // for the key press that follows. Both requests reach OnButtonClose, hence a count of 2, and
    // the object must still go away properly.
    dialog->OnButtonClose();                       // the close button
    QTest::keyClick(dialog, Qt::Key_Escape);       // and Escape before the deletion ran
    QCOMPARE(dialog->closes, 2);
    QVERIFY(GoneAfterDeferredDelete(alive));
}

// The dialog sets no cursor, so its release must not take back another window's busy cursor.
void FramelessTest::releaseKeepsTheOverrideCursor() {
    // This dialog lives on the stack, so the test never closes it: closing leads to deferred
    // deletion, which is meant for heap objects.
    ProbeDialog dialog;
    Show(&dialog, QRect(200, 200, 400, 300), false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DragWith(&dialog, QPoint(100, 20), QPoint(10, 10));
    // overrideCursor() returns null when no override is set, so this has to come before the shape
    // is read.
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The override applies to the whole application and is kept on a stack; popping it keeps the
    // busy cursor out of later tests.
    QApplication::restoreOverrideCursor();
}

void FramelessTest::cursorStaysOffTheTaskBars_data() {
    QTest::addColumn<QVector<ScreenArea>>("screens");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QPoint>("confined");

    const QRect one(0, 0, 1920, 1080);
    const QRect two(1920, 0, 1600, 1200);
    // Builds a two-screen layout, each entry pairing the full screen rectangle with the part left
    // free by task bars. Passing the full rectangle as the free part means that screen has no bar.
    auto screens = [&](const QRect &freeOne, const QRect &freeTwo) {
        return QVector<ScreenArea>{{one, freeOne}, {two, freeTwo}};
    };
    const auto bottom = screens(QRect(0, 0, 1920, 1040), two);
    const auto top = screens(QRect(0, 40, 1920, 1040), two);
    const auto left = screens(QRect(60, 0, 1860, 1080), two);
    const auto right = screens(QRect(0, 0, 1860, 1080), two);
    const auto onTwo = screens(one, QRect(1920, 0, 1600, 1150));

    // A free area 1040 high starting at 0 ends at row 1039, so the cursor at y = 1060 is pulled up
    // to 1039 and keeps its x. The right bar works the same way: width 1860 gives 1859 as the last
    // column.
    QTest::newRow("bottom bar, on it") << bottom << QPoint(500, 1060) << QPoint(500, 1039);
    QTest::newRow("bottom bar, above it") << bottom << QPoint(500, 1000) << QPoint(500, 1000);
    QTest::newRow("top bar, on it") << top << QPoint(500, 10) << QPoint(500, 40);
    QTest::newRow("left bar, on it") << left << QPoint(20, 500) << QPoint(60, 500);
    QTest::newRow("right bar, on it") << right << QPoint(1900, 500) << QPoint(1859, 500);
    QTest::newRow("right bar, beside it") << right << QPoint(1800, 500) << QPoint(1800, 500);
    // The bar of the first screen says nothing about the second one.
    QTest::newRow("second screen below the first one's bar") << bottom << QPoint(2500, 1100) << QPoint(2500, 1100);
    // The free part is 1150 high, so y = 1180 comes back as 1149, the last free row of the second
    // screen.
    QTest::newRow("second screen, on its own bar") << onTwo << QPoint(2500, 1180) << QPoint(2500, 1149);
    // The screens meet at x = 1920, so x = 1925 belongs to the second one and the first screen's
    // left bar has no effect on it.
    QTest::newRow("second screen's left end") << left << QPoint(1925, 500) << QPoint(1925, 500);
    // A point that lies on none of the screens is returned unchanged, not pulled to the nearest
    // one.
    QTest::newRow("outside every screen") << bottom << QPoint(-5, -5) << QPoint(-5, -5);
}

void FramelessTest::cursorStaysOffTheTaskBars() {
    QFETCH(QVector<ScreenArea>, screens);
    QFETCH(QPoint, cursor);
    QFETCH(QPoint, confined);
    QCOMPARE(ConfineCursor(cursor, screens), confined);
}

// Samples single pixels of a 400x300 dialog. Together they bound the frame: the left margin covers
// x = 5 but has ended by x = 15, and the title band covers y = 15 but has ended by y = 35. The
// points at x = 395 and y = 295 lie 5 pixels inside the far edges.
void FramelessTest::standardFrame() {
    ProbeDialog dialog;
    dialog.resize(400, 300);
    const QImage shot = SaveScreenshot(&dialog, "gui", "standard_frame");
    VS_VERIFY_PIXEL(shot, 5, 5, 54, 171, 76);        // title band
    VS_VERIFY_PIXEL(shot, 200, 15, 54, 171, 76);
    VS_VERIFY_PIXEL(shot, 200, 50, 255, 250, 250);   // client area
    VS_VERIFY_PIXEL(shot, 5, 150, 54, 171, 76);      // left margin
    VS_VERIFY_PIXEL(shot, 395, 150, 54, 171, 76);    // right margin
    VS_VERIFY_PIXEL(shot, 200, 295, 54, 171, 76);    // bottom margin
    VS_VERIFY_PIXEL(shot, 15, 35, 255, 250, 250);    // the client's top-left corner
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(FramelessTest)
#include "frameless_test.moc"
