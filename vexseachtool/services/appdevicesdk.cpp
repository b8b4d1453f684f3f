/*
 * Keeps one process-wide pointer in an atomic, without ever deleting its target.
 */
#include "appdevicesdk.h"

#include <atomic>

namespace {

std::atomic<DeviceSdk *> g_appSdk{nullptr};

}  // namespace

DeviceSdk *AppDeviceSdk() { return g_appSdk.load(); }

void SetAppDeviceSdk(DeviceSdk *sdk) { g_appSdk.store(sdk); }
