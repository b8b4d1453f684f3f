// One pass's queries to one camera: a fixed series of thirteen VXP steps, each sent only
// when the field it fills is still unset (or always in a pass after a search reset the
// camera's count). What the replies tell goes into the update record; a camera that stops
// answering mid-series is abandoned for the pass and nothing of it is posted.
#pragma once

#include <QString>

#include "devicerecord.h"

class DeviceSdk;

class CameraFetch {
public:
    // stored: the camera as the store holds it; update: the record this pass will post.
    CameraFetch(DeviceSdk &sdk, const tVBatchInformation &stored, tVBatchInformation &update);

    // Runs the series; false when the camera was abandoned (update must not be posted).
    bool Run();

private:
    using Reader = void (*)(const QString &reply, tVBatchInformation &update);

    // A step runs in a full pass (count 0) or while its field is unset.
    bool Wants(bool unset) const;
    bool Ask(const char *command, QString *reply);
    // Whether the camera still answers at all ("sysctrl -act list").
    bool Probe();
    // A step whose silence is followed by the probe: false when the camera is abandoned.
    bool ProbedStep(bool unset, const char *command, Reader read);
    // A step whose silence leaves its fields unset and the series going on.
    bool OptionalStep(bool unset, const char *command, Reader read);
    bool UptimeStep();
    bool P2PStep();
    bool LightStep();

    DeviceSdk &m_sdk;
    const tVBatchInformation &m_stored;
    tVBatchInformation &m_update;
};
