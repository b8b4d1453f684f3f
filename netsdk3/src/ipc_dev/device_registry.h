// The logged-in records of one device layer (camera, NVR or ONVIF), found by key and shared
// by their holders through a link count: a login of a known key takes one more link, and
// the holder whose release gives the last one back tears the record down. The layer keeps
// its record type; the registry only needs the record's key and a way to move its count.
#pragma once

#include <atomic>
#include <climits>
#include <mutex>
#include <vector>

#include "debug_log.h"
#include "vs_mng.h"

template <class Record>
class DeviceRegistry {
public:
    using KeyOf = const char *(*)(const Record *);
    // Adds delta to the record's link count at once (atomically) and returns the new count.
    using AddLinks = int (*)(Record *, int delta);

    constexpr DeviceRegistry(KeyOf key, AddLinks addLinks) : key_(key), addLinks_(addLinks) {}
    DeviceRegistry(const DeviceRegistry &) = delete;
    DeviceRegistry &operator=(const DeviceRegistry &) = delete;

    // Guards the registry together with the link count's moves to and from zero: a login's
    // look-up and insert are one step, and a login cannot revive a record whose last link
    // is going. The calls marked "under lock()" expect it held.
    std::mutex &lock() { return lock_; }

    bool running() const { return running_.load(); }
    // running(), logging when the layer does not run.
    bool check_running() const
    {
        if (!running()) {
            VS_LOG_ERR("sdk not init!\n");
            return false;
        }
        return true;
    }

    // Under lock(): an empty registry, and the layer runs.
    void start()
    {
        map_ = vs_create_mng();
        running_ = true;
    }
    // Under lock(): the layer no longer runs and forgets its records; their holders still
    // give their links back (release() then finds no entry to remove).
    void stop()
    {
        running_ = false;
        if (vs_delete_mng(map_) == 0)
            map_ = nullptr;
    }

    // Under lock(): the record registered under key with one more link (*links the count
    // now), or null.
    Record *hold(const char *key, int *links)
    {
        auto *record = static_cast<Record *>(vs_mng_find_val(map_, key));
        if (record)
            *links = add_link(record);
        return record;
    }
    // Under lock(): registers a new record (with its first link) under its key.
    void add(Record *record) { vs_mng_add_val(map_, key_(record), record); }
    // Under lock(): at most max records in key order; with hold, each with one more link
    // that the caller gives back through release().
    std::vector<Record *> records(bool hold, int max = INT_MAX)
    {
        void *none = nullptr;
        int n = map_ ? vs_mng_get_all_val(map_, &none, 0) : 0;
        std::vector<void *> found(static_cast<size_t>(n <= 0 ? 0 : n < max ? n : max));
        vs_mng_ref_cb take = [](void *record, void *self) {
            static_cast<DeviceRegistry *>(self)->add_link(static_cast<Record *>(record));
        };
        if (!found.empty())
            vs_mng_get_all_val_ref(map_, found.data(), static_cast<int>(found.size()), hold ? take : nullptr, this);
        std::vector<Record *> out;
        for (void *record : found)
            out.push_back(static_cast<Record *>(record));
        return out;
    }

    int add_link(Record *record) { return addLinks_(record, 1); }
    // Gives one link back and returns how many are left. At 0 the record is out of the
    // registry and the caller tears it down.
    int release(Record *record)
    {
        std::lock_guard<std::mutex> lk(lock_);
        int left = addLinks_(record, -1);
        // Only this record's own entry goes: another record may hold the key by now.
        if (left == 0 && map_ && vs_mng_find_val(map_, key_(record)) == record)
            vs_mng_del_val(map_, key_(record));
        return left;
    }

private:
    KeyOf key_;
    AddLinks addLinks_;
    std::mutex lock_;
    std::atomic<bool> running_{false};
    vs_mng_t *map_ = nullptr;
};
