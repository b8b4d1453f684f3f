// The builders of "-act set" commands: values the device did not report are left out, a
// value that does not fit or could break out of its quotes is refused, the buffer is never
// overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config_records.h"
#include "vxpparams.h"

TEST(VxpParams, AppendsOrLeavesOut) {
    struct Case {
        const char *name;
        bool text;
        const char *key;
        const char *textValue;
        int intValue;
        const char *expected;
    };
    const Case cases[] = {
        {"text in quotes", true, "name", "Front door", 0, "osdcfg -act set -name 'Front door'"},
        {"empty text", true, "name", "", 0, "osdcfg -act set -name ''"},
        {"UTF-8 text", true, "name", "\xe5\x89\x8d\xe9\x97\xa8", 0, "osdcfg -act set -name '\xe5\x89\x8d\xe9\x97\xa8'"},
        {"unreported text", true, "name", VXP_PARAM_UNSUPPORTED, 0, "osdcfg -act set"},
        {"integer", false, "timeen", nullptr, 1, "osdcfg -act set -timeen 1"},
        {"negative integer", false, "timeleft", nullptr, -5, "osdcfg -act set -timeleft -5"},
        {"unreported integer", false, "timeen", nullptr, VXP_INT_UNSUPPORTED, "osdcfg -act set"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char cmd[128] = "osdcfg -act set";
        const int rc = c.text ? vxp_add_string_param(cmd, sizeof cmd, c.key, c.textValue)
                              : vxp_add_int_param(cmd, sizeof cmd, c.key, c.intValue);
        EXPECT_EQ(rc, 0);
        EXPECT_STREQ(cmd, c.expected);
    }
}

// The appended text must fit with its terminating zero; one byte short refuses it whole.
TEST(VxpParams, CapacityIsNeverExceeded) {
    const std::string base = "audiocfg -act set";
    const std::string withParam = base + " -outvolume 80";
    for (size_t capacity : {withParam.size() + 1, withParam.size()}) {
        SCOPED_TRACE(capacity);
        char buffer[64];
        memset(buffer, '#', sizeof buffer);
        memcpy(buffer, base.c_str(), base.size() + 1);
        const bool fits = capacity > withParam.size();
        EXPECT_EQ(vxp_add_int_param(buffer, capacity, "outvolume", 80), fits ? 0 : -1);
        EXPECT_STREQ(buffer, fits ? withParam.c_str() : base.c_str());
        EXPECT_EQ(buffer[capacity], '#');  // nothing written past the capacity
    }
    char text[32] = "osdcfg -act set";
    EXPECT_EQ(vxp_add_string_param(text, sizeof text, "name", "far too long for the room left"), -1);
    EXPECT_STREQ(text, "osdcfg -act set");
}

// A quote would close the value early, and what follows would reach the camera as further
// parameters of the command.
TEST(VxpParams, QuoteInATextIsRefused) {
    for (const char *value : {"x' -ethip '10.0.0.9", "'", "it's"}) {
        SCOPED_TRACE(value);
        char cmd[128] = "osdcfg -act set";
        EXPECT_EQ(vxp_add_string_param(cmd, sizeof cmd, "name", value), -1);
        EXPECT_STREQ(cmd, "osdcfg -act set");
    }
}

TEST(VxpParams, UnusableBuffersAreRefused) {
    char unterminated[8];
    memset(unterminated, 'x', sizeof unterminated);
    EXPECT_EQ(vxp_add_int_param(unterminated, sizeof unterminated, "a", 1), -1);
    EXPECT_EQ(vxp_add_int_param(nullptr, 16, "a", 1), -1);
    char cmd[16] = "x";
    EXPECT_EQ(vxp_add_string_param(cmd, sizeof cmd, "a", nullptr), -1);
    EXPECT_EQ(vxp_add_int_param(cmd, 0, "a", 1), -1);
    EXPECT_STREQ(cmd, "x");
}
