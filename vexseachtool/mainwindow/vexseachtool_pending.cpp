// The main window's controls whose work comes with the side panel, the table requests and
// the batch commands. Until each is built, using it logs that and changes nothing.
#include "vexlog.h"
#include "vexseachtool.h"

#define VEX_NOT_BUILT_YET(name) \
    void VexSeachTool::name() { VEX_LOG_TRACE("%s is not built yet\n", #name); }

VEX_NOT_BUILT_YET(OnButtonDHCP)
VEX_NOT_BUILT_YET(OnButtonIPAdaptive)
VEX_NOT_BUILT_YET(OnButtonAudioSet)
VEX_NOT_BUILT_YET(OnButtonSyncTime)
VEX_NOT_BUILT_YET(OnButtonUserSet)
VEX_NOT_BUILT_YET(OnButtonSupLight)
VEX_NOT_BUILT_YET(OnButtonSoundAlarm)
VEX_NOT_BUILT_YET(OnButtonPTZ)
VEX_NOT_BUILT_YET(OnButtonVideo)
VEX_NOT_BUILT_YET(OnButtonActionTableHaeder)
VEX_NOT_BUILT_YET(OnButtonHuman)
VEX_NOT_BUILT_YET(OnButtonSelRev)
VEX_NOT_BUILT_YET(OnButtonBatchSetIP)
VEX_NOT_BUILT_YET(OnButtonUpdate)
VEX_NOT_BUILT_YET(OnButtonFactory)
VEX_NOT_BUILT_YET(OnButtonRestart)
VEX_NOT_BUILT_YET(OnButtonMaintenance)

void VexSeachTool::RecvOutputCommand(BATCHTABLEMANAGE) { VEX_LOG_TRACE("RecvOutputCommand is not built yet\n"); }
