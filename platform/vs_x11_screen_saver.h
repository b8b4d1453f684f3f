// Whether the X display's screen saver is on, through the XScreenSaver extension: our
// stand-in for the check that the workstation is locked or a screen saver runs, during
// which video is not set up.
#pragma once

#include <xcb/xcb.h>

// True while the saver of the given screen is on or cycling. A display without the
// extension, or a failed query, reads as off.
bool vs_x11_screen_saver_active(xcb_connection_t *conn, int screen);
