// Whether a compositing manager runs on the X display. Without one, the see-through parts of
// a window with an alpha channel show black, so a window with rounded corners clips itself
// with a shape instead.
#pragma once

// True when the display named by DISPLAY has an owner of the compositing manager selection
// (_NET_WM_CM_S<screen>) of its default screen. No display, or a failed query, reads as none.
bool vs_x11_compositing_manager_running(void);
