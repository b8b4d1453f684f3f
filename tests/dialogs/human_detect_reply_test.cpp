// The human detection reply reader and command: a camera's listing read whole and written
// back byte for byte, and every reply that lacks, cuts or garbles a part refused with the
// configuration left zeroed (never a partly filled block, never a cell past the grid).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "humandetectcfg.h"
#include "settings_store.h"

using vs::test::SettingsStore;

namespace {

const std::string kWord = "humandetectcfg";

QString Listed(SettingsStore &store) { return QString::fromStdString(store.answer(kWord + " -act list")); }

bool IsZeroed(const tHumanDetectCfg &cfg) {
    const tHumanDetectCfg zero{};
    return memcmp(&cfg, &zero, sizeof cfg) == 0;
}

std::string Rows(int rows, const std::string &row = "0123456789012345678901") {
    std::string grid;
    for (int r = 0; r < rows; ++r)
        grid += row + ",";
    return grid;
}

}  // namespace

TEST(HumanDetectReply, ACamerasListingIsReadWhole) {
    SettingsStore store;
    tHumanDetectCfg cfg;
    ASSERT_TRUE(ParseHumanDetectReply(Listed(store), &cfg));
    EXPECT_EQ(0, cfg.cfgSize);  // the block's marker is the record's owner's
    EXPECT_EQ((std::vector<int>{1, 0, 60, 2, 1, 10, 4}),
              (std::vector<int>{cfg.enable, cfg.screenenable, cfg.thresh, cfg.level, cfg.outdoor, cfg.humandistance,
                                cfg.drag}));
    const std::vector<int> row8(std::begin(cfg.grid.cell[8]), std::end(cfg.grid.cell[8]));
    EXPECT_EQ((std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}), row8);
    EXPECT_EQ(9, cfg.grid.cell[17][21]);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(90u + d, cfg.schedule.day[d]);
}

// Written back unchanged, the camera lists exactly what it listed before.
TEST(HumanDetectReply, WrittenBackTheCameraListsTheSame) {
    SettingsStore store;
    store.setValue(kWord, "timestrategy", "0:4294967295,1:0,2:1,3:2,4:3,5:65535,6:7,");
    const QString before = Listed(store);
    tHumanDetectCfg cfg;
    ASSERT_TRUE(ParseHumanDetectReply(before, &cfg));
    const QString command = HumanDetectSetCommand(cfg);
    EXPECT_TRUE(command.endsWith(" -timestrategy 0:4294967295,1:0,2:1,3:2,4:3,5:65535,6:7,;"));
    EXPECT_EQ("[Success]", store.answer(command.toStdString()));
    EXPECT_EQ(before, Listed(store));
}

TEST(HumanDetectReply, KeysAreFoundWholeInAnyLayout) {
    SettingsStore store;
    store.setValue(kWord, "enable", "0");
    store.setValue(kWord, "screenenable", "1");
    store.setHostileOrder(true);
    store.setSeparatorTail(" \r\n");
    tHumanDetectCfg cfg;
    ASSERT_TRUE(ParseHumanDetectReply(Listed(store), &cfg));
    EXPECT_EQ(0, cfg.enable);
    EXPECT_EQ(1, cfg.screenenable);
    EXPECT_EQ(60, cfg.thresh);
    EXPECT_EQ(96u, cfg.schedule.day[6]);
}

struct RefusedCase {
    const char *name;
    const char *key;    // the key to change; "" none
    std::string value;  // its listed value; "-" leaves the key out
};

class RefusedReply : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedReply, LeavesTheBlockZeroed) {
    const RefusedCase &c = GetParam();
    SettingsStore store;
    if (c.value == "-")
        store.dropKey(kWord, c.key);
    else
        store.setValue(kWord, c.key, c.value);
    tHumanDetectCfg cfg;
    memset(&cfg, 0x5a, sizeof cfg);
    EXPECT_FALSE(ParseHumanDetectReply(Listed(store), &cfg));
    EXPECT_TRUE(IsZeroed(cfg));
}

