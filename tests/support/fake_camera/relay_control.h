// The control socket between the fake camera's relay program and the test that spawned it
// (see relay_program.cpp for its lines).
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <string>

namespace vs::test {

// Writes all of bytes to the stream socket fd; false when its peer is gone.
inline bool send_all(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        ssize_t w = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (w <= 0 && errno != EINTR)
            return false;
        if (w > 0)
            done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace vs::test
