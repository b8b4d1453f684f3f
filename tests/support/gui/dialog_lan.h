// The settings dialogs on the fake LAN: the integration fixture (real SDK in pc, fake
// devices in lan) with one settings store per fake camera, and the dialog runtime over the
// real SDK holding every device's record. Tests drive a dialog and read what each camera's
// store received and what the status column and the log say.
//
// Needs root: call VS_GUI_REQUIRE_NETNS() first.
#pragma once

#include <QList>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialog_kit.h"
#include "lan_fixture.h"
#include "settings_store.h"

namespace vs::test {

struct DialogLanCamera {
    std::string id;
    std::string ip;  // in 192.168.1.0/24
    int kind = 0;    // 0 or 4
};

class DialogLan {
public:
    DialogLan(const std::vector<DialogLanCamera> &cameras, std::vector<FakeNvr> nvrs);

    SettingsStore &settings(const std::string &id) { return *stores_.at(id); }
    // The devices' records as stored: the cameras, then the NVRs, in the order given.
    QList<tVBatchInformation> records() const { return records_; }
    tVBatchInformation record(const std::string &id) const;

private:
    std::map<std::string, std::shared_ptr<SettingsStore>> stores_;
    QList<tVBatchInformation> records_;

public:
    GuiLan site;
    DialogRuntime runtime;
};

}  // namespace vs::test
