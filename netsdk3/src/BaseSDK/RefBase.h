// The base of every object behind a handle of the flat device interface: a virtual
// destructor and a reference count changed only atomically.
//
// The count has two halves. The caller's half counts the references the caller holds
// (made by a login, an open or a create, and by AddRef; given back by a logout, a close or
// a release). The inner half counts references the SDK takes itself: one around every
// handle call, and one per talk or push record that lives on a device. Keeping them apart
// means a caller that gives back more than it holds is refused instead of freeing an object
// that a running call or a talk record still uses. The object goes when both halves are 0.
//
// Every object also keeps the era of the SDK it was made in (the gate's), so that once the
// SDK has been shut down it is known as older than anything made after.
#pragma once

#include <atomic>
#include <cstdint>

#include "delivery_gate.h"

namespace vex {

class RefBase {
public:
    RefBase() = default;
    virtual ~RefBase() = default;
    RefBase(const RefBase &) = delete;
    RefBase &operator=(const RefBase &) = delete;

    // The first caller reference of a new object (count 0 before).
    void AdoptByCaller() { refs_.fetch_add(kCallerOne, std::memory_order_relaxed); }
    // One more caller reference of a live object; false when it is already going.
    bool AddCallerRef() { return AddIf(kCallerOne); }
    // One inner reference of a live object; false when it is already going.
    bool AddInnerRef() { return AddIf(kInnerOne); }
    // One inner reference for a call the caller makes: false also once the caller holds no
    // reference any more, since its handle is then stale whatever else still holds it.
    bool AddInnerRefForCaller() { return AddIf(kInnerOne, true); }

    enum class Drop { Kept, Last, NotHeld };
    // Gives back one caller reference: Last when nothing holds the object any more, NotHeld
    // (nothing changed) when the caller held none.
    Drop DropCallerRef() { return DropIf(kCallerOne); }
    // Gives back one inner reference taken before.
    Drop DropInnerRef() { return DropIf(kInnerOne); }

    // References of both kinds together (a snapshot).
    int32_t RefCount() const
    {
        uint64_t v = refs_.load(std::memory_order_acquire);
        return static_cast<int32_t>((v >> 32) + (v & 0xFFFFFFFFu));
    }
    int32_t CallerRefCount() const { return static_cast<int32_t>(refs_.load(std::memory_order_acquire) >> 32); }

    // The key under which the flat interface lists the object (null while unlisted).
    const void *HandleKey() const { return handleKey_; }
    void SetHandleKey(const void *key) { handleKey_ = key; }

    // The era it was made in; another than GateEra() once the SDK was shut down after that.
    unsigned Era() const { return era_; }

private:
    static constexpr uint64_t kCallerOne = uint64_t{1} << 32;
    static constexpr uint64_t kInnerOne = 1;
    static constexpr uint64_t kHalf = 0xFFFFFFFFu;

    static uint64_t Half(uint64_t v, uint64_t one) { return one == kCallerOne ? v >> 32 : v & kHalf; }

    bool AddIf(uint64_t one, bool callerHeld = false)
    {
        uint64_t v = refs_.load(std::memory_order_relaxed);
        do {
            if (v == 0 || (callerHeld && (v >> 32) == 0))
                return false;  // destroyed once the last reference went, or stale to the caller
        } while (!refs_.compare_exchange_weak(v, v + one, std::memory_order_acq_rel, std::memory_order_relaxed));
        return true;
    }

    Drop DropIf(uint64_t one)
    {
        uint64_t v = refs_.load(std::memory_order_relaxed);
        do {
            if (Half(v, one) == 0)
                return Drop::NotHeld;
        } while (!refs_.compare_exchange_weak(v, v - one, std::memory_order_acq_rel, std::memory_order_relaxed));
        return v - one == 0 ? Drop::Last : Drop::Kept;
    }

    // Caller references in the upper 32 bits, inner ones in the lower: one word, so "both
    // are 0" is seen by exactly one thread.
    std::atomic<uint64_t> refs_{0};
    const void *handleKey_ = nullptr;
    const unsigned era_ = GateEra();
};

}  // namespace vex
