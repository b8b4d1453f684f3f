// What a dialog test that talks through the program's SDK starts from: its own Resources
// folder, the scripted SDK, and that SDK made the program's. Members are torn down in the
// reverse order, so the program lets go of the SDK before it goes away.
#pragma once

#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "test_resources.h"

namespace vs::test {

struct ScriptedAppSdk {
    TestResources resources;
    FakeDeviceSdk sdk;
    AppSdkScope scope{&sdk};
};

}  // namespace vs::test
