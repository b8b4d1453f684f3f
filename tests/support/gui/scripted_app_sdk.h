// What the tests over the scripted SDK start from. Members are torn down in the reverse
// order, so the program lets go of the SDK before it goes away.
#pragma once

#include <QVariantMap>

#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "qsettingmanage.h"
#include "test_resources.h"

namespace vs::test {

// A dialog that talks through the program's SDK: its own Resources folder, the scripted
// SDK, and that SDK made the program's.
struct ScriptedAppSdk {
    TestResources resources;
    FakeDeviceSdk sdk;
    AppSdkScope scope{&sdk};
};

// The program's start-up short of the main window: its own Resources folder (settings from
// keys) with the settings loaded, the scripted SDK, and the bus and store over it. The test
// scripts the SDK and subscribes its recorders before it makes the window.
struct ScriptedStartUp {
    explicit ScriptedStartUp(const QVariantMap &keys = {})
        : resources(keys), settingsLoaded(g_SettingManage.Load(resources.iniPath()) == 0), runtime(&sdk, {}) {}

    TestResources resources;
    bool settingsLoaded;
    FakeDeviceSdk sdk;
    DialogRuntime runtime;
};

}  // namespace vs::test