INSTANTIATE_TEST_SUITE_P(
    HumanDetectReply, RefusedReply,
    testing::Values(RefusedCase{"NoEnable", "enable", "-"}, RefusedCase{"NoScreenEnable", "screenenable", "-"},
                    RefusedCase{"NoThresh", "thresh", "-"}, RefusedCase{"NoLevel", "level", "-"},
                    RefusedCase{"NoOutdoor", "outdoor", "-"}, RefusedCase{"NoDistance", "humandistance", "-"},
                    RefusedCase{"NoDrag", "drag", "-"}, RefusedCase{"NoGrid", "mbdesc", "-"},
                    RefusedCase{"NoSchedule", "timestrategy", "-"}, RefusedCase{"EmptySwitch", "enable", ""},
                    RefusedCase{"NotANumber", "thresh", "6x"}, RefusedCase{"LeadingBlank", "drag", " 4"},
                    RefusedCase{"SignOnly", "level", "+"}, RefusedCase{"PastInt", "thresh", "4294967297"},
                    RefusedCase{"ThirtyTwoCharacters", "thresh", std::string(30, '0') + "60"},
                    RefusedCase{"SeventeenRows", "mbdesc", Rows(17)}, RefusedCase{"NineteenRows", "mbdesc", Rows(19)},
                    RefusedCase{"ShortRow", "mbdesc", Rows(17) + "012345678901234567890,"},
                    RefusedCase{"LongRow", "mbdesc", Rows(17) + "01234567890123456789012,"},
                    RefusedCase{"LetterInRow", "mbdesc", Rows(17) + "012345678901234567890a,"},
                    RefusedCase{"EmptyRowBetween", "mbdesc", Rows(9) + "," + Rows(9)},
                    RefusedCase{"SixMasks", "timestrategy", "0:1,1:2,2:3,3:4,4:5,5:6,"},
                    RefusedCase{"EightMasks", "timestrategy", "0:1,1:2,2:3,3:4,4:5,5:6,6:7,7:8,"},
                    RefusedCase{"DaysOutOfOrder", "timestrategy", "1:1,0:2,2:3,3:4,4:5,5:6,6:7,"},
                    RefusedCase{"MaskPast32Bits", "timestrategy", "0:4294967296,1:2,2:3,3:4,4:5,5:6,6:7,"},
                    RefusedCase{"MaskWithoutDigits", "timestrategy", "0:,1:2,2:3,3:4,4:5,5:6,6:7,"},
                    RefusedCase{"NegativeMask", "timestrategy", "0:-1,1:2,2:3,3:4,4:5,5:6,6:7,"}),
    [](const testing::TestParamInfo<RefusedCase> &param) { return std::string(param.param.name); });

// Eighteen rows with or without the closing "," and 31-character values are a camera's own.
TEST(HumanDetectReply, EdgesThatAreRead) {
    SettingsStore store;
    store.setValue(kWord, "mbdesc", Rows(17) + "9999999999999999999999");
    store.setValue(kWord, "thresh", std::string(29, '0') + "60");
    store.setValue(kWord, "drag", "-3");
    tHumanDetectCfg cfg;
    ASSERT_TRUE(ParseHumanDetectReply(Listed(store), &cfg));
    EXPECT_EQ(60, cfg.thresh);
    EXPECT_EQ(-3, cfg.drag);
    EXPECT_EQ(9, cfg.grid.cell[17][0]);
    EXPECT_EQ(1, cfg.grid.cell[0][1]);
}

TEST(HumanDetectReply, RepliesWithoutTheirFrame) {
    tHumanDetectCfg cfg;
    SettingsStore store;
    QString listed = Listed(store);
    EXPECT_FALSE(ParseHumanDetectReply(QString(listed).replace("[Success]", "[Done]"), &cfg));
    // The last value unclosed: the datagram was cut.
    store.setHostileOrder(true);
    listed = Listed(store);
    ASSERT_TRUE(listed.endsWith("drag=4;"));
    listed.chop(1);
    EXPECT_FALSE(ParseHumanDetectReply(listed, &cfg));
    EXPECT_TRUE(IsZeroed(cfg));
    EXPECT_FALSE(ParseHumanDetectReply(QString(), &cfg));
}

TEST(HumanDetectReply, KeyCutter) {
    const QString reply = "[Success]screenenable=1;thresh=7;note=a,drag=9;drag=4";
    QString value;
    EXPECT_EQ(KEY_VALUE_ABSENT, HumanDetectKeyValue(reply, "enable", &value));
    EXPECT_EQ(KEY_VALUE_FOUND, HumanDetectKeyValue(reply, "screenenable", &value));
    EXPECT_EQ("1", value);
    // Only the key that follows a separator counts: not the "drag=" inside another value.
    EXPECT_EQ(KEY_VALUE_UNTERMINATED, HumanDetectKeyValue(reply, "drag", &value));
    EXPECT_EQ(KEY_VALUE_OVERLONG, HumanDetectKeyValue("[Success]a=" + QString(32, '1') + ";", "a", &value));
    EXPECT_EQ(KEY_VALUE_FOUND, HumanDetectKeyValue("[Success]a=" + QString(31, '1') + ";", "a", &value));
    EXPECT_EQ(31, value.size());
}
