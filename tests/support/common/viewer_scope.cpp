#include "viewer_scope.h"

#include <unistd.h>

#include <algorithm>

#include "vs_debug_viewer.h"

namespace vs::test {

ViewerScope::ViewerScope(const std::string& scope) : scope_(scope) { vs_debug_viewer_set_scope(scope_.c_str()); }

ViewerScope::~ViewerScope()
{
    for (int fd : fds_)
        ::close(fd);
    vs_debug_viewer_set_scope(nullptr);
}

int ViewerScope::open(const char* name)
{
    int fd = vs_debug_viewer_open(name);
    if (fd >= 0)
        fds_.push_back(fd);
    return fd;
}

int ViewerScope::adopt(int fd)
{
    if (fd >= 0)
        fds_.push_back(fd);
    return fd;
}

void ViewerScope::close(int fd)
{
    auto it = std::find(fds_.begin(), fds_.end(), fd);
    if (it != fds_.end()) {
        fds_.erase(it);
        ::close(fd);
    }
}

}  // namespace vs::test
