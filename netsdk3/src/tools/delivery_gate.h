// The door between the SDK's own threads and its caller. Every delivery that may reach a
// caller's callback passes it (a stream's or a playback's pictures, audio and events, and
// the cloud library's frames and events that make them), and so does every call that
// starts such work and every object being given back. The shutdown closes it: deliveries
// and starts are refused from then on, and it waits for every pass that got in. So no
// callback runs once the shutdown has returned, and nothing it ends is still in use.
#pragma once

namespace vex {

enum class PassKind {
    Delivery,  // refused once closed; marks the thread as inside a delivery
    Start,     // refused once closed
    GiveBack,  // never refused: a close under way is waited for, not stopped
};

// One pass through the gate for the life of the object.
class GatePass {
public:
    explicit GatePass(PassKind kind);
    ~GatePass();
    GatePass(const GatePass &) = delete;
    GatePass &operator=(const GatePass &) = delete;
    // false when the gate refused the pass: the delivery or start must not happen.
    explicit operator bool() const { return entered_; }

private:
    PassKind kind_;
    bool entered_;
};

// A start pass for the flat call named call; a refusal is logged
// ("<call> refused: the SDK is shut down").
class StartPass : public GatePass {
public:
    explicit StartPass(const char *call);
};

// True on a thread inside a delivery (a caller's callback may be running above it).
bool InDelivery();

// Refuses deliveries and starts from now on, then waits until every pass that got in has
// ended. Must not be called from inside a delivery (it would wait for itself).
void CloseGate();
// Waits until every pass under way has ended (give-backs still come in once closed).
void WaitGateIdle();
// Waits until every give-back under way has ended: a layer's end waits so for the records
// that other threads are still tearing down on its threads.
void WaitForGiveBacks();
void OpenGate();

}  // namespace vex
