// The main window's controls whose work comes with the side panel, the table requests and
// the batch commands. Until each is built, using it logs that and changes nothing.
#include "vexlog.h"
#include "vexseachtool.h"

#define VEX_NOT_BUILT_YET(name) \
    void VexSeachTool::name() { VEX_LOG_TRACE("%s is not built yet\n", #name); }

VEX_NOT_BUILT_YET(OnButtonSetIP)
VEX_NOT_BUILT_YET(OnButtonSetOSD)
VEX_NOT_BUILT_YET(OnButtonSetBPS)
VEX_NOT_BUILT_YET(OnButtonSetTime)
VEX_NOT_BUILT_YET(OnButtonSetDeviceMsg)
VEX_NOT_BUILT_YET(OnButtonSetHuman)

void VexSeachTool::RecvSelectDeviceMsg(tVBatchInformation) { VEX_LOG_TRACE("RecvSelectDeviceMsg is not built yet\n"); }
