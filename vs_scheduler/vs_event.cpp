// The event bus. Synchronous subscribers are called on the publishing thread without the
// table lock held (the publisher works on a copy of the subscriber list), so a subscriber
// that waits for another thread cannot deadlock other publishers. Every call of a
// subscriber is counted while it runs, and unsubscribing waits until no call of that
// subscriber is running or about to start (except calls on the unsubscribing thread
// itself), so once unsubscribe returns the subscriber may be destroyed.
#include "vs_event.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "vs_ptr_array.h"
#include "debug_log.h"
#include "vs_runtime_internal.h"

// Traces of every delivery, logged only while the bus's debug flag is on.
#define EDBG(bus, ...)                                    \
    do {                                                  \
        if ((bus)->debug.load(std::memory_order_relaxed)) \
            VS_LOG_DBG(__VA_ARGS__);                      \
    } while (0)

namespace {

struct vs_event_sub_t {
    int event;
    void *user;
    vs_event_cb callback;
    int async;
    // Under the bus's table lock.
    int refs;       // the subscriber list's reference plus one per publisher holding it
    bool removed;   // unsubscribed: no new call may start
    int in_flight;  // synchronous calls that passed the removed check and have not ended
};

struct vs_event_reg_t {
    int event;
    ptr_array_t subs;
};

struct vs_event_item_t {
    int sub_event;
    void *user;
    vs_event_cb callback;
    int async;
    int event;
    void *data;
    int len;
    vs_event_item_t *prev;
    vs_event_item_t *next;
};

// The synchronous calls in progress on this thread, innermost first, so that a subscriber
// that unsubscribes itself from inside its callback does not wait for itself, and a
// delete from inside a callback is refused.
struct SyncFrame {
    const vs_event_sub_t *sub;
    const void *bus;
    SyncFrame *outer;
};
thread_local SyncFrame *tls_frames = nullptr;

int frames_on_this_thread(const vs_event_sub_t *sub) {
    int n = 0;
    for (SyncFrame *f = tls_frames; f; f = f->outer)
        if (f->sub == sub)
            ++n;
    return n;
}

bool in_sync_call_of(const void *bus) {
    for (SyncFrame *f = tls_frames; f; f = f->outer)
        if (f->bus == bus)
            return true;
    return false;
}

}  // namespace

struct vs_event_mng_s {
    ptr_array_t regs;
    uv_mutex_t table_lock;  // recursive: registrations, subscriber lists, in-flight counts
    uv_cond_t sync_done;    // with table_lock: a synchronous call ended
    uv_thread_t worker;
    int stop;               // under queue_lock
    vs_event_item_t *head;  // under queue_lock
    vs_event_item_t *tail;
    uv_mutex_t queue_lock;
    uv_cond_t queue_signal;
    uv_cond_t async_done;           // with queue_lock: the running delivery ended
    vs_event_item_t *running;       // under queue_lock: the delivery being called
    std::atomic<void *> cur_sync_cb;
    std::atomic<void *> cur_async_cb;
    std::atomic<int> debug;
};

