// Where the program keeps its settings file, translations and data files.
#pragma once

#include <QString>

// The environment variable that moves the "Resources" folder elsewhere: the program's one
// test hook, so a test (or a second copy of the program) runs on a folder of its own.
#define VEX_RESOURCES_DIR_ENV "VEXSEACHTOOL_RESOURCES_DIR"

// The application directory followed by "/Resources", unless the variable above names
// another folder.
QString GetResourcesDir();
// The same folder; the preview tool bar's name for it.
QString GetResourcesDirectory();
