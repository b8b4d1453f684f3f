/*
 * Opens an X connection, creates and maps a plain window on the first screen, and ends each change
 * with a round trip, so that a renderer on another connection finds the window in its new state.
 */
#include "x11_test_window.h"

#include <stdlib.h>

X11TestWindow::X11TestWindow(int width, int height) : m_conn(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(m_conn)) return;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    m_window = xcb_generate_id(m_conn);
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(m_conn, m_window);
    Sync();
}

// Closing the connection makes the server destroy the window too.
X11TestWindow::~X11TestWindow() { xcb_disconnect(m_conn); }

void X11TestWindow::Resize(int width, int height) {
    const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(m_conn, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    Sync();
}

// The reply's content is unused; only its arrival counts.
void X11TestWindow::Sync() { free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }
