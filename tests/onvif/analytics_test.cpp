// Analytics operations and cell masks against the fake device: the motion module's
// sensitivity and layout check, the motion rule's cells, the people rule, and masks that
// cannot be built or read.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fake_onvif.h"
#include "onvif_analytics.h"
#include "onvif_cell_mask.h"
#include "wire_text.h"

using namespace vs::test;

namespace {

const char kLayout22x18[] = "<tt:CellLayout Columns=\"22\" Rows=\"18\"/>";

FakeOnvifModel analytics_model(const std::string &layout = kLayout22x18, const std::string &cells = "zwA=")
{
    FakeOnvifModel m;
    FakeOnvifConfig module{"CamMotion", "tt:CellMotionEngine", {{"Sensitivity", "60"}}, {}};
    if (!layout.empty())
        module.elementItems.push_back({"Layout", layout});
    m.modules = {{"Other", "tt:TamperEngine", {{"Sensitivity", "9"}}, {}}, module};
    m.rules = {{"CamRule", "tt:CellMotionDetector", {{"MinCount", "5"}, {"ActiveCells", cells}}, {}}};
    return m;
}

struct AnalyticsDevice {
    FakeOnvifDevice fake;
    OnvifDevRecord dev{fake};
    explicit AnalyticsDevice(FakeOnvifModel m = analytics_model()) : fake(std::move(m))
    {
        EXPECT_EQ(onvif_get_capabilities(dev.get()), 0);
        EXPECT_EQ(onvif_get_profiles(dev.get()), 0);
        fake.clear_requests();
    }
};

std::string simple_item(const FakeOnvifConfig &c, const std::string &name)
{
    for (const auto &i : c.simpleItems)
        if (i.first == name)
            return i.second;
    return "<none>";
}

}  // namespace

TEST(OnvifCellMask, EncodingAndDecoding)
{
    tMbGrid none{}, all{}, corner{};
    for (auto &row : all.cell)
        for (auto &c : row)
            c = 1;
    corner.cell[0][0] = 1;
    struct Case {
        const tMbGrid *grid;
        const char *mask;
    } cases[] = {{&none, "zwA="}, {&corner, "AIDQAA=="}};
    for (const auto &c : cases) {
        char mask[ONVIF_CELL_MASK_TEXT];
        ASSERT_EQ(onvif_cell_mask_encode(c.grid, mask), 0);
        EXPECT_STREQ(mask, c.mask);
    }

    std::mt19937 gen(7);
    for (int round = 0; round < 200; ++round) {
        tMbGrid g{}, back{};
        for (auto &row : g.cell)
            for (auto &c : row)
                c = (int)(gen() % 5 == 0);
        char mask[ONVIF_CELL_MASK_TEXT];
        ASSERT_EQ(onvif_cell_mask_encode(&g, mask), 0);
        ASSERT_EQ(onvif_cell_mask_decode(mask, &back), 0);
        ASSERT_EQ(memcmp(&g, &back, sizeof(g)), 0) << mask;
    }
    char mask[ONVIF_CELL_MASK_TEXT];
    ASSERT_EQ(onvif_cell_mask_encode(&all, mask), 0);
    tMbGrid back{};
    ASSERT_EQ(onvif_cell_mask_decode(mask, &back), 0);
    EXPECT_EQ(back.cell[17][21], 1);

    tMbGrid bad{};
    bad.cell[2][2] = 5;  // a detector sensitivity, not a cell state
    EXPECT_EQ(onvif_cell_mask_encode(&bad, mask), -1);
    EXPECT_STREQ(mask, "");

    // Texts that are no mask: not base64 leaves the grid; a literal that promises more
    // bytes than the text holds is read only as far as it goes.
    struct Bad {
        const char *text;
        int rc;
    } texts[] = {{"%%%%", -1}, {"zwA", -1}, {"fwE=", 0}, {"gP8=", 0}};
    for (const auto &t : texts) {
        SCOPED_TRACE(t.text);
        tMbGrid g{};
        g.cell[9][9] = 7;
        EXPECT_EQ(onvif_cell_mask_decode(t.text, &g), t.rc);
        if (t.rc != 0) {
            EXPECT_EQ(g.cell[9][9], 7);
        }
    }
}

TEST(OnvifAnalytics, ModuleSensitivityIsReadAndWritten)
{
    AnalyticsDevice d;
    tMotionCfg motion{};
    ASSERT_EQ(onvif_analytics_get_modules(d.dev.get(), &motion), 0);
    EXPECT_EQ(motion.thresh, 60) << "only the cell-motion module counts";
    EXPECT_EQ(motion.enable, 1);
    EXPECT_EQ(field(d.fake.last("analytics.GetAnalyticsModules").raw, "tan:ConfigurationToken"), "vac_0");

    motion.thresh = 40;
    ASSERT_EQ(onvif_analytics_modify_modules(d.dev.get(), &motion), 0);
    FakeOnvifModel after = d.fake.model();
    const FakeOnvifConfig &m = after.modules[1];
    EXPECT_EQ(m.name, "CamMotion") << "the device's own module name";
    EXPECT_EQ(simple_item(m, "Sensitivity"), "40");
    ASSERT_EQ(m.elementItems.size(), 1u);
    EXPECT_NE(m.elementItems[0].second.find("Columns=\"22\" Rows=\"18\""), std::string::npos);

    motion.enable = 0;
    ASSERT_EQ(onvif_analytics_modify_modules(d.dev.get(), &motion), 0);
    EXPECT_EQ(simple_item(d.fake.model().modules[1], "Sensitivity"), "0") << "disabled: sensitivity 0";
}

