/*
 * Translates between a camera's lightextcfg text and the dialog's values for both camera families.
 * The readers fill the record key by key through KeyInt, and the two set builders assemble one
 * command line from shared parameter pieces. For the cloud product a single switch mode carries
 * both the light switch and the photosensitive type, so ReadCloudLightReply splits it and
 * CloudLightSetCommand joins it again.
 */
#include "lightconfig.h"

#include "detailreplies.h"
#include "listedvalue.h"

namespace {

// The cloud product's own switch modes.
enum eCloudSwitch { CLOUD_AUTO_HARD = 1, CLOUD_AUTO_SOFT = 2, CLOUD_TIMING = 3 };
// Photosensitive types, as the form lists them.
enum ePhotoType { PHOTO_HARD = 0, PHOTO_SOFT = 1 };

// An absent and an unterminated key both reach ReplyInt as a null text, so the readers cannot tell
// the two apart.
int KeyInt(const QString &reply, const char *key) { return ReplyInt(ListedValue(reply, key)); }

void ReadNightTime(const QString &reply, tLightExtConfig *light) {
    light->beginhour = KeyInt(reply, "beginhour");
    light->beginmin = KeyInt(reply, "beginmin");
    light->endhour = KeyInt(reply, "endhour");
    light->endmin = KeyInt(reply, "endmin");
}

// Starts with a blank, as ControlParams does, so the pieces can be appended to a command as they
// are.
QString NightTimeParams(const tLightForm &form) {
    return QString(" -beginhour %1 -beginmin %2 -endhour %3 -endmin %4")
        .arg(form.nightBegin.hour())
        .arg(form.nightBegin.minute())
        .arg(form.nightEnd.hour())
        .arg(form.nightEnd.minute());
}

QString ControlParams(const tLightForm &form) {
    return QString(" -whitectrl %1 -irledctrl %2 -devtype %3").arg(form.whiteCtrl).arg(form.irCtrl).arg(form.pattern);
}

}  // namespace

bool LampSelected(const QString &reply) { return KeyInt(reply, "lampselect") != 0; }

tLightExtConfig EmptyLightConfig() {
    tLightExtConfig light{};
    light.cfgSize = sizeof light;
    return light;
}

void ReadDualLightReply(const QString &reply, tLightExtConfig *light) {
    *light = EmptyLightConfig();
    light->devtype = KeyInt(reply, "devtype");
    light->lampmode = KeyInt(reply, "lampmode");
    light->irledmode = KeyInt(reply, "irledmode");
    light->whitectrl = KeyInt(reply, "whitectrl");
    light->irledctrl = KeyInt(reply, "irledctrl");
    light->shinemode = KeyInt(reply, "shinemode");
    light->irswitchmode = KeyInt(reply, "irswitchmode");
    light->lightboard = KeyInt(reply, "lightboard");
    ReadNightTime(reply, light);
}

int LightBoardFromLightCfg(const QString &reply) { return KeyInt(reply, "mode"); }

int LightBoardFromLightExt(const QString &reply) { return KeyInt(reply, "devtype"); }

void ReadCloudLightReply(const QString &reply, tLightExtConfig *light) {
    // The record is not cleared here, unlike in ReadDualLightReply: cfgSize and lightboard keep
    // what the caller put there, so it has to be initialised beforehand.
    light->devtype = KeyInt(reply, "devtype");
    const int cloudSwitch = KeyInt(reply, "irswitchmode");
    // Mode 1 becomes type 0 with Auto, mode 2 type 1 with Auto, and mode 3 an unreported type with
    // Timing. Any other number gives an unreported type with Auto.
    light->lampmode = cloudSwitch == CLOUD_AUTO_HARD   ? PHOTO_HARD
                      : cloudSwitch == CLOUD_AUTO_SOFT ? PHOTO_SOFT
                                                       : kLightUnreported;
    light->irledmode = kLightUnreported;
    light->whitectrl = KeyInt(reply, "whitectrl");
    light->irledctrl = KeyInt(reply, "irledctrl");
    light->shinemode = KeyInt(reply, "shinemode");
    light->irswitchmode = cloudSwitch == CLOUD_TIMING ? LIGHT_SWITCH_TIMING : LIGHT_SWITCH_AUTO;
    ReadNightTime(reply, light);
}

QString DualLightSetCommand(const tLightForm &form) {
    QString command = QString("lightextcfg -act set -lampmode %1").arg(form.photoType) + ControlParams(form);
    // An index other than 0 or 1 leaves -irswitchmode out of the command.
    if (form.lightSwitch == 0)
        command += QString(" -irswitchmode %1").arg(LIGHT_SWITCH_AUTO);
    else if (form.lightSwitch == 1)
        command += QString(" -irswitchmode %1").arg(LIGHT_SWITCH_TIMING);
    return command + NightTimeParams(form);
}

QString CloudLightSetCommand(const tLightForm &form) {
    QString command = "lightextcfg -act set";
    // Auto needs type 0 or 1 to choose between modes 1 and 2. With kLightUnreported neither branch
    // runs, and only the control parameters are sent.
    if (form.lightSwitch == 0 && (form.photoType == PHOTO_HARD || form.photoType == PHOTO_SOFT))
        command += QString(" -irswitchmode %1").arg(form.photoType == PHOTO_HARD ? CLOUD_AUTO_HARD : CLOUD_AUTO_SOFT);
    else if (form.lightSwitch == 1)
        command += QString(" -irswitchmode %1").arg(CLOUD_TIMING) + NightTimeParams(form);
    return command + ControlParams(form);
}
