#include "gui_driver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

namespace vs::test {

namespace {

const int kPollMs = 10;

// Polls find from the event loop until it yields a widget, then calls fn with it.
void WhenFound(std::function<QWidget *()> find, std::function<void(QWidget *)> fn, int timeoutMs,
               const char *what) {
    auto *timer = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *w = find();
        if (w == nullptr && !deadline.hasExpired())
            return;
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
    QMouseEvent event(type, local, w->window()->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace

void WhenModal(std::function<void(QWidget *)> fn, int timeoutMs) {
    WhenFound([] { return QApplication::activeModalWidget(); }, std::move(fn), timeoutMs, "modal widget");
}

void WhenModalOf(const char *className, std::function<void(QWidget *)> fn, int timeoutMs) {
    const QByteArray wanted(className);
    WhenFound(
        [wanted]() -> QWidget * {
            QWidget *w = QApplication::activeModalWidget();
            return w != nullptr && wanted == w->metaObject()->className() ? w : nullptr;
        },
        std::move(fn), timeoutMs, className);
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
    if (onShown)
        onShown(box);
    auto *cancel = box->findChild<QPushButton *>("pushButton_Cancel");
    const bool ok = answers.isEmpty() ? true : answers.takeFirst();
    QTest::mouseClick(ok || cancel == nullptr ? box->findChild<QPushButton *>("pushButton_OK") : cancel, Qt::LeftButton);
}

}  // namespace vs::test
