/*
 * Starts openbox as a child process and polls the root window through xprop until a manager is
 * announced, the start limit passes or the process ends; running_ turns true only in the first
 * case.
 */
#include "window_manager.h"

#include <QDeadlineTimer>
#include <QThread>

#include "event_limit.h"

namespace vs::test {

namespace {

// Whether a window manager announces itself on the root window (EWMH).
bool ManagerAnnounced() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    xprop.waitForFinished();
    // xprop prints this text only when the property holds a window.
    return xprop.readAllStandardOutput().contains("window id #");
}

}  // namespace

WindowManager::WindowManager() {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("openbox", {"--sm-disable"});
    if (!process_.waitForStarted()) {
        qWarning("openbox did not start");
        return;
    }
    const QDeadlineTimer deadline(kEventLimitMs);
    while (!ManagerAnnounced()) {
        // An openbox that has already exited ends the wait early instead of using up the limit.
        if (deadline.hasExpired() || process_.state() != QProcess::Running) {
            qWarning("openbox did not take the screen");
            return;
        }
        QThread::msleep(20);
    }
    running_ = true;
}

WindowManager::~WindowManager() {
    process_.terminate();
    process_.waitForFinished();
}

}  // namespace vs::test
