/*
 * Sets an environment default for Qt; a variable already present, even empty, is kept.
 */
#include "openglchoice.h"

#include <QByteArray>
#include <QtGlobal>

void LeaveOutUnusedOpenGl() {
    const char *const integration = "QT_XCB_GL_INTEGRATION";
    if (!qEnvironmentVariableIsSet(integration))
        qputenv(integration, QByteArray("none"));
}