TEST(OnvifAnalytics, ModulesWithAnotherLayoutAreNotChanged)
{
    struct Case {
        const char *layout;
        int rc;
    } cases[] = {{kLayout22x18, 0},
                 {"", 0},
                 {"<tt:CellLayout Columns=\"16\" Rows=\"12\"/>", ONVIF_RC_MODULE_UNUSABLE},
                 {"<tt:CellLayout Columns=\"22\" Rows=\"x\"/>", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        AnalyticsDevice d(analytics_model(c.layout));
        tMotionCfg motion{};
        motion.enable = 1;
        motion.thresh = 50;
        EXPECT_EQ(onvif_analytics_modify_modules(d.dev.get(), &motion), c.rc);
        EXPECT_EQ(d.fake.count("analytics.ModifyAnalyticsModules"), c.rc == 0 ? 1 : 0);
    }
    AnalyticsDevice d;
    d.fake.set_behaviour("analytics.GetAnalyticsModules", {FakeOnvifAction::Fault, 0});
    tMotionCfg motion{};
    EXPECT_EQ(onvif_analytics_modify_modules(d.dev.get(), &motion), ONVIF_RC_MODULE_UNUSABLE);
}

TEST(OnvifAnalytics, RuleCellsAreReadAndWritten)
{
    tMbGrid grid{};
    grid.cell[1][2] = grid.cell[10][20] = 1;
    char mask[ONVIF_CELL_MASK_TEXT];
    ASSERT_EQ(onvif_cell_mask_encode(&grid, mask), 0);
    AnalyticsDevice d(analytics_model(kLayout22x18, mask));
    tMotionCfg motion{};
    ASSERT_EQ(onvif_analytics_get_rules(d.dev.get(), &motion), 0);
    EXPECT_EQ(motion.grid.cell[1][2], 1);
    EXPECT_EQ(motion.grid.cell[10][20], 1);
    EXPECT_EQ(motion.enable, 0) << "only a slow device takes enable from the cells";

    motion.enable = 1;
    motion.grid.cell[5][5] = 1;
    ASSERT_EQ(onvif_analytics_modify_rules(d.dev.get(), &motion), 0);
    FakeOnvifModel after = d.fake.model();
    const FakeOnvifConfig &r = after.rules[0];
    EXPECT_EQ(r.name, "CamRule");
    EXPECT_EQ(simple_item(r, "MinCount"), "4");
    EXPECT_EQ(simple_item(r, "AlarmOnDelay"), "1000");
    tMbGrid sent{};
    ASSERT_EQ(onvif_cell_mask_decode(simple_item(r, "ActiveCells").c_str(), &sent), 0);
    EXPECT_EQ(memcmp(&sent, &motion.grid, sizeof(sent)), 0);

    motion.enable = 0;
    ASSERT_EQ(onvif_analytics_modify_rules(d.dev.get(), &motion), 0);
    EXPECT_EQ(simple_item(d.fake.model().rules[0], "ActiveCells"), "zwA=");

    // A grid that cannot be put into a mask sends nothing at all.
    d.fake.clear_requests();
    motion.enable = 1;
    motion.grid.cell[0][0] = 3;
    EXPECT_EQ(onvif_analytics_modify_rules(d.dev.get(), &motion), -1);
    EXPECT_EQ(d.fake.requests().size(), 0u);
}

TEST(OnvifAnalytics, PeopleRuleGoesToTheAnalyticsServiceWithItsConfiguration)
{
    AnalyticsDevice d;
    tHumanDetectCfg human{};
    human.grid.cell[0][1] = 1;
    ASSERT_EQ(onvif_analytics_create_people_rule(d.dev.get(), &human), 0);
    FakeOnvifRequest r = d.fake.last("analytics.CreateRules");
    EXPECT_EQ(request_path(r.raw), "/onvif/analytics_service");
    EXPECT_EQ(field(r.raw, "tan:ConfigurationToken"), "vac_0");
    FakeOnvifModel m = d.fake.model();
    ASSERT_EQ(m.rules.size(), 2u);
    EXPECT_EQ(m.rules[1].name, "SkyPeopleDetector");
    EXPECT_EQ(attr(body(r.raw), "Type"), "PeopleDetector");
    ASSERT_EQ(m.rules[1].elementItems.size(), 1u);
    const std::string &xml = m.rules[1].elementItems[0].second;
    char mask[ONVIF_CELL_MASK_TEXT];
    ASSERT_EQ(onvif_cell_mask_encode(&human.grid, mask), 0);
    EXPECT_NE(xml.find("<PeopleDetectorConfig Sensitivity=\"5\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("Columns=\"22\" Rows=\"18\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("Name=\"ActiveCells\" Value=\"" + std::string(mask) + "\""), std::string::npos) << xml;

    // The same rule again is refused by the device, and that is reported.
    EXPECT_NE(onvif_analytics_create_people_rule(d.dev.get(), &human), 0);
    d.fake.clear_requests();
    human.grid.cell[4][4] = 2;
    EXPECT_EQ(onvif_analytics_create_people_rule(d.dev.get(), &human), -1);
    EXPECT_EQ(d.fake.requests().size(), 0u);
}
