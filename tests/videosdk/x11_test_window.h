// A plain X11 window on a connection of its own, for tests and benchmarks that draw
// without a toolkit.
#pragma once

#include <stdint.h>
#include <xcb/xcb.h>

class X11TestWindow {
public:
    X11TestWindow(int width, int height);  // mapped; id() is 0 when no display answered
    ~X11TestWindow();
    X11TestWindow(const X11TestWindow &) = delete;
    X11TestWindow &operator=(const X11TestWindow &) = delete;

    uint32_t id() const { return m_window; }
    void Resize(int width, int height);
    // Waits until the server has carried out every request sent so far.
    void Sync();

private:
    xcb_connection_t *m_conn;
    uint32_t m_window = 0;
};
