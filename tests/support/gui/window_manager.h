// A window manager on the test's display (openbox), for tests of what only a window
// manager does: maximising a window to the screen and restoring it. Started by the
// constructor, which returns once the manager has taken the screen; stopped with the
// object.
#pragma once

#include <QProcess>

namespace vs::test {

class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // False (with a warning) when it could not start.
    bool running() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};

}  // namespace vs::test
