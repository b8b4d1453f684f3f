/*
 * Opens a short-lived connection of its own, turns the selection's name into an atom and asks who
 * owns it.
 */
#include "vs_x11_compositing.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

bool vs_x11_compositing_manager_running(void) {
    int screen = 0;
    xcb_connection_t *conn = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(conn)) {
        // xcb_connect returns an object even when it fails, and that must be released too.
        xcb_disconnect(conn);
        return false;
    }
    char name[32];
    snprintf(name, sizeof name, "_NET_WM_CM_S%d", screen);
    bool running = false;
    // The 1 means only if it exists: an unknown name yields XCB_ATOM_NONE instead of a new atom.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 1, static_cast<uint16_t>(strlen(name)), name), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom->atom), nullptr);
        running = owner && owner->owner != XCB_WINDOW_NONE;
        free(owner);
    }
    free(atom);
    xcb_disconnect(conn);
    return running;
}
