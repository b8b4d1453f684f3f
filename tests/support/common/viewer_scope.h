// Debug viewers of the test's own: the log call sends its lines to viewer endpoints in a
// private scope, so parallel tests never see each other's lines. The endpoints are
// closed and the scope ends with the object. Endpoints are socket files in the user's
// runtime folder: a test that opens one points XDG_RUNTIME_DIR at a folder of its own
// first, so none is left behind.
#pragma once

#include <string>
#include <vector>

#include "event_limit.h"

namespace vs::test {

// One line a viewer endpoint received, without its terminating zero ("<unterminated>"
// before a text that lacks it), or "<none>" when nothing arrives within timeout_ms.
std::string receive_viewer_line(int fd, int timeout_ms = kEventLimitMs);

class ViewerScope {
public:
    // scope: a name no other test process uses (say, one with the process id in it).
    explicit ViewerScope(const std::string& scope);
    ~ViewerScope();
    ViewerScope(const ViewerScope&) = delete;
    ViewerScope& operator=(const ViewerScope&) = delete;

    // Opens a viewer endpoint by name in the scope; -1 when that fails.
    int open(const char* name);
    // Closes one endpoint before the scope ends (a viewer that goes away).
    void close(int fd);
    // Takes an endpoint the test bound by hand, to close it with the scope.
    int adopt(int fd);
    // The scope's name: endpoints are named by it followed by the viewer's name.
    const std::string& name() const { return scope_; }

private:
    std::string scope_;
    std::vector<int> fds_;
};

}  // namespace vs::test