namespace {

thread_local const vs_event_mng_s *tls_worker_of = nullptr;

vs_event_reg_t *find_reg(vs_event_mng_s *bus, int event) {
    for (int i = 0; i < ptr_array_count(&bus->regs); ++i) {
        vs_event_reg_t *reg = static_cast<vs_event_reg_t *>(ptr_array_get(&bus->regs, i));
        if (reg->event == event)
            return reg;
    }
    return nullptr;
}

void release_sub(vs_event_sub_t *sub, int refs = 1) {
    sub->refs -= refs;
    if (sub->refs == 0)
        free(sub);
}

void free_item(vs_event_item_t *item) {
    free(item->data);
    free(item);
}

void queue_unlink(vs_event_mng_s *bus, vs_event_item_t *item) {
    if (item->prev)
        item->prev->next = item->next;
    else
        bus->head = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        bus->tail = item->prev;
    item->prev = item->next = nullptr;
}

void vs_event_queue_async(vs_event_mng_s *bus, const vs_event_sub_t *sub, int event, const void *data, int len) {
    vs_event_item_t *item = static_cast<vs_event_item_t *>(calloc(1, sizeof(vs_event_item_t)));
    if (item == nullptr) {
        VS_LOG_ERR("malloc error!");
        return;
    }
    item->sub_event = sub->event;
    item->user = sub->user;
    item->callback = sub->callback;
    item->async = sub->async;
    item->event = event;
    if (data != nullptr && len > 0) {
        item->data = malloc((size_t)len);
        if (item->data == nullptr) {
            VS_LOG_ERR("malloc error!");
            free(item);
            return;
        }
        memcpy(item->data, data, (size_t)len);
        item->len = len;
    }
    uv_mutex_lock(&bus->queue_lock);
    item->prev = bus->tail;
    if (bus->tail)
        bus->tail->next = item;
    else
        bus->head = item;
    bus->tail = item;
    uv_cond_signal(&bus->queue_signal);
    uv_mutex_unlock(&bus->queue_lock);
}

void vs_event_worker(void *arg) {
    vs_event_mng_s *bus = static_cast<vs_event_mng_s *>(arg);
    tls_worker_of = bus;
    uv_mutex_lock(&bus->queue_lock);
    for (;;) {
        // The stop flag is tested with the queue under the same lock, so a delete cannot
        // slip its wake-up in between the test and the sleep.
        while (!bus->stop && bus->head == nullptr)
            uv_cond_wait(&bus->queue_signal, &bus->queue_lock);
        if (bus->stop)
            break;
        vs_event_item_t *item = bus->head;
        queue_unlink(bus, item);
        bus->running = item;
        EDBG(bus, "[em:%p]async callback event %d func:%p start!", (void *)bus, item->event, (void *)item->callback);
        uv_mutex_unlock(&bus->queue_lock);

        bus->cur_async_cb.store((void *)item->callback, std::memory_order_relaxed);
        item->callback(item->event, item->data, item->len, item->user);
        bus->cur_async_cb.store(nullptr, std::memory_order_relaxed);

        uv_mutex_lock(&bus->queue_lock);
        EDBG(bus, "[em:%p]async callback event %d func:%p end!", (void *)bus, item->event, (void *)item->callback);
        bus->running = nullptr;
        uv_cond_broadcast(&bus->async_done);
        free_item(item);
    }
    uv_mutex_unlock(&bus->queue_lock);
    tls_worker_of = nullptr;
}

bool item_matches(const vs_event_item_t *item, int event, vs_event_cb callback, void *user) {
    return item->sub_event == event && item->callback == callback && item->user == user;
}

// Takes the table lock and finds the event's registration; an event never registered
// is reported and the lock released again.
vs_event_reg_t *lock_known_reg(vs_event_mng_s *bus, int event) {
    uv_mutex_lock(&bus->table_lock);
    vs_event_reg_t *reg = find_reg(bus, event);
    if (reg == nullptr) {
        uv_mutex_unlock(&bus->table_lock);
        VS_LOG_ERR("[em:%p] doesn't know event:%d!", (void *)bus, event);
    }
    return reg;
}

void destroy_bus(vs_event_mng_s *bus) {
    uv_cond_destroy(&bus->async_done);
    uv_cond_destroy(&bus->queue_signal);
    uv_mutex_destroy(&bus->queue_lock);
    uv_cond_destroy(&bus->sync_done);
    uv_mutex_destroy(&bus->table_lock);
    delete bus;
}

}  // namespace

