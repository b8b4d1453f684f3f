/*
 * Turns a login record into a device object chosen by link mode and kind, logs it in and hands the
 * caller a handle holding one reference. The other calls look that handle up, keep the object
 * alive through an inner reference while they run, and add or drop a caller reference.
 */
#include "Vex_DeviceLogin.h"

#include <new>

#include "QIpcDev.h"
#include "QNvrDev.h"
#include "QOnvifDev.h"
#include "QP2pDev.h"
#include "Vex_Devcie.h"
#include "Vex_HandleTable.h"
#include "debug_log.h"

using vex::HandleKind;
using vex::HandleUse;
using vex::Held;
using vex::QBaseDev;

namespace {

// Makes, logs in and lists the device: the caller gets the handle with one reference.
VexDevHandle LoginWith(tDevLoginInfo *info, void (*login)(QBaseDev *dev, const tDevLoginInfo *info, int option),
                       int option)
{
    QBaseDev *dev = info ? Vex_Dev_New(info) : nullptr;
    if (!dev) {
        VS_LOG_ERR("pDevSdk is null\n");
        return nullptr;
    }
    // The login's outcome isn't checked here, so a returned handle doesn't prove that the device
    // is logged in.
    login(dev, info, option);
    return static_cast<VexDevHandle>(const_cast<void *>(vex::ListHandle(dev, HandleKind::Device)));
}

}  // namespace

QBaseDev *Vex_Dev_New(tDevLoginInfo *info)
{
    // Cloud mode is decided first, so devType plays no part in it.
    if (info->linkMode == LINK_MODE_CLOUD)
        return new (std::nothrow) vex::QP2pDev();
    if (info->linkMode != LINK_MODE_LAN)
        return nullptr;
    switch (info->devType) {
    case DEV_TYPE_IPC:
    case DEV_TYPE_IPC_ZFR:
        // This writes into the caller's own record, before the login is handed it.
        info->channel = -1;
        return new (std::nothrow) vex::QIpcDev();
    case DEV_TYPE_NVR_IPC:
        return new (std::nothrow) vex::QNvrIpcDev();
    case DEV_TYPE_NVR:
        return new (std::nothrow) vex::QNvrDev();
    case DEV_TYPE_ONVIF:
        return new (std::nothrow) vex::QOnvifDev();
    default:
        return nullptr;
    }
}

VexDevHandle Vex_Dev_Login(tDevLoginInfo *info)
{
    // The lambda captures nothing, so it converts to the plain function pointer; the 0 is ignored.
    return LoginWith(info, [](QBaseDev *dev, const tDevLoginInfo *record, int) { dev->Login(record); }, 0);
}

VexDevHandle Vex_Dev_LoginEx(tDevLoginInfo *info, int option)
{
    return LoginWith(
        info, [](QBaseDev *dev, const tDevLoginInfo *record, int opt) { dev->LoginEx(record, opt); }, option);
}

int Vex_Dev_Logout(VexDevHandle device)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::GiveBack, __func__);
    if (!dev) {
        VS_LOG_ERR("Vex_Dev_Logout nullptr\n");
        return 0;
    }
    dev->Logout();
    // Must follow Logout. The inner reference in dev keeps the object valid until this function
    // returns, even if the caller's last reference goes here.
    if (!vex::ReleaseCaller(dev.get()))
        VS_LOG_ERR("Vex_Dev_Logout: no reference of the caller left on %p\n", static_cast<void *>(device));
    return 0;
}

void Vex_Dev_Release(VexDevHandle device)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::GiveBack, __func__);
    if (dev && !vex::ReleaseCaller(dev.get()))
        VS_LOG_ERR("Vex_Dev_Release: no reference of the caller left on %p\n", static_cast<void *>(device));
}

int Vex_Dev_Close(VexDevHandle device)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::GiveBack, __func__);
    // Unlike Vex_Dev_Logout, a refused handle is reported as -1.
    if (!dev)
        return -1;
    dev->Stop();
    if (!vex::ReleaseCaller(dev.get()))
        VS_LOG_ERR("Vex_Dev_Close: no reference of the caller left on %p\n", static_cast<void *>(device));
    return 0;
}

void Vex_Dev_AddRef(VexDevHandle device)
{
    Held<QBaseDev> dev(device, HandleKind::Device, HandleUse::Work, __func__);
    // Each added reference needs its own give-back: after a login and one call here, two are due.
    if (dev)
        dev->AddCallerRef();
}
