/*
 * Works out the resources folder afresh on each call, caching nothing.
 */
#include "resourcesdir.h"

#include <QCoreApplication>

QString GetResourcesDir() {
    const QString moved = qEnvironmentVariable(VEX_RESOURCES_DIR_ENV);
    // A variable set to nothing counts as unset.
    if (!moved.isEmpty())
        return moved;
    return QCoreApplication::applicationDirPath() + "/Resources";
}

QString GetResourcesDirectory() { return GetResourcesDir(); }
