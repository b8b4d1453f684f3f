// Starting the SDK's layers in order: a step that fails stops the steps before it again,
// so a failed start-up leaves nothing running.
#pragma once

namespace vex {

struct StartStep {
    const char *name;
    int (*start)(void);  // negative on failure
    int (*stop)(void);
};

// Starts steps[0..count-1] in order. 0; or -1 after a failed step, with the steps started
// before it stopped in reverse order.
int StartInOrder(const StartStep *steps, int count);

}  // namespace vex
