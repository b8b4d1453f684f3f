// Points in the SDK's start and in a stream's opening and audio switch where a test holds a
// thread or makes a step fail; none is set in the program.
#pragma once

namespace vex {

struct TestHooks {
    // A step of Vex_Device_Init is about to start: a negative answer fails the step (its
    // start is not called).
    int (*starting)(const char *step);
    // Vex_DevStream_Open has listed its stream and is about to open it.
    void (*streamOpening)(void);
    // Vex_DevStream_EnableAudio has its stream (holds a reference of it, unless called from
    // the stream's own callback) and is about to switch its audio.
    void (*streamAudioSwitching)(void);
};

// hooks (null for none) must stay valid until replaced.
void SetTestHooks(const TestHooks *hooks);
// The hooks set, or null.
const TestHooks *CurrentTestHooks();

}  // namespace vex
