// The fill light's reply readers and set commands: what each family's listing yields (keys
// matched whole, in any order the camera lists them), and the exact commands made from a
// form, as tables of cases.
#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <string>

#include "lightconfig.h"
#include "settings_store.h"

using vs::test::SettingsStore;

namespace {

QString List(SettingsStore &store, const char *word) {
    return QString::fromStdString(store.answer(std::string(word) + " -act list"));
}

struct DualValues {
    int devtype, lampmode, irledmode, whitectrl, irledctrl, shinemode, irswitchmode, lightboard;
    int beginhour, beginmin, endhour, endmin;
};

void ExpectDual(const tLightExtConfig &light, const DualValues &v) {
    EXPECT_EQ(light.cfgSize, 100);
    EXPECT_EQ(light.devtype, v.devtype);
    EXPECT_EQ(light.lampmode, v.lampmode);
    EXPECT_EQ(light.irledmode, v.irledmode);
    EXPECT_EQ(light.whitectrl, v.whitectrl);
    EXPECT_EQ(light.irledctrl, v.irledctrl);
    EXPECT_EQ(light.shinemode, v.shinemode);
    EXPECT_EQ(light.irswitchmode, v.irswitchmode);
    EXPECT_EQ(light.lightboard, v.lightboard);
    EXPECT_EQ(light.beginhour, v.beginhour);
    EXPECT_EQ(light.beginmin, v.beginmin);
    EXPECT_EQ(light.endhour, v.endhour);
    EXPECT_EQ(light.endmin, v.endmin);
    // The keys the dialog does not show stay zero.
    EXPECT_EQ(light.fcolorbeginhour, 0);
    EXPECT_EQ(light.fcolorendmin, 0);
    EXPECT_EQ(light.whitetime, 0);
}

}  // namespace

// The fake camera lists "fcolorbeginhour" and its kin before "beginhour" in hostile order;
// a reader that found keys inside longer ones would read 19:01 to 5:02 as the night time.
TEST(DualLightReply, ReadsEachKeyWholeInEitherOrder) {
    for (bool hostile : {false, true}) {
        SCOPED_TRACE(hostile ? "hostile order" : "camera order");
        SettingsStore store;
        store.setHostileOrder(hostile);
        store.setValue("lightextcfg", "lampmode", "1");
        tLightExtConfig light{};
        light.whitetime = 7;  // a read starts from a cleared record
        ReadDualLightReply(List(store, "lightextcfg"), &light);
        ExpectDual(light, {1, 1, 1, 1, 2, 0, 2, 1, 18, 30, 6, 15});
    }
}

TEST(LampSelection, OnlyAWholeKeyCounts) {
    const struct {
        const char *reply;
        bool selected;
    } cases[] = {
        {"[Success]ptz=1;lampselect=1;", true},
        {"[Success]\r\nlampselect=2;ptz=1;", true},
        {"[Success]ptz=1;lampselect=0;", false},
        {"[Success]ptz=1;", false},
        {"[Success]extlampselect=1;lampselect=0;", false},
        {"[Success]sub_product=B2,lampselect=1;ptz=1;", false},  // inside another key's value
        {"[Success]ptz=1;lampselect=1", false},                   // cut before its ";"
    };
    for (const auto &c : cases)
        EXPECT_EQ(LampSelected(c.reply), c.selected) << c.reply;
}

TEST(DualLightReply, MissingOrMalformedValuesReadAsZero) {
    tLightExtConfig light{};
    ReadDualLightReply("[Success]devtype=two;lampmode=;whitectrl=1;irswitchmode=3;beginhour=22;endhour=5", &light);
    // "endhour=5" has no ";" after it: not a value.
    ExpectDual(light, {0, 0, 0, 1, 0, 0, 3, 0, 22, 0, 0, 0});
}

TEST(CloudLightReply, LampBoardComesFromTheWholeModeKey) {
    SettingsStore store;
    store.setHostileOrder(true);  // "workmode=0" comes first
    EXPECT_EQ(LightBoardFromLightCfg(List(store, "lightcfg")), 1);
    store.setValue("lightextcfg", "devtype", "2");
    EXPECT_EQ(LightBoardFromLightExt(List(store, "lightextcfg")), 2);
}

struct CloudCase {
    const char *name;
    const char *irswitchmode;
    int lampmode;
    int lightSwitch;
};

void PrintTo(const CloudCase &c, std::ostream *os) { *os << c.name; }

class CloudSwitchModes : public ::testing::TestWithParam<CloudCase> {};

