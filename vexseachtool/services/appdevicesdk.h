// The program's one device SDK, for the code that talks to devices directly from the GUI
// thread (the settings dialogs), just as the SDK's own functions are one per process.
// The device store makes the SDK it starts the program's and clears it when it stops; a
// test may put its fake here. Without one, every command fails as if no device answered.
#pragma once

class DeviceSdk;

DeviceSdk *AppDeviceSdk();
void SetAppDeviceSdk(DeviceSdk *sdk);
