#include "Vex_HandleTable.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "delivery_gate.h"

namespace vex {

namespace {

// Look-ups of different handles rarely meet on one lock: calls from many threads on many
// devices spread over the shards, and calls on one handle only share its shard's lock.
constexpr int kShardBits = 6;
constexpr int kShards = 1 << kShardBits;

struct Entry {
    RefBase *obj;
    HandleKind kind;
};

struct alignas(64) Shard {
    std::shared_mutex lock;
    std::unordered_map<const void *, Entry> entries;
};

Shard g_shards[kShards];
std::atomic<int> g_listed{0};

// Tokens lie outside the addresses user space can have (the upper half of the address
// space on 64-bit systems), so no token ever equals a record's address.
static_assert(sizeof(void *) == 8, "tokens are laid out for 64-bit addresses");
constexpr uintptr_t kTokenBase = uintptr_t{0xA} << 60;
std::atomic<uintptr_t> g_next_token{1};

const void *NewToken()
{
    return reinterpret_cast<const void *>(kTokenBase | (g_next_token.fetch_add(1, std::memory_order_relaxed) << 4));
}

Shard &ShardOf(const void *key)
{
    // Records are at least 16-byte aligned and tokens step by 16: the low bits carry nothing.
    uint64_t h = (reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull;
    return g_shards[h >> (64 - kShardBits)];
}

void Unlist(RefBase *obj)
{
    const void *key = obj->HandleKey();
    if (!key)
        return;
    Shard &shard = ShardOf(key);
    std::unique_lock<std::shared_mutex> hold(shard.lock);
    auto it = shard.entries.find(key);
    if (it != shard.entries.end() && it->second.obj == obj) {
        shard.entries.erase(it);
        g_listed.fetch_sub(1, std::memory_order_relaxed);
    }
}

// A close under way: the SDK's shutdown waits for it before the layers it uses end.
void Destroy(RefBase *obj)
{
    GatePass closing(PassKind::GiveBack);
    Unlist(obj);
    delete obj;
}

}  // namespace

const void *ListHandle(RefBase *obj, HandleKind kind, const void *key)
{
    if (!key)
        key = NewToken();
    obj->SetHandleKey(key);
    obj->AdoptByCaller();
    Shard &shard = ShardOf(key);
    std::unique_lock<std::shared_mutex> hold(shard.lock);
    shard.entries[key] = Entry{obj, kind};
    g_listed.fetch_add(1, std::memory_order_relaxed);
    return key;
}

RefBase *AcquireHandle(const void *key, HandleKind kind, const char *staleCall)
{
    if (!key)
        return nullptr;
    RefBase *obj;
    {
        Shard &shard = ShardOf(key);
        std::shared_lock<std::shared_mutex> hold(shard.lock);
        auto it = shard.entries.find(key);
        if (it == shard.entries.end() || it->second.kind != kind)
            return nullptr;
        // Still listed but without the caller's reference: its destruction has begun, or only
        // the SDK's own records still hold it.
        obj = it->second.obj;
        if (!obj->AddInnerRefForCaller())
            return nullptr;
    }
    if (staleCall && obj->Era() != GateEra()) {
        LogMadeBeforeShutdown(staleCall);
        ReleaseInner(obj);
        return nullptr;
    }
    return obj;
}

RefBase *TakeHandle(const void *key, HandleKind kind)
{
    if (!key)
        return nullptr;
    Shard &shard = ShardOf(key);
    std::unique_lock<std::shared_mutex> hold(shard.lock);
    auto it = shard.entries.find(key);
    if (it == shard.entries.end() || it->second.kind != kind)
        return nullptr;
    RefBase *obj = it->second.obj;
    shard.entries.erase(it);
    g_listed.fetch_sub(1, std::memory_order_relaxed);
    obj->SetHandleKey(nullptr);
    return obj;
}

void ReleaseInner(RefBase *obj)
{
    if (obj->DropInnerRef() == RefBase::Drop::Last)
        Destroy(obj);
}

bool ReleaseCaller(RefBase *obj)
{
    switch (obj->DropCallerRef()) {
    case RefBase::Drop::Last:
        Destroy(obj);
        return true;
    case RefBase::Drop::Kept:
        return true;
    case RefBase::Drop::NotHeld:
        break;
    }
    return false;
}

void ForEachHandle(HandleKind kind, void (*fn)(RefBase *obj))
{
    std::vector<RefBase *> held;
    for (Shard &shard : g_shards) {
        std::shared_lock<std::shared_mutex> hold(shard.lock);
        for (const auto &e : shard.entries)
            if (e.second.kind == kind && e.second.obj->AddInnerRefForCaller())
                held.push_back(e.second.obj);
    }
    for (RefBase *obj : held) {
        fn(obj);
        ReleaseInner(obj);
    }
}

int ListedHandles() { return g_listed.load(std::memory_order_relaxed); }

}  // namespace vex
