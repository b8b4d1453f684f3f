// Registry from a text key to an opaque pointer: an ordered map under one mutex.
#include "vs_mng.h"

#include <map>
#include <mutex>
#include <new>
#include <string>

#include "debug_log.h"

// The mutex covers the map only, not what the values point to.
struct vs_mng_s {
    std::mutex mutex;
    std::map<std::string, void *> map;
};

extern "C" {

vs_mng_t *vs_create_mng(void) {
    vs_mng_t *registry = new (std::nothrow) vs_mng_t();
    if (registry == nullptr)
        VS_LOG_ERR("malloc [vs_create_mng] error!\n");
    return registry;
}

// Values are left alone; their owner still has to free them. The guard's block ends before the
// delete because the mutex lives inside the registry and must be unlocked while it still exists.
int vs_delete_mng(vs_mng_t *registry) {
    if (registry == nullptr) {
        VS_LOG_DBG("vs_delete_mng(nullptr)");
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(registry->mutex);
        registry->map.clear();
    }
    delete registry;
    return 0;
}

int vs_mng_add_val(vs_mng_t *registry, const char *key, void *value) {
    if (registry == nullptr || key == nullptr || value == nullptr) {
        VS_LOG_ERR("vs_mng_add_val param error!\n");
        return -1;
    }
    std::lock_guard<std::mutex> lock(registry->mutex);
    // emplace does not overwrite: with the key present it changes nothing and reports false, so
    // the first value stays.
    if (!registry->map.emplace(key, value).second) {
        VS_LOG_ERR("vs_map_add_val same! %s\n", key);
        return -1;
    }
    return 1;
}

int vs_mng_del_val(vs_mng_t *registry, const char *key) {
    if (registry == nullptr || key == nullptr) {
        VS_LOG_ERR("vs_mng_del_val param error!\n");
        return -1;
    }
    std::lock_guard<std::mutex> lock(registry->mutex);
    // Drops the entry only; the value it pointed to is neither freed nor released here.
    registry->map.erase(key);
    VS_LOG_UI_TRACE("vs_mng_del_val param %s! %d\n", key, (int)registry->map.size());
    return 0;
}

void *vs_mng_find_val_ref(vs_mng_t *registry, const char *key, vs_mng_ref_cb ref, void *user) {
    if (registry == nullptr || key == nullptr) {
        VS_LOG_ERR("vs_mng_find_val param error!\n");
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(registry->mutex);
    auto it = registry->map.find(key);
    if (it == registry->map.end())
        return nullptr;
    // Runs before the lock is released, so a concurrent delete of this key cannot slip in between
    // lookup and reference. The callback must not call back into the same registry, since the
    // mutex is not recursive.
    if (ref)
        ref(it->second, user);
    return it->second;
}

// Takes no reference, so the caller needs another guarantee that the value outlives its use.
void *vs_mng_find_val(vs_mng_t *registry, const char *key) {
    return vs_mng_find_val_ref(registry, key, nullptr, nullptr);
}

int vs_mng_get_all_val_ref(vs_mng_t *registry, void **array, int n, vs_mng_ref_cb ref, void *user) {
    if (registry == nullptr || array == nullptr) {
        VS_LOG_ERR("vs_mng_get_all_val param error!\n");
        return -1;
    }
    std::lock_guard<std::mutex> lock(registry->mutex);
    int i = 0;
    for (const auto &entry : registry->map) {
        if (i >= n)
            break;
        if (ref)
            ref(entry.second, user);
        array[i++] = entry.second;
    }
    // With 5 entries and n 3, three are copied and referenced but 5 is returned, so callers must
    // loop to the smaller number.
    return (int)registry->map.size();
}

int vs_mng_get_all_val(vs_mng_t *registry, void **array, int n) {
    return vs_mng_get_all_val_ref(registry, array, n, nullptr, nullptr);
}

}  // extern "C"
