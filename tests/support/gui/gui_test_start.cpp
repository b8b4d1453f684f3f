// Linked into every GUI test program: Qt starts there as it does in the program, without
// the OpenGL integration nothing draws with. It runs before main, so before any test
// program's QApplication, whichever main (QTEST_MAIN or its own) makes it.
#include "openglchoice.h"

namespace {

const bool kOpenGlChosen = (LeaveOutUnusedOpenGl(), true);

}  // namespace
