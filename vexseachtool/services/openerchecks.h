// The checks the main window makes on the first camera of the selection before it opens a
// dialog that the camera may lack. An NVR or ONVIF device checked before it is passed over,
// as the dialog passes it over; a selection without a camera has nothing to set. Each asks
// the camera on the caller's thread (up to about 400 ms per exchange) and returns the tip
// to show instead of the dialog, or "" to open it. The tips are the main window's texts
// (translation context VexSeachTool).
#pragma once

#include <QList>
#include <QString>

#include "devicerecord.h"

class DeviceSdk;

// The fill light button: a camera with a selected lamp, or of the cloud product with its
// fill light, goes on to the dialog's own probe; a camera that does not list its options is
// told that it may be updating them; anything else has no such light.
QString FillLightOpenerTip(DeviceSdk *sdk, const QList<tVBatchInformation> &devices);

// The sound alarm: only a camera that lists "audioalarmcfg" has it. One that refuses the
// listing lacks it; one that does not answer is offline, and neither gets a dialog that
// could only write values it never read.
QString SoundAlarmOpenerTip(DeviceSdk *sdk, const QList<tVBatchInformation> &devices);
