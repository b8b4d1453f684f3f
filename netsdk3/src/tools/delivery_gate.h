// The door between the SDK's own threads and its caller. Every delivery that may reach a
// caller's callback passes it (a stream's or a playback's pictures, audio and events, the
// alarms, search results and the reports of recordings and pushes, and the cloud library's
// frames and events), and so does every call that works through the layers and every
// object being given back. The shutdown closes it: deliveries and starts are refused from
// then on, and it waits for every pass that got in. So no callback runs once the shutdown
// has returned, and nothing it ends is still in use. Work made before a shutdown is refused
// in the eras after it too.
#pragma once

namespace vex {

enum class PassKind {
    Delivery,  // refused once closed; marks the thread as inside a delivery
    Start,     // refused once closed
    GiveBack,  // never refused: a close under way is waited for, not stopped
};

// The gate's era: it moves on at every closing and every opening, so whatever was made in
// one era (a handle, a search, a push) is known as older in every later one.
unsigned GateEra();

constexpr unsigned kAnyEra = ~0u;

// One pass through the gate for the life of the object.
class GatePass {
public:
    // For work of era (kAnyEra: of any): a delivery or start is refused once the gate is
    // closed, and in any other era than the work's. A refusal is logged with call's name
    // when given.
    explicit GatePass(PassKind kind, const char *call = nullptr, unsigned era = kAnyEra);
    ~GatePass();
    GatePass(const GatePass &) = delete;
    GatePass &operator=(const GatePass &) = delete;
    // false when the gate refused the pass: the delivery or start must not happen.
    explicit operator bool() const { return entered_; }

private:
    void Enter(const char *call, unsigned era);

    PassKind kind_;
    bool entered_ = false;
};

// Logs call's refusal for work made before the SDK's last shutdown.
void LogMadeBeforeShutdown(const char *call);

// True on a thread inside a delivery (a caller's callback may be running above it).
bool InDelivery();

// False once the gate is closed and no delivery is under way: until it opens again no
// caller's callback runs on any thread.
bool DeliveriesMayRun();

// What a call made from inside a callback may do, for every call that ends or restarts
// something:
// - A give-back (it holds a GiveBack pass) is carried out, and nothing the delivering thread
//   still uses is freed under it: an owner of a thread asked to end there ends on the
//   finisher once the delivery has returned (vs_finisher.h), an RTSP session's close waits
//   for its callback to return. Only a callback's own stream, search or push refuses its
//   give-back there: that give-back promises no callback after it, so it would wait for
//   the very callback that asks.
// - A start, stop or restart of the SDK, of a layer or of a session (the SDK's start and
//   shutdown, the cloud session's creation and exit, a device's reconnect) is refused with
//   RefusedInDelivery: it would end, or wait for, the thread that asks.
// true (logged "<call> from a callback refused") inside a delivery: the call must change
// nothing and return its failure.
bool RefusedInDelivery(const char *call);

// Refuses deliveries and starts from now on and begins a new era, then waits until every
// pass that got in has ended. Must not be called from inside a delivery (it would wait for
// itself).
void CloseGate();
// True while a closing of the gate waits for passes under way (tests).
bool ClosingWaitsForPasses();
// Waits until every pass under way has ended (give-backs still come in once closed).
void WaitGateIdle();
// Waits until every give-back under way has ended: a layer's end waits so for the records
// that other threads are still tearing down on its threads.
void WaitForGiveBacks();
// True while a thread waits in WaitForGiveBacks (tests).
bool WaitingForGiveBacks();
// Begins a new era and lets deliveries and starts through again.
void OpenGate();

}  // namespace vex
