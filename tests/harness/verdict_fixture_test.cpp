// Passes as it is. Told to by VS_VERDICT_FIXTURE, the case skips and, with
// "skip_and_fail", the program then exits 1 as a leak checker's report at exit makes it:
// CTest must then report the case failed, not skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(VerdictFixture, SkipsWhenTold) {
    const char* mode = std::getenv("VS_VERDICT_FIXTURE");
    if (mode == nullptr) return;
    if (std::string(mode) == "skip_and_fail") std::atexit([] { std::_Exit(1); });
    GTEST_SKIP() << "skips when told to";
}
