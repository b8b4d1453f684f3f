// QTRY_VERIFY and QTRY_COMPARE for what must come, with the event limit (event_limit.h):
// Qt's own five seconds are too short for a starved process, and Qt's *_WITH_TIMEOUT forms
// wait twice their limit again after a miss (to tell what would have sufficed), which runs
// past a test function's watchdog. These process events until the condition holds or the
// limit passed, then check it as QVERIFY, QVERIFY2 and QCOMPARE do.
#pragma once

#include <QTest>

#include "event_limit.h"

#define VS_TRY_VERIFY(expr)                                                                     \
    do {                                                                                        \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(expr); }, vs::test::kEventLimitMs); \
        QVERIFY(expr);                                                                          \
    } while (false)

#define VS_TRY_VERIFY2(expr, message)                                                           \
    do {                                                                                        \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(expr); }, vs::test::kEventLimitMs); \
        QVERIFY2(expr, message);                                                                \
    } while (false)

#define VS_TRY_COMPARE(actual, expected)                                                        \
    do {                                                                                        \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, vs::test::kEventLimitMs); \
        QCOMPARE(actual, expected);                                                             \
    } while (false)
