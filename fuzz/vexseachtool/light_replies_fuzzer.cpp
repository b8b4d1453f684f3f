// Any reply a camera sends to the fill light dialog's reads: nothing crashes, the cloud
// product's reader gives only the dialog's values, and the set commands made from what was
// read carry nothing but numbers after their keys, so no reply can smuggle text into the
// commands written to every selected camera.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "lightconfig.h"

namespace {

void CheckCommand(const QString &command) {
    static const QRegularExpression shape("^lightextcfg -act set( -[a-z]+ -?[0-9]+)*$");
    if (!shape.match(command).hasMatch())
        abort();
}

tLightForm FormOf(const tLightExtConfig &light, int lightSwitch) {
    tLightForm form;
    form.photoType = light.lampmode;
    form.whiteCtrl = light.whitectrl;
    form.irCtrl = light.irledctrl;
    form.pattern = light.devtype;
    form.lightSwitch = lightSwitch;
    form.nightBegin = QTime(light.beginhour, light.beginmin);
    form.nightEnd = QTime(light.endhour, light.endmin);
    return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));

    tLightExtConfig dual{};
    ReadDualLightReply(reply, &dual);
    tLightExtConfig cloud = EmptyLightConfig();
    cloud.lightboard = LightBoardFromLightCfg(reply) + LightBoardFromLightExt(reply);
    ReadCloudLightReply(reply, &cloud);
    if (dual.cfgSize != 100 || cloud.cfgSize != 100)
        abort();
    if (cloud.lampmode != 0 && cloud.lampmode != 1 && cloud.lampmode != kLightUnreported)
        abort();
    if (cloud.irswitchmode != LIGHT_SWITCH_AUTO && cloud.irswitchmode != LIGHT_SWITCH_TIMING)
        abort();
    if (cloud.irledmode != kLightUnreported)
        abort();

    for (int lightSwitch : {-1, 0, 1}) {
        CheckCommand(DualLightSetCommand(FormOf(dual, lightSwitch)));
        CheckCommand(CloudLightSetCommand(FormOf(cloud, lightSwitch)));
    }
    return 0;
}
