// Which OpenGL integration Qt's xcb platform loads.
#pragma once

// Starts Qt without an OpenGL integration unless the user's environment names one
// (QT_XCB_GL_INTEGRATION). Nothing of the program draws with OpenGL, the video goes through
// X11 shared memory; the integration would load the system's OpenGL driver all the same
// (some 50 MB, and a software driver that leaks at its unload). Call before the
// QApplication is made; the program and every GUI test start this way.
void LeaveOutUnusedOpenGl();
