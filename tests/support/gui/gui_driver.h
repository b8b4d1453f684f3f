// Driving the program's windows from a test: modal dialogs and popup menus (which block
// the test in exec()) are handled from timer callbacks on the GUI thread, mouse gestures
// are sent with the button held (Qt 5's QTest::mouseMove carries no buttons), and
// self-deleting objects are checked after the pending deferred deletions ran.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "event_limit.h"

class QFileDialog;
class QString;
class QWidget;

namespace vs::test {

// Calls fn with the first modal widget that shows up, checking from the GUI thread's event
// loop; arm it before the call that runs exec(). Gives up (with a warning) after
// timeoutMs, leaving the test to its watchdog. The dialog's layout is checked first
// (CheckLayout of layout_check.h): a fault fails the running test function.
void WhenModal(std::function<void(QWidget *)> fn, int timeoutMs = kEventLimitMs);
// The same for the first modal widget of the given class, for a modal dialog opened on top
// of another one (a question asked from inside an open dialog).
void WhenModalOf(const char *className, std::function<void(QWidget *)> fn, int timeoutMs = kEventLimitMs);
// Chooses path (an existing file) in an open file dialog and accepts it, once the dialog
// reads path as its choice: accepting another name (the one it preselected, or path looked
// up in the folder it is leaving) would stop it on its own "File not found" box.
void ChooseFile(QFileDialog *dialog, const QString &path);
// The same for the first popup widget (a QMenu run with exec()).
void WhenPopup(std::function<void(QWidget *)> fn, int timeoutMs = kEventLimitMs);

// Mouse events to w at a point of w, with their global position taken at sending time;
// buttons held during a move are given explicitly.
void PressAt(QWidget *w, const QPoint &local, Qt::MouseButton button = Qt::LeftButton);
void MoveHeld(QWidget *w, const QPoint &global, Qt::MouseButtons held = Qt::LeftButton);
void ReleaseAt(QWidget *w, const QPoint &global, Qt::MouseButton button = Qt::LeftButton);
// Press at local, move by delta in steps (global positions counted from the press, so a
// window that moves under the cursor still gets the right deltas), release.
void DragWith(QWidget *w, const QPoint &local, const QPoint &delta, Qt::MouseButton button = Qt::LeftButton,
              int steps = 4);

// Closes every tip and question of the program (a modal box with a "label_tipmsg") that
// shows up while it lives (each with its layout checked), keeping their texts in order; questions are answered from the
// queue of answers (true OK, false Cancel; OK once it is empty). Other modal windows (the
// dialogs, a file dialog) are left to the test.
class MessageBoxAnswers : public QObject {
public:
    MessageBoxAnswers();

    QStringList texts;
    QList<bool> answers;
    // Runs with each box before it is answered (a screenshot, for one).
    std::function<void(QWidget *)> onShown;

private:
    void Answer();

    QTimer poll_;
};

// True when the object is gone once the deferred deletions already posted have run.
template <class T>
bool GoneAfterDeferredDelete(const QPointer<T> &object) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return object.isNull();
}

}  // namespace vs::test
