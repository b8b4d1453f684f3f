// The live handles of the flat interface: every handle the SDK gives out is listed here
// with its kind until its object is destroyed, and every handle a caller hands in is looked
// up here before it is used. A handle that is not listed (null, already gone, never made)
// or listed as another kind is refused, so it is never dereferenced.
//
// Device, search and stream handles are tokens, not addresses: each is new for the life of
// the process, so a stale one never comes to name a newer object that happens to sit at
// the old object's address. Talk and push handles are the records the caller reads, and
// recording handles the recorder's own, so those are addresses.
//
// Look-up and the taking of a reference are one step under the list's lock, and an object
// leaves the list before it is destroyed, so a look-up never reaches a destroyed object.
//
// A handle made before the SDK's shutdown stays dead after it, also once the SDK is started
// again: every call that works through the layers refuses it, so nothing of an ended layer
// is used or revived. It can still be given back, and its state read.
#pragma once

#include <cstdint>
#include <optional>

#include "RefBase.h"
#include "delivery_gate.h"

namespace vex {

enum class HandleKind : uint8_t { Device, Search, Stream, Talk, Update, Record };

// How a call uses the handle it is handed.
enum class HandleUse : uint8_t {
    Read,      // reads the object's own state: any live handle
    Work,      // works through the layers (a start pass): refused once the SDK is shut down,
               // and for a handle made before its last shutdown, each logged with the call's name
    GiveBack,  // gives the handle back (a give-back pass): any live handle
};

// Lists obj with one caller reference under key, or under a new token when key is null.
// Returns the handle to give the caller.
const void *ListHandle(RefBase *obj, HandleKind kind, const void *key = nullptr);
// The object listed under key as kind, with one inner reference taken; null when none is,
// or when the caller holds no reference on it any more. With staleCall, also null (and
// logged with that name) when the object was made before the SDK's last shutdown.
RefBase *AcquireHandle(const void *key, HandleKind kind, const char *staleCall = nullptr);
// Give back a reference; the last one unlists and destroys the object (on this thread).
void ReleaseInner(RefBase *obj);
// false when the caller held no reference (nothing changed).
bool ReleaseCaller(RefBase *obj);
// Unlists the handle and hands its object over (for handles that have no calls but their
// end, such as recordings: exactly one caller gets it); null when not listed as kind.
RefBase *TakeHandle(const void *key, HandleKind kind);
// Runs fn on every object listed as kind that its caller still holds, one at a time, each
// with an inner reference taken around the call and no lock of the list held.
void ForEachHandle(HandleKind kind, void (*fn)(RefBase *obj));
// Number of listed handles (tests).
int ListedHandles();

// An inner reference held for one call, and the call's pass through the gate for the same
// time (none for a read).
template <class T>
class Held {
public:
    Held(const void *key, HandleKind kind) : obj_(static_cast<T *>(AcquireHandle(key, kind))) {}
    Held(const void *key, HandleKind kind, HandleUse use, const char *call)
    {
        if (use != HandleUse::Read) {
            pass_.emplace(use == HandleUse::Work ? PassKind::Start : PassKind::GiveBack, call);
            if (!*pass_)
                return;
        }
        obj_ = static_cast<T *>(AcquireHandle(key, kind, use == HandleUse::Work ? call : nullptr));
    }
    // Takes an inner reference on an object already held elsewhere; null when it is going.
    explicit Held(T *obj) : obj_(obj && obj->AddInnerRef() ? obj : nullptr) {}
    ~Held()
    {
        if (obj_)
            ReleaseInner(obj_);
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

    explicit operator bool() const { return obj_ != nullptr; }
    T *operator->() const { return obj_; }
    T *get() const { return obj_; }

private:
    std::optional<GatePass> pass_;  // outlives the reference: a last one destroys under it
    T *obj_ = nullptr;
};

}  // namespace vex
