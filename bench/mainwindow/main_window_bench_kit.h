// What the main window's benchmarks share: the window brought up and torn down as the
// program does it, and the summary of a series of timings.
#pragma once

#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "appglobal.h"
#include "vexseachtool.h"

struct Stats {
    double median, p95, max;
};

inline Stats Summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 95 / 100], v.back()};
}

// Runs use(window) with the services started over sdk and the window shown and exposed;
// afterwards the window's workers and the services stop in the program's own order, before
// the window goes. False, saying so, when the services did not start.
template <class Use>
bool WithMainWindow(DeviceSdk *sdk, Use use) {
    if (InitGlobal(sdk) != 0) {
        std::printf("services did not start\n");
        return false;
    }
    VexSeachTool window(sdk);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::printf("the window was not exposed\n");
    use(window);
    window.StopWorkers();
    UninitGlobal();
    return true;
}
