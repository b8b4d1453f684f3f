// Reading values out of VXP replies, and the build date the About dialog shows.
#include <gtest/gtest.h>

#include "builddate.h"
#include "replyvalue.h"

namespace {

// Checks two text helpers against tables of inputs and expected outputs. The first test passes a
// reply and its two markers to ExtractReplyValue and compares the text cut out between them. The
// second feeds compiler-style date and time strings to CompilerDateTimeText and expects sortable
// text, or an empty string when either part cannot be read. The rows share no state, so they can
// be added or reordered freely.
struct ReplyCase {
    const char *name;
    const char *reply;
    const char *start;
    const char *end;
    const char *value;
};

TEST(ExtractReplyValue, CutsTheValueAfterItsKey) {
    // A key that begins with a letter matches only where no letter, digit or underscore stands
    // before it. In "[Success]devid=ABC;id=7;" the first "id=" follows a "v" and is skipped, so
    // the value is 7. A missing key, a missing end marker and an empty value all give "".
    const ReplyCase cases[] = {
        {"value between key and end", "[Success]enable=1;type=2;", "type=", ";", "2"},
        {"end marker that never follows", "[Success]enable=1;type=2;", "enable=", "#", ""},
        {"end marker missing at the end", "[Success]enable=1", "enable=", ";", ""},
        {"empty value", "[Success]enable=;type=2;", "enable=", ";", ""},
        {"missing key", "[Success]type=2;", "enable=", ";", ""},
        {"key at the start of the reply", "enable=1;", "enable=", ";", "1"},
        {"first of two occurrences", "[Success]a=1;a=2;", "a=", ";", "1"},
        {"id= is not found inside devid=", "[Success]devid=ABC;id=7;", "id=", ";", "7"},
        {"only devid= present", "[Success]devid=ABC;", "id=", ";", ""},
        {"enable= is not found inside screenenable=", "[Success]screenenable=1;enable=0;", "enable=", ";", "0"},
        {"an underscore binds like a letter", "[Success]x_id=3;id=4;", "id=", ";", "4"},
        {"a digit binds like a letter", "[Success]2id=3;", "id=", ";", ""},
        {"keys are case-sensitive", "[Success]Enable=1;", "enable=", ";", ""},
        {"a key starting with a mark matches anywhere", "x[Success]name=a;", "[Success]", ";", "name=a"},
        {"empty start: text up to the first end", "abc;def;", "", ";", "abc"},
        {"empty end", "[Success]a=1;", "a=", "", ""},
        {"multi-character end", "NVR-Name:hall\r\nNVR-ID:7\r\n", "NVR-Name:", "\r\n", "hall"},
    };
    for (const ReplyCase &c : cases)
        EXPECT_EQ(ExtractReplyValue(c.reply, c.start, c.end), QString(c.value)) << c.name;
}

TEST(BuildDate, EveryMonthAndAOneDigitDayRead) {
    const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m) {
        // The day runs from 10 to 21, so it has two digits here: m = 0 gives "Jan 10 2024" and
        // expects "2024-01-10".
        const QString date = QString("%1 %2 2024").arg(months[m]).arg(m + 10);
        EXPECT_EQ(CompilerDateTimeText(date, "01:02:03"), QString("2024-%1-%2 01:02:03").arg(m + 1, 2, 10, QChar('0')).arg(m + 10))
            << months[m];
    }
    // Compilers pad a one-digit day with a space, hence the two spaces in "Sep  5 2023".
    struct Case {
        const char *date, *time, *text;
    } cases[] = {
        {"Sep  5 2023", "16:08:54", "2023-09-05 16:08:54"},
        {"Sep 25 2023", "16:08:54", "2023-09-25 16:08:54"},
        {"Jan  1 2000", "00:00:00", "2000-01-01 00:00:00"},
        {"Dec 31 1999", "23:59:59", "1999-12-31 23:59:59"},
        {"Foo 12 2023", "10:00:00", ""},  // not a compiler date: no text rather than a wrong one
        {"Sep  5 2023", "25:00:00", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompilerDateTimeText(c.date, c.time), QString(c.text)) << c.date << " " << c.time;
}

}  // namespace
