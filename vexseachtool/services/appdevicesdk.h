// The program's one device SDK, for the code that talks to devices directly from the GUI
// thread (the settings dialogs), just as the SDK's own functions are one per process.
// Start-up sets it before the first window opens and clears it after the last one has
// closed; a test puts its fake here. Without one, every command fails as if no device
// answered.
#pragma once

class DeviceSdk;

DeviceSdk *AppDeviceSdk();
void SetAppDeviceSdk(DeviceSdk *sdk);
