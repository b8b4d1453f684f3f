// The key rule of the camera feature dialogs' readers: a key counts only at the start of a
// reply's body or after ";" or "#" (layout blanks allowed), so no key is read out of a
// longer key or out of another key's value; groups run from their marker to their "#".
#include <gtest/gtest.h>

#include "listedvalue.h"

namespace {

// One row of the table. The name becomes part of the test's name, so it has to be unique and made
// of letters, digits or underscores. A null value and an empty one are different expectations:
// "alarmid=;" is listed with an empty value, while a reply without alarmid expects nullptr.
struct ValueCase {
    const char *name;
    const char *reply;
    const char *key;
    const char *value;  // nullptr: not listed
};

class ListedValueRule : public testing::TestWithParam<ValueCase> {};

TEST_P(ListedValueRule, ReadsTheKeyItself) {
    const ValueCase &c = GetParam();
    // Both the reply and the expected value are decoded as UTF-8, so the row with a Chinese name
    // compares characters and not bytes.
    const QString value = ListedValue(QString::fromUtf8(c.reply), c.key);
    if (c.value == nullptr) {
        EXPECT_TRUE(value.isNull()) << qPrintable(value);
    } else {
        // QString's == treats a null string and an empty one as equal, so the EmptyValue row would
        // pass on a missing key without this check.
        EXPECT_FALSE(value.isNull());
        EXPECT_EQ(QString::fromUtf8(c.value), value);
    }
}

// In LongerKeyFirst the first "fps=" in the text belongs to fixfps, so a plain search would give
// 20 instead of 25. In AfterAGroupEnd both fps keys stand at allowed places and the first one
// wins.
INSTANTIATE_TEST_SUITE_P(
    Replies, ListedValueRule,
    testing::Values(ValueCase{"LongerKeyFirst", "[Success]fixfps=20;fps=25;", "fps", "25"},
                    ValueCase{"EndOfALongerKey", "[Success]screenenable=1;enable=0;", "enable", "0"},
                    ValueCase{"DefaultVolume", "[Success]definvolume=5;involume=6;", "involume", "6"},
                    ValueCase{"OnlyTheLongerKey", "[Success]fixfps=20;", "fps", nullptr},
                    ValueCase{"InsideAValueAfterAComma", "[Success]civilcode=a,port=1;port=5060;", "port", "5060"},
                    ValueCase{"InsideAValueAfterABlank", "[Success]civilcode=a port=1;port=5060;", "port", "5060"},
                    ValueCase{"FirstKeyOfTheBody", "[Success]port=5060;", "port", "5060"},
                    ValueCase{"LineEndsAfterSeparators", "[Success]\r\nfps=25; \r\nbps=9;", "bps", "9"},
                    ValueCase{"AfterAGroupEnd", "[Success]id=0;fps=25;#fps=5;", "fps", "25"},
                    ValueCase{"EmptyValue", "[Success]alarmid=;port=1;", "alarmid", ""},
                    ValueCase{"Absent", "[Success]port=1;", "alarmid", nullptr},
                    ValueCase{"Unterminated", "[Success]port=1;drag=4", "drag", nullptr},
                    ValueCase{"BeforeTheMark", "fps=1;[Success]fps=2;", "fps", "2"},
                    ValueCase{"NoMark", "fps=3;", "fps", "3"},
                    ValueCase{"Utf8Value", "[Success]name=前门;", "name", "前门"}),
    [](const testing::TestParamInfo<ValueCase> &param) { return std::string(param.param.name); });

TEST(ListedGroup, RunsFromItsMarkerToItsHash) {
    const QString reply = "[Success]id=1;fps=15;#id=0;fps=25;#";
    EXPECT_EQ("fps=25;", ListedGroup(reply, "id=0;"));
    EXPECT_EQ("fps=15;", ListedGroup(reply, "id=1;"));
    // The text "id=1;" does occur here, but inside "devid=1;", so it opens no group.
    EXPECT_TRUE(ListedGroup("[Success]devid=1;fps=15;#", "id=1;").isNull());
    EXPECT_TRUE(ListedGroup("[Success]id=0;fps=25;", "id=0;").isNull());  // not closed
    // The group closes right after its marker, and the fps=15 of the next group must not be taken
    // for it.
    EXPECT_TRUE(ListedGroup("[Success]id=0;#id=1;fps=15;#", "id=0;").isNull());  // empty
    EXPECT_TRUE(ListedGroup("[Success]id=0;fps=25;#", "id=1;").isNull());
}

TEST(ListedValue, FindTellsAbsentFromCut) {
    QString value = "kept";
    EXPECT_EQ(eListedValue::Absent, FindListedValue("[Success]a=1;", "b", &value));
    EXPECT_EQ(eListedValue::Unterminated, FindListedValue("[Success]a=1;b=2", "b", &value));
    // Neither failing call above may write to the output, so a caller's preset default survives.
    EXPECT_EQ("kept", value);
    EXPECT_EQ(eListedValue::Found, FindListedValue("[Success]a=1;b=2;", "b", &value));
    EXPECT_EQ("2", value);
}

}  // namespace
