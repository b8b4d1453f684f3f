/*
 * Sets the debug viewer scope for the lifetime of an object and keeps a list of the endpoints
 * opened or adopted in it, closing those still listed at the end. A separate helper waits for one
 * message on an endpoint and turns it into text.
 */
#include "viewer_scope.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "vs_debug_viewer.h"

namespace vs::test {

std::string receive_viewer_line(int fd, int timeout_ms)
{
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1)
        return "<none>";
    std::vector<char> buf(200000);
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0)
        return "<none>";
    // Four bytes "abc" plus zero give "abc"; without the zero, the text is returned marked.
    if (buf[static_cast<size_t>(n) - 1] != '\0')
        return "<unterminated>" + std::string(buf.data(), static_cast<size_t>(n));
    return std::string(buf.data(), static_cast<size_t>(n) - 1);
}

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
    // Only listed descriptors are closed, and they leave the list first, so the destructor does
    // not close the same number again.
    if (it != fds_.end()) {
        fds_.erase(it);
        ::close(fd);
    }
}

}  // namespace vs::test
