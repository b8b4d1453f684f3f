// The settings dialogs on the fake LAN: the integration fixture (real SDK in pc, fake
// devices in lan) with one settings store per fake camera, the dialog runtime over the
// real SDK, and the program's device list, whose real camera and NVR searches fill the
// device store. Tests take the records the search produced, drive a dialog with them and
// read what each camera's store received and what the status column and the log say.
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

class QDeviceList;

namespace vs::test {

struct DialogLanCamera {
    std::string id;
    std::string ip;  // in 192.168.1.0/24
    int kind = 0;    // 0, or 4 for the second product family (marked in its search answer)
};

// Fake cameras that each answer from a settings store of their own, put into stores by ID.
std::vector<FakeCamera> CamerasWithStores(const std::vector<DialogLanCamera> &cameras,
                                          std::map<std::string, std::shared_ptr<SettingsStore>> *stores);

class DialogLan {
public:
    DialogLan(const std::vector<DialogLanCamera> &cameras, std::vector<FakeNvr> nvrs);
    ~DialogLan();

    // True when the searches found every device of the site.
    bool searched() const { return searched_; }
    SettingsStore &settings(const std::string &id) { return *stores_.at(id); }
    // The stored records of the given devices, in that order, as the device table's checked
    // rows would hand them to a dialog.
    QList<tVBatchInformation> records(const std::vector<std::string> &ids) const;
    // Runs one pass of the device list's detail fetch, so the records hold what it reads
    // (the light type, for one), then forgets the commands it sent to the cameras' stores.
    void fetchDetails();

private:
    std::map<std::string, std::shared_ptr<SettingsStore>> stores_;  // before site: it is built with them

public:
    GuiLan site;
    DialogRuntime runtime;

private:
    std::unique_ptr<QDeviceList> deviceList_;
    bool searched_ = false;
};

}  // namespace vs::test
