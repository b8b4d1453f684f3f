/*
 * Finds the root window of the numbered screen on the caller's connection and queries the saver
 * through it.
 */
#include "vs_x11_screen_saver.h"

#include <stdlib.h>
#include <xcb/screensaver.h>

bool vs_x11_screen_saver_active(xcb_connection_t *conn, int screen) {
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn, &xcb_screensaver_id);
    if (!ext || !ext->present) return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // Screens can only be stepped through in order; asking for screen 2 of two leaves rem at 0,
    // which reads as off.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return false;
    xcb_screensaver_query_info_reply_t *info =
        xcb_screensaver_query_info_reply(conn, xcb_screensaver_query_info(conn, it.data->root), nullptr);
    if (!info) return false;
    bool on = info->state == XCB_SCREENSAVER_STATE_ON || info->state == XCB_SCREENSAVER_STATE_CYCLE;
    free(info);
    return on;
}