extern "C" {

vs_event_mng_t *vs_event_create(void) {
    vs_event_mng_s *bus = new (std::nothrow) vs_event_mng_s();
    if (bus == nullptr) {
        VS_LOG_ERR("calloc error!");
        return nullptr;
    }
    ptr_array_init(&bus->regs);
    uv_mutex_init_recursive(&bus->table_lock);
    uv_cond_init(&bus->sync_done);
    uv_mutex_init(&bus->queue_lock);
    uv_cond_init(&bus->queue_signal);
    uv_cond_init(&bus->async_done);
    if (uv_thread_create(&bus->worker, vs_event_worker, bus) != 0) {
        VS_LOG_ERR("uv_thread_create error!");
        destroy_bus(bus);
        return nullptr;
    }
    return bus;
}

int vs_event_delete(vs_event_mng_t *bus) {
    if (bus == nullptr)
        return -1;
    if (tls_worker_of == bus || in_sync_call_of(bus)) {
        // The worker cannot join itself, and a publisher would go on using the freed bus.
        VS_LOG_ERR("[em:%p] cann't delete the bus in its own callback", (void *)bus);
        return -1;
    }
    uv_mutex_lock(&bus->queue_lock);
    bus->stop = 1;
    uv_cond_signal(&bus->queue_signal);
    uv_mutex_unlock(&bus->queue_lock);
    uv_thread_join(&bus->worker);

    uv_mutex_lock(&bus->table_lock);
    for (int i = 0; i < ptr_array_count(&bus->regs); ++i) {
        vs_event_reg_t *reg = static_cast<vs_event_reg_t *>(ptr_array_get(&bus->regs, i));
        for (int j = 0; j < ptr_array_count(&reg->subs); ++j)
            release_sub(static_cast<vs_event_sub_t *>(ptr_array_get(&reg->subs, j)));
        ptr_array_clear(&reg->subs);
        free(reg);
    }
    ptr_array_clear(&bus->regs);
    uv_mutex_unlock(&bus->table_lock);

    while (vs_event_item_t *item = bus->head) {
        queue_unlink(bus, item);
        free_item(item);
    }
    destroy_bus(bus);
    return 0;
}

void vs_event_set_debug(vs_event_mng_t *bus, int on) {
    if (bus)
        bus->debug.store(on);
}

int vs_event_register(vs_event_mng_t *bus, int event) {
    if (bus == nullptr)
        return -1;
    uv_mutex_lock(&bus->table_lock);
    if (find_reg(bus, event) != nullptr) {
        uv_mutex_unlock(&bus->table_lock);
        VS_LOG_ERR("[em:%p]cann't re register event:%d!", (void *)bus, event);
        return -1;
    }
    vs_event_reg_t *reg = static_cast<vs_event_reg_t *>(calloc(1, sizeof(vs_event_reg_t)));
    if (reg == nullptr) {
        uv_mutex_unlock(&bus->table_lock);
        VS_LOG_ERR("malloc error!");
        return -1;
    }
    reg->event = event;
    ptr_array_init(&reg->subs);
    ptr_array_append(&bus->regs, reg);
    uv_mutex_unlock(&bus->table_lock);
    VS_LOG_DBG("[em:%p]register event:%d!", (void *)bus, event);
    return 0;
}

int vs_event_subscribe(vs_event_mng_t *bus, int event, vs_event_cb callback, void *user, int async) {
    if (bus == nullptr || callback == nullptr)
        return -1;
    vs_event_reg_t *reg = lock_known_reg(bus, event);
    if (reg == nullptr)
        return -1;
    vs_event_sub_t *sub = static_cast<vs_event_sub_t *>(calloc(1, sizeof(vs_event_sub_t)));
    if (sub == nullptr) {
        uv_mutex_unlock(&bus->table_lock);
        VS_LOG_ERR("malloc error!");
        return -1;
    }
    sub->event = event;
    sub->user = user;
    sub->callback = callback;
    sub->async = async ? 1 : 0;
    sub->refs = 1;
    ptr_array_append(&reg->subs, sub);
    uv_mutex_unlock(&bus->table_lock);
    return 0;
}

int vs_event_subscribe_sync(vs_event_mng_t *bus, int event, vs_event_cb callback, void *user) {
    return vs_event_subscribe(bus, event, callback, user, 0);
}

int vs_event_subscribe_async(vs_event_mng_t *bus, int event, vs_event_cb callback, void *user) {
    return vs_event_subscribe(bus, event, callback, user, 1);
}

int vs_event_unsubscribe(vs_event_mng_t *bus, int event, vs_event_cb callback, void *user) {
    if (bus == nullptr)
        return -1;
    vs_event_reg_t *reg = lock_known_reg(bus, event);
    if (reg == nullptr)
        return -1;
    for (int i = 0; i < ptr_array_count(&reg->subs);) {
        vs_event_sub_t *sub = static_cast<vs_event_sub_t *>(ptr_array_get(&reg->subs, i));
        if (sub->callback != callback || sub->user != user) {
            ++i;
            continue;
        }
        ptr_array_remove(&reg->subs, i);  // the next subscriber moves into slot i
        sub->removed = true;
        // Wait out the synchronous calls other threads have already started; the table
        // lock is released while waiting (a recursive lock held once by this thread).
        sub->refs++;
        int own = frames_on_this_thread(sub);
        while (sub->in_flight > own)
            uv_cond_wait(&bus->sync_done, &bus->table_lock);
        release_sub(sub, 2);  // the waiting reference and the list's
    }
    uv_mutex_unlock(&bus->table_lock);

    uv_mutex_lock(&bus->queue_lock);
    for (vs_event_item_t *item = bus->head; item;) {
        vs_event_item_t *next = item->next;
        if (item_matches(item, event, callback, user)) {
            queue_unlink(bus, item);
            free_item(item);
        }
        item = next;
    }
    // A delivery already taken by the worker finishes before unsubscribe returns, unless
    // this is that delivery unsubscribing itself.
    if (tls_worker_of != bus) {
        while (bus->running && item_matches(bus->running, event, callback, user))
            uv_cond_wait(&bus->async_done, &bus->queue_lock);
    }
    uv_mutex_unlock(&bus->queue_lock);
    return 0;
}

void vs_event_emit(vs_event_mng_t *bus, int event, const void *data, int len) {
    if (bus == nullptr)
        return;
    enum { LOCAL = 16 };
    vs_event_sub_t *local[LOCAL];
    vs_event_sub_t **subs = local;
    int count = 0;

    uv_mutex_lock(&bus->table_lock);
    vs_event_reg_t *reg = find_reg(bus, event);
    if (reg == nullptr) {
        uv_mutex_unlock(&bus->table_lock);
        return;
    }
    count = ptr_array_count(&reg->subs);
    if (count > LOCAL) {
        subs = static_cast<vs_event_sub_t **>(malloc(sizeof(*subs) * (size_t)count));
        if (subs == nullptr) {
            uv_mutex_unlock(&bus->table_lock);
            VS_LOG_ERR("malloc error!");
            return;
        }
    }
    for (int i = 0; i < count; ++i) {
        subs[i] = static_cast<vs_event_sub_t *>(ptr_array_get(&reg->subs, i));
        subs[i]->refs++;
    }
    uv_mutex_unlock(&bus->table_lock);

    for (int i = 0; i < count; ++i) {
        vs_event_sub_t *sub = subs[i];
        if (sub->async) {
            // Queued under the table lock, so an unsubscribe either sees this delivery
            // in the queue and drops it, or ran before and the subscriber is removed.
            uv_mutex_lock(&bus->table_lock);
            if (!sub->removed)
                vs_event_queue_async(bus, sub, event, data, len);
            uv_mutex_unlock(&bus->table_lock);
            continue;
        }
        uv_mutex_lock(&bus->table_lock);
        if (sub->removed) {
            uv_mutex_unlock(&bus->table_lock);
            continue;
        }
        sub->in_flight++;
        uv_mutex_unlock(&bus->table_lock);

        SyncFrame frame{sub, bus, tls_frames};
        tls_frames = &frame;
        EDBG(bus, "[em:%p] callback event %d func:%p start!", (void *)bus, event, (void *)sub->callback);
        bus->cur_sync_cb.store((void *)sub->callback, std::memory_order_relaxed);
        sub->callback(event, const_cast<void *>(data), len, sub->user);
        bus->cur_sync_cb.store(nullptr, std::memory_order_relaxed);
        EDBG(bus, "[em:%p] callback event %d func:%p end!", (void *)bus, event, (void *)sub->callback);
        tls_frames = frame.outer;

        uv_mutex_lock(&bus->table_lock);
        sub->in_flight--;
        uv_cond_broadcast(&bus->sync_done);
        uv_mutex_unlock(&bus->table_lock);
    }

    uv_mutex_lock(&bus->table_lock);
    for (int i = 0; i < count; ++i)
        release_sub(subs[i]);
    uv_mutex_unlock(&bus->table_lock);
    if (subs != local)
        free(subs);
}

void vs_event_dump(vs_event_mng_t *bus) {
    if (bus == nullptr)
        return;
    VS_LOG_DBG("===== [pm:%p] sync_cb:%p  async_cb:%p =====", (void *)bus, bus->cur_sync_cb.load(),
         bus->cur_async_cb.load());
}

}  // extern "C"