// The camera's own switch modes become the dialog's: Auto with a photosensitive type, or Timing.
TEST_P(CloudSwitchModes, BecomeTheDialogsValues) {
    const CloudCase &c = GetParam();
    for (bool hostile : {false, true}) {
        SettingsStore store;
        store.setHostileOrder(hostile);
        store.setValue("lightextcfg", "irswitchmode", c.irswitchmode);
        tLightExtConfig light = EmptyLightConfig();
        light.lightboard = 1;
        ReadCloudLightReply(List(store, "lightextcfg"), &light);
        EXPECT_EQ(light.lampmode, c.lampmode);
        EXPECT_EQ(light.irswitchmode, c.lightSwitch);
        EXPECT_EQ(light.irledmode, kLightUnreported);
        EXPECT_EQ(light.lightboard, 1);  // left to the lamp board's own read
        EXPECT_EQ(light.devtype, 1);
        EXPECT_EQ(light.whitectrl, 1);
        EXPECT_EQ(light.irledctrl, 2);
        EXPECT_EQ(light.shinemode, 0);
        EXPECT_EQ(light.beginhour, 18);
        EXPECT_EQ(light.beginmin, 30);
        EXPECT_EQ(light.endhour, 6);
        EXPECT_EQ(light.endmin, 15);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloudSwitchModes,
    ::testing::Values(CloudCase{"AutoHard", "1", 0, LIGHT_SWITCH_AUTO}, CloudCase{"AutoSoft", "2", 1, LIGHT_SWITCH_AUTO},
                      CloudCase{"Timing", "3", kLightUnreported, LIGHT_SWITCH_TIMING},
                      CloudCase{"Unknown", "0", kLightUnreported, LIGHT_SWITCH_AUTO},
                      CloudCase{"NotANumber", "x", kLightUnreported, LIGHT_SWITCH_AUTO}),
    [](const ::testing::TestParamInfo<CloudCase> &row) { return std::string(row.param.name); });

struct CommandCase {
    const char *name;
    bool dual;
    tLightForm form;
    const char *command;
};

void PrintTo(const CommandCase &c, std::ostream *os) { *os << c.name; }

class LightSetCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(LightSetCommands, AreExact) {
    const CommandCase &c = GetParam();
    EXPECT_EQ((c.dual ? DualLightSetCommand(c.form) : CloudLightSetCommand(c.form)).toStdString(),
              std::string(c.command));
}

tLightForm Form(int photo, int white, int ir, int pattern, int lightSwitch, QTime begin, QTime end) {
    tLightForm form;
    form.photoType = photo;
    form.whiteCtrl = white;
    form.irCtrl = ir;
    form.pattern = pattern;
    form.lightSwitch = lightSwitch;
    form.nightBegin = begin;
    form.nightEnd = end;
    return form;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LightSetCommands,
    ::testing::Values(
        CommandCase{"DualTiming", true, Form(0, 0, 1, 2, 1, QTime(18, 0), QTime(6, 30)),
                    "lightextcfg -act set -lampmode 0 -whitectrl 0 -irledctrl 1 -devtype 2 -irswitchmode 3 "
                    "-beginhour 18 -beginmin 0 -endhour 6 -endmin 30"},
        // Values are written without leading zeros.
        CommandCase{"DualNoLeadingZeros", true, Form(1, 1, 0, 0, 1, QTime(7, 5), QTime(0, 0)),
                    "lightextcfg -act set -lampmode 1 -whitectrl 1 -irledctrl 0 -devtype 0 -irswitchmode 3 "
                    "-beginhour 7 -beginmin 5 -endhour 0 -endmin 0"},
        // Auto still carries the night time.
        CommandCase{"DualAuto", true, Form(1, 0, 0, 1, 0, QTime(19, 45), QTime(5, 9)),
                    "lightextcfg -act set -lampmode 1 -whitectrl 0 -irledctrl 0 -devtype 1 -irswitchmode 2 "
                    "-beginhour 19 -beginmin 45 -endhour 5 -endmin 9"},
        // A value the lists could not show goes back as read.
        CommandCase{"DualValuesReadBack", true, Form(2, 0, 3, 5, -1, QTime(23, 59), QTime(1, 2)),
                    "lightextcfg -act set -lampmode 2 -whitectrl 0 -irledctrl 3 -devtype 5 "
                    "-beginhour 23 -beginmin 59 -endhour 1 -endmin 2"},
        CommandCase{"CloudTiming", false, Form(0, 1, 0, 2, 1, QTime(20, 0), QTime(7, 5)),
                    "lightextcfg -act set -irswitchmode 3 -beginhour 20 -beginmin 0 -endhour 7 -endmin 5 "
                    "-whitectrl 1 -irledctrl 0 -devtype 2"},
        // Auto names the camera's own mode of the shown photosensitive type.
        CommandCase{"CloudAutoHard", false, Form(0, 0, 1, 0, 0, QTime(20, 0), QTime(7, 5)),
                    "lightextcfg -act set -irswitchmode 1 -whitectrl 0 -irledctrl 1 -devtype 0"},
        CommandCase{"CloudAutoSoft", false, Form(1, 1, 1, 1, 0, QTime(20, 0), QTime(7, 5)),
                    "lightextcfg -act set -irswitchmode 2 -whitectrl 1 -irledctrl 1 -devtype 1"},
        CommandCase{"CloudAutoUnknownType", false, Form(kLightUnreported, 0, 0, 0, 0, QTime(0, 0), QTime(0, 0)),
                    "lightextcfg -act set -whitectrl 0 -irledctrl 0 -devtype 0"}),
    [](const ::testing::TestParamInfo<CommandCase> &row) { return std::string(row.param.name); });
