// The process-wide services the main window stands on: the event bus with its seven events
// and the device store, which starts the device SDK first. main brackets the window with
// them; tests of the shutdown use the same pair.
#pragma once

class DeviceSdk;

// Creates the bus (diagnostics on) and then the device store over sdk. 0; -1 when either
// cannot start (what did start is left for UninitGlobal).
int InitGlobal(DeviceSdk *sdk);
// Deletes the bus, then the store and with it the SDK. Call it only after the window's
// StopWorkers, so no worker of the window reaches them afterwards. Returns the store's
// destruction result.
int UninitGlobal();
