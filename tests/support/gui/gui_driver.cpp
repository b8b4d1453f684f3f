/*
 * Turns waiting for a dialog or popup into one-shot polling on the GUI thread, and turns gestures
 * into mouse events sent straight to a widget. The functions that wait for a window share one
 * polling helper and differ in the finder they give it; handlers for modal widgets are also
 * wrapped in a layout check. An arming ends with its first match or its timeout, so a later dialog
 * needs another one.
 */
#include "gui_driver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include "layout_check.h"

namespace vs::test {

namespace {

const int kPollMs = 10;

// Polls find from the event loop until it yields a widget, then calls fn with it.
void WhenFound(std::function<QWidget *()> find, std::function<void(QWidget *)> fn, int timeoutMs,
               const char *what) {
    // Owned by the application, so the timer outlives this call and keeps ticking inside the
    // nested loop of an exec().
    auto *timer = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *w = find();
        // The deadline counts only when nothing was found, so a widget seen on a late tick is
        // still handled.
        if (w == nullptr && !deadline.hasExpired())
            return;
        // Stopped before fn runs, so a widget that stays open is not handled again; deletion is
        // deferred because the timer is still emitting.
        timer->stop();
        timer->deleteLater();
        if (w != nullptr)
            fn(w);
        else
            qWarning("no %s showed up", what);
    });
    timer->start();
}

void SendMouse(QWidget *w, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPoint local = w->mapFromGlobal(global);
    // The argument button is the one that changed, buttons those still down afterwards: a move
    // changes none, a release here leaves none.
    QMouseEvent event(type, local, w->window()->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace

// fn after the layout check of the dialog as it opened (the program's own: Qt's file dialog
// elides its long paths and lays itself out).
std::function<void(QWidget *)> Checked(std::function<void(QWidget *)> fn) {
    return [fn = std::move(fn)](QWidget *dialog) {
        if (qobject_cast<QFileDialog *>(dialog) == nullptr)
            CheckLayout(dialog, dialog->metaObject()->className());
        fn(dialog);
    };
}

void ChooseFile(QFileDialog *dialog, const QString &path) {
    // A shown dialog leaves its file name box alone while that box has the focus, so the
    // name it preselected (the last file used) would stay the choice.
    if (QWidget *focused = dialog->focusWidget())
        focused->clearFocus();
    dialog->selectFile(path);
    // The comparison is exact, so path must be spelled as the dialog reports it; after a timeout
    // the dialog is accepted all the same.
    if (!QTest::qWaitFor([&] { return dialog->selectedFiles() == QStringList{path}; }, kEventLimitMs))
        qWarning("the file dialog never read %s as its choice: %s in %s", qPrintable(path),
                 qPrintable(dialog->selectedFiles().join(',')), qPrintable(dialog->directory().absolutePath()));
    // Invoked by name because QFileDialog makes accept() protected.
    QMetaObject::invokeMethod(dialog, "accept");
}

void WhenModal(std::function<void(QWidget *)> fn, int timeoutMs) {
    WhenFound([] { return QApplication::activeModalWidget(); }, Checked(std::move(fn)), timeoutMs, "modal widget");
}

void WhenModalOf(const char *className, std::function<void(QWidget *)> fn, int timeoutMs) {
    // The finder compares with this copy, but the timeout warning reads className itself, which
    // must therefore outlive the wait.
    const QByteArray wanted(className);
    WhenFound(
        [wanted]() -> QWidget * {
            QWidget *w = QApplication::activeModalWidget();
            return w != nullptr && wanted == w->metaObject()->className() ? w : nullptr;
        },
        Checked(std::move(fn)), timeoutMs, className);
}

void WhenPopup(std::function<void(QWidget *)> fn, int timeoutMs) {
    WhenFound([] { return QApplication::activePopupWidget(); }, std::move(fn), timeoutMs, "popup widget");
}

void PressAt(QWidget *w, const QPoint &local, Qt::MouseButton button) {
    SendMouse(w, QEvent::MouseButtonPress, w->mapToGlobal(local), button, button);
}

void MoveHeld(QWidget *w, const QPoint &global, Qt::MouseButtons held) {
    SendMouse(w, QEvent::MouseMove, global, Qt::NoButton, held);
}

void ReleaseAt(QWidget *w, const QPoint &global, Qt::MouseButton button) {
    SendMouse(w, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
}

void DragWith(QWidget *w, const QPoint &local, const QPoint &delta, Qt::MouseButton button, int steps) {
    const QPoint start = w->mapToGlobal(local);
    PressAt(w, local, button);
    // Multiplying before dividing keeps rounding from adding up: a delta of 10 in 4 steps gives 3,
    // 5, 8, 10.
    for (int i = 1; i <= steps; ++i)
        MoveHeld(w, start + delta * i / steps, button);
    ReleaseAt(w, start + delta, button);
}

MessageBoxAnswers::MessageBoxAnswers() {
    connect(&poll_, &QTimer::timeout, this, &MessageBoxAnswers::Answer);
    poll_.start(10);
}

void MessageBoxAnswers::Answer() {
    QWidget *box = QApplication::activeModalWidget();
    auto *text = box == nullptr ? nullptr : box->findChild<QLabel *>("label_tipmsg");
    if (text == nullptr || !box->isVisible())
        return;
    texts << text->text();
    CheckLayout(box, box->metaObject()->className());
    if (onShown)
        onShown(box);
    auto *cancel = box->findChild<QPushButton *>("pushButton_Cancel");
    // Each matching box uses up an answer, even one without a Cancel button, where false still
    // clicks OK.
    const bool ok = answers.isEmpty() ? true : answers.takeFirst();
    QTest::mouseClick(ok || cancel == nullptr ? box->findChild<QPushButton *>("pushButton_OK") : cancel, Qt::LeftButton);
}

}  // namespace vs::test
