// The fill light's configuration as the fill light dialog reads and writes it: the light
// record filled from a camera's listing, and the set command made from the form.
//
// Two camera families are served. A dual-light camera lists "lightextcfg" with the dialog's
// own values. The single-light camera of the cloud product lists the same command with a
// switch mode of its own, which the reader turns into the dialog's values (Auto with hard or
// soft photosensitivity, or Timing).
#pragma once

#include <QString>
#include <QTime>

#include "config_records.h"

// The light record: a size word, then one slot per "lightextcfg" key in the camera's order.
using tLightExtConfig = tLightExtCfg;
static_assert(sizeof(tLightExtConfig) == 100, "light record layout");

// A setting the camera did not report: its row of the form is hidden.
constexpr int kLightUnreported = -10998;

// The dialog's values of the light switch.
enum eLightSwitch { LIGHT_SWITCH_AUTO = 2, LIGHT_SWITCH_TIMING = 3 };

// Keys are read only where a key starts (the start of the reply's body, or after ";" or
// "#"), so "beginhour" is never read out of "fcolorbeginhour" nor "mode" out of "lampmode".

// Whether a "devappopt -act list" reply selects a lamp: a dual light source.
bool LampSelected(const QString &reply);

// A cleared record with its size word set, as every read starts.
tLightExtConfig EmptyLightConfig();

// Dual-light "lightextcfg -act list": the twelve keys the dialog shows, stored as listed. A
// missing key or one that is not a decimal number reads as 0.
void ReadDualLightReply(const QString &reply, tLightExtConfig *light);

// The lamp board of the cloud product's camera: "mode=" of "lightcfg -act list", or, from a
// camera that lacks that command, "devtype=" of "lightextcfg -act list".
int LightBoardFromLightCfg(const QString &reply);
int LightBoardFromLightExt(const QString &reply);

// The cloud product's "lightextcfg -act list" into every slot but the lamp board: its
// switch mode 1 and 2 are Auto with hard and soft photosensitivity, 3 is Timing; the
// photosensor read value is never reported.
void ReadCloudLightReply(const QString &reply, tLightExtConfig *light);

// The form as values to write. A list contributes its current item, or the value read when
// it has none, so a value the form cannot show goes back to the camera unchanged.
struct tLightForm {
    int photoType = 0;
    int whiteCtrl = 0;
    int irCtrl = 0;
    int pattern = 0;
    int lightSwitch = 0;  // index of the switch list: 0 Auto, 1 Timing, else none
    QTime nightBegin{0, 0};
    QTime nightEnd{0, 0};
};

// "lightextcfg -act set" for a dual-light camera: photosensitive type, control levels and
// pattern, the switch mode when the switch shows an item, and always the night time.
QString DualLightSetCommand(const tLightForm &form);

// "lightextcfg -act set" for the cloud product: Auto is sent as the camera's switch mode of
// the shown photosensitive type (so a camera on its timetable can leave it), Timing with the
// night time; then the control levels and the pattern.
QString CloudLightSetCommand(const tLightForm &form);
