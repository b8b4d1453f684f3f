// Named schedulers on libuv. Thread affinity is the one rule: the lists, the handles and
// the current-callback fields belong to the scheduler thread; other threads reach them
// only through commands queued under the lock. Every command that a thread waits for
// carries its own wait object on the waiter's stack, and every command that is not
// carried out (its record is being deleted, or the scheduler stopped) is answered with a
// failure post, so no waiter is ever left blocked and no command touches a freed record.
#include "vs_scheduler.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <new>

#include "cross_wait.h"
#include "debug_log.h"
#include "lock_check.h"
#include "vs_runtime_internal.h"

// Traces of every command and wait, logged only while the scheduler's debug flag is on.
#define SDBG(s, ...)                                    \
    do {                                                \
        if ((s)->debug.load(std::memory_order_relaxed)) \
            VS_LOG_DBG(__VA_ARGS__);                    \
    } while (0)

namespace {

enum CmdType {
    CMD_STOP = 1,
    CMD_DUMP = 2,
    CMD_TIMER_INIT = 10,
    CMD_TIMER_START = 11,
    CMD_TIMER_CLOSE = 12,
    CMD_TIMER_MODIFY = 13,
    CMD_READER_INIT = 20,
    CMD_READER_START = 21,
    CMD_READER_CLOSE = 22,
    CMD_READER_MODIFY = 23,
    CMD_RUN = 30,
};

// Intrusive doubly linked list over records with prev/next fields.
template <class T>
struct List {
    T *head = nullptr;
    T *tail = nullptr;

    bool empty() const { return head == nullptr; }
    void push_back(T *item) {
        item->next = nullptr;
        item->prev = tail;
        if (tail)
            tail->next = item;
        else
            head = item;
        tail = item;
    }
    void remove(T *item) {
        if (item->prev)
            item->prev->next = item->next;
        else
            head = item->next;
        if (item->next)
            item->next->prev = item->prev;
        else
            tail = item->prev;
        item->prev = item->next = nullptr;
    }
    T *pop_front() {
        T *item = head;
        if (item)
            remove(item);
        return item;
    }
    // Moves every item of other to the tail of this list.
    void splice(List &other) {
        if (other.head == nullptr)
            return;
        if (tail) {
            tail->next = other.head;
            other.head->prev = tail;
        } else {
            head = other.head;
        }
        tail = other.tail;
        other.head = other.tail = nullptr;
    }
};

}  // namespace

struct vs_cmd_t {
    int type;
    void *target;  // vs_timer_s or vs_reader_s
    vs_function_cb function;
    void *user;
    int value;  // new repeat interval or event set
    vs_done_cb done;
    void *done_user;
    // Set when a thread waits: the command then belongs to that thread (it lives on its
    // stack) and the scheduler thread's last touch is the post.
    vs_wait_s *wait;
    vs_cmd_t *prev;
    vs_cmd_t *next;
};

struct vs_timer_s {
    std::atomic<vs_scheduler_s *> scheduler;
    uv_timer_t handle;
    vs_timer_s *prev;
    vs_timer_s *next;
    std::atomic<int> repeat;
    int first;
    vs_timer_cb callback;
    void *user;
    std::atomic<int> deleting;
    // Scheduler thread only.
    vs_done_cb done;
    void *done_user;
    vs_wait_s *close_wait;
    bool linked;
    bool closing;
};

struct vs_reader_s {
    std::atomic<vs_scheduler_s *> scheduler;
    uv_poll_t handle;
    vs_reader_s *prev;
    vs_reader_s *next;
    int socket;
    std::atomic<int> events;
    vs_reader_cb callback;
    void *user;
    std::atomic<int> deleting;
    // Scheduler thread only.
    vs_done_cb done;
    void *done_user;
    vs_wait_s *close_wait;
    bool linked;
    bool closing;
};

struct vs_scheduler_s {
    char name[32];
    uv_loop_t loop;
    uv_async_t async;
    List<vs_timer_s> timers;
    List<vs_reader_s> readers;
    uv_thread_t thread;
    bool has_thread;
    uv_mutex_t lock;
    List<vs_cmd_t> queue;  // under lock
    bool closed;           // under lock: the stop is queued, nothing more is accepted
    std::atomic<void *> cur_timer_cb;
    std::atomic<void *> cur_reader_cb;
    std::atomic<void *> cur_function;
    std::atomic<int> debug;
    // Scheduler thread only.
    List<vs_cmd_t> *batch;  // the batch being carried out
    bool stopping;          // the stop ran: what is left of the batch is dropped
    bool exiting;           // leftover handles are being closed: nothing new is created
};

namespace {

thread_local vs_scheduler_s *tls_self = nullptr;

bool on_own_thread(const vs_scheduler_s *s) { return tls_self == s; }

int normalise_events(int events) {
    int rw = events & (VS_EV_READ | VS_EV_WRITE);
    return (rw ? rw : VS_EV_READ) | VS_EV_DISCONNECT;
}

std::atomic<int> *deleting_flag(vs_cmd_t *cmd) {
    switch (cmd->type) {
    case CMD_TIMER_INIT: case CMD_TIMER_START: case CMD_TIMER_CLOSE: case CMD_TIMER_MODIFY:
        return &static_cast<vs_timer_s *>(cmd->target)->deleting;
    case CMD_READER_INIT: case CMD_READER_START: case CMD_READER_CLOSE: case CMD_READER_MODIFY:
        return &static_cast<vs_reader_s *>(cmd->target)->deleting;
    default:
        return nullptr;
    }
}

// Appends a command to the queue and wakes the loop. Refused (-1) once the scheduler's
// stop has been queued, and for a command other than a close whose record is being
// deleted: from the moment a delete has set the flag, nothing but
// its own close can be queued for the record, so no command can outlive the record.
int enqueue(vs_scheduler_s *s, vs_cmd_t *cmd) {
    uv_mutex_lock(&s->lock);
    bool refused = s->closed;
    if (!refused && cmd->type != CMD_TIMER_CLOSE && cmd->type != CMD_READER_CLOSE) {
        std::atomic<int> *flag = deleting_flag(cmd);
        refused = flag != nullptr && flag->load() != 0;
    }
    if (refused) {
        uv_mutex_unlock(&s->lock);
        return -1;
    }
    bool was_empty = s->queue.empty();
    s->queue.push_back(cmd);
    if (cmd->type == CMD_STOP)
        s->closed = true;  // nothing is queued behind the stop
    // Sending under the lock, and only for the first command of a batch, keeps the send
    // from racing the loop's end and costs one wake-up per batch.
    if (was_empty)
        uv_async_send(&s->async);
    uv_mutex_unlock(&s->lock);
    return 0;
}

vs_cmd_t *new_cmd(int type, void *target) {
    vs_cmd_t *cmd = static_cast<vs_cmd_t *>(calloc(1, sizeof(vs_cmd_t)));
    if (cmd) {
        cmd->type = type;
        cmd->target = target;
    }
    return cmd;
}

// A command on the waiting thread's stack, with its own wait object.
struct WaitedCmd {
    vs_cmd_t cmd;
    vs_wait_s wait;

    WaitedCmd(int type, void *target) {
        memset(&cmd, 0, sizeof cmd);
        cmd.type = type;
        cmd.target = target;
        cmd.wait = &wait;
        vs_wait_init(&wait);
    }
    ~WaitedCmd() { vs_wait_destroy(&wait); }
    WaitedCmd(const WaitedCmd &) = delete;
    WaitedCmd &operator=(const WaitedCmd &) = delete;

    // True when the scheduler carried the command out.
    bool wait_done() {
        uint32_t bits = 0;
        vs_wait_for(&wait, VS_WAIT_DONE | VS_WAIT_FAILED, &bits);
        return (bits & VS_WAIT_DONE) != 0;
    }
};

// Ends a command after it was carried out (ok) or dropped: posts its waiter, or frees it.
void finish(vs_cmd_t *cmd, bool ok) {
    if (cmd->wait)
        vs_wait_post(cmd->wait, ok ? VS_WAIT_DONE : VS_WAIT_FAILED);
    else
        free(cmd);
}

void purge_list(List<vs_cmd_t> &list, void *target) {
    for (vs_cmd_t *cmd = list.head; cmd;) {
        vs_cmd_t *next = cmd->next;
        if (cmd->target == target) {
            list.remove(cmd);
            VS_LOG_DBG("remove:%p type:%d", (void *)cmd, cmd->type);
            finish(cmd, false);
        }
        cmd = next;
    }
}

// Drops every command still pending for a record that is being closed, from the batch
// being carried out and from the queue.
void purge_target(vs_scheduler_s *s, void *target) {
    if (s->batch)
        purge_list(*s->batch, target);
    uv_mutex_lock(&s->lock);
    purge_list(s->queue, target);
    uv_mutex_unlock(&s->lock);
}

// Runs a user callback with its address noted in the scheduler's current-callback field
// (what a dump reports while the callback runs).
template <class F>
void run_noted(std::atomic<void *> &current, void *callback, F call) {
    current.store(callback, std::memory_order_relaxed);
    call();
    current.store(nullptr, std::memory_order_relaxed);
}

// ---- closing a timer or reader ------------------------------------------------------

// Puts a record on its scheduler's list; the handle's callbacks find the record by data.
template <class Record>
void link_record(vs_scheduler_s *s, Record *rec, List<Record> &list) {
    rec->scheduler.store(s);
    list.push_back(rec);
    rec->linked = true;
    rec->handle.data = rec;
}

// Starts the close of a record's handle; pending commands for the record are dropped.
template <class Record>
void begin_close(vs_scheduler_s *s, Record *rec, vs_done_cb done, void *done_user, vs_wait_s *wait,
                 uv_close_cb closed) {
    rec->done = done;
    rec->done_user = done_user;
    rec->close_wait = wait;
    rec->closing = true;
    uv_close(reinterpret_cast<uv_handle_t *>(&rec->handle), closed);
    purge_target(s, rec);
}

// The handle is closed: the user's completion runs, the record leaves its list, the
// waiter of the delete is answered and the record is freed.
template <class Record>
void finish_close(Record *rec, List<Record> vs_scheduler_s::*list, std::atomic<void *> vs_scheduler_s::*cur_cb,
                  const char *kind) {
    vs_scheduler_s *s = rec->scheduler.load();
    if (rec->done) {
        run_noted(s->*cur_cb, (void *)rec->done, [rec] { rec->done(rec->done_user); });
    }
    if (rec->linked) {
        (s->*list).remove(rec);
        rec->linked = false;
    }
    rec->scheduler.store(nullptr);
    if (rec->close_wait)
        vs_wait_post(rec->close_wait, VS_WAIT_DONE);
    SDBG(s, "free %s:%p!", kind, (void *)rec);
    delete rec;
}

// ---- timers -------------------------------------------------------------------------

void vs_scheduler_on_timer(uv_timer_t *handle) {
    vs_timer_s *t = static_cast<vs_timer_s *>(handle->data);
    if (t->deleting.load())
        return;
    vs_scheduler_s *s = t->scheduler.load();
    run_noted(s->cur_timer_cb, (void *)t->callback, [t] { t->callback(t->user); });
}

void vs_scheduler_on_timer_closed(uv_handle_t *handle) {
    finish_close(static_cast<vs_timer_s *>(handle->data), &vs_scheduler_s::timers,
                 &vs_scheduler_s::cur_timer_cb, "vs_timer_t");
}

void timer_link(vs_scheduler_s *s, vs_timer_s *t) {
    link_record(s, t, s->timers);
    uv_timer_init(&s->loop, &t->handle);
}

void timer_start(vs_timer_s *t) {
    uv_timer_start(&t->handle, vs_scheduler_on_timer, (uint64_t)t->first, (uint64_t)t->repeat.load());
}

void timer_close(vs_scheduler_s *s, vs_timer_s *t, vs_done_cb done, void *done_user, vs_wait_s *wait) {
    SDBG(s, "[scheduler:%p] delete [timer:%p] millsecs:%d repeat:%d!", (void *)s, (void *)t,
         t->first, t->repeat.load());
    begin_close(s, t, done, done_user, wait, vs_scheduler_on_timer_closed);
}

void timer_apply_repeat(vs_timer_s *t, int repeat) {
    t->repeat.store(repeat);
    uv_timer_set_repeat(&t->handle, (uint64_t)repeat);
    // Restarts with the new interval; with 0 nothing restarts and the pending expiry stays.
    uv_timer_again(&t->handle);
}

// ---- readers ------------------------------------------------------------------------

void vs_scheduler_on_poll(uv_poll_t *handle, int status, int events) {
    vs_reader_s *r = static_cast<vs_reader_s *>(handle->data);
    if (r->deleting.load())
        return;
    vs_scheduler_s *s = r->scheduler.load();
    if (status < 0) {
        // The watch failed on a socket error: polling stops and the user hears events 0.
        uv_poll_stop(handle);
        events = 0;
    }
    run_noted(s->cur_reader_cb, (void *)r->callback,
              [r, events] { r->callback(r->socket, events, r->user); });
}

void vs_scheduler_on_reader_closed(uv_handle_t *handle) {
    finish_close(static_cast<vs_reader_s *>(handle->data), &vs_scheduler_s::readers,
                 &vs_scheduler_s::cur_reader_cb, "vs_reader_t");
}

// Links the reader and initialises its poll handle; on failure the reader is unlinked
// again and its scheduler cleared. Returns the libuv result.
int reader_link(vs_scheduler_s *s, vs_reader_s *r) {
    link_record(s, r, s->readers);
    int rc = uv_poll_init(&s->loop, &r->handle, r->socket);
    if (rc != 0) {
        VS_LOG_ERR("init reader:%p fd:%d events:%d error:%d!", (void *)r, r->socket, r->events.load(), rc);
        s->readers.remove(r);
        r->linked = false;
        r->scheduler.store(nullptr);
        return rc;
    }
    SDBG(s, "[scheduler:%p] create [reader:%p] fd:%d events:%d!", (void *)s, (void *)r, r->socket,
         r->events.load());
    return 0;
}

int reader_start(vs_scheduler_s *s, vs_reader_s *r, int events) {
    SDBG(s, "[scheduler:%p] start [reader:%p] fd:%d events:%d!", (void *)s, (void *)r, r->socket, events);
    return uv_poll_start(&r->handle, events, vs_scheduler_on_poll);
}

void reader_close(vs_scheduler_s *s, vs_reader_s *r, vs_done_cb done, void *done_user, vs_wait_s *wait) {
    SDBG(s, "[scheduler:%p] delete [reader:%p] fd:%d events:%d!", (void *)s, (void *)r, r->socket,
         r->events.load());
    begin_close(s, r, done, done_user, wait, vs_scheduler_on_reader_closed);
}

// ---- dispatcher ---------------------------------------------------------------------

void dump_lists(vs_scheduler_s *s) {
    static const char line[] = "=======================================================";
    VS_LOG_DBG("%s", line);
    for (vs_timer_s *t = s->timers.head; t; t = t->next)
        VS_LOG_DBG("[timer :%p-%p] repeat:%6ds delay:%6ds\n", (void *)t->callback, t->user, t->repeat.load(), t->first);
    for (vs_reader_s *r = s->readers.head; r; r = r->next)
        VS_LOG_DBG("[reader:%p-%p] fd    :%6d\n", (void *)r->callback, r->user, r->socket);
    VS_LOG_DBG("%s", line);
}

void stop_loop(vs_scheduler_s *s, List<vs_cmd_t> &batch) {
    uv_mutex_lock(&s->lock);
    s->closed = true;
    batch.splice(s->queue);  // whatever was queued behind the stop is dropped with the batch
    uv_mutex_unlock(&s->lock);
    s->stopping = true;
    uv_close(reinterpret_cast<uv_handle_t *>(&s->async), nullptr);
    uv_stop(&s->loop);
}

void run_command(vs_scheduler_s *s, vs_cmd_t *cmd, List<vs_cmd_t> &batch) {
    // After the stop only closes are still carried out (their completion callbacks free
    // their users' data); everything else is answered with a failure.
    if (s->stopping && cmd->type != CMD_TIMER_CLOSE && cmd->type != CMD_READER_CLOSE) {
        finish(cmd, false);
        return;
    }
    vs_timer_s *t = static_cast<vs_timer_s *>(cmd->target);
    vs_reader_s *r = static_cast<vs_reader_s *>(cmd->target);
    switch (cmd->type) {
    case CMD_STOP:
        stop_loop(s, batch);
        finish(cmd, true);
        return;
    case CMD_DUMP:
        dump_lists(s);
        finish(cmd, true);
        return;
    case CMD_TIMER_INIT:
        timer_link(s, t);
        SDBG(s, "[scheduler:%p] create [timer:%p]!", (void *)s, (void *)t);
        finish(cmd, true);
        return;
    case CMD_TIMER_START:
        SDBG(s, "[scheduler:%p] start [timer:%p] millsecs:%d repeat:%d!", (void *)s, (void *)t, t->first,
             t->repeat.load());
        timer_start(t);
        finish(cmd, true);
        return;
    case CMD_TIMER_CLOSE:
    case CMD_READER_CLOSE: {
        int type = cmd->type;
        vs_wait_s *wait = cmd->wait;
        vs_done_cb done = cmd->done;
        void *done_user = cmd->done_user;
        if (!wait)
            free(cmd);
        // The waiter is answered by the close callback, once the record is gone.
        if (type == CMD_TIMER_CLOSE)
            timer_close(s, t, done, done_user, wait);
        else
            reader_close(s, r, done, done_user, wait);
        return;
    }
    case CMD_TIMER_MODIFY:
        if (!t->linked || t->closing) {
            finish(cmd, false);
            return;
        }
        timer_apply_repeat(t, cmd->value);
        finish(cmd, true);
        return;
    case CMD_READER_INIT: {
        finish(cmd, reader_link(s, r) == 0);
        return;
    }
    case CMD_READER_START:
        reader_start(s, r, r->events.load());
        finish(cmd, true);
        return;
    case CMD_READER_MODIFY:
        if (!r->linked || r->closing) {
            finish(cmd, false);
            return;
        }
        SDBG(s, "[scheduler:%p] modify [reader:%p] fd:%d event:%d \n", (void *)s, (void *)r, r->socket, cmd->value);
        reader_start(s, r, cmd->value);
        finish(cmd, true);
        return;
    case CMD_RUN:
        SDBG(s, "[scheduler:%p] start run function:%p!", (void *)s, (void *)cmd->function);
        run_noted(s->cur_function, (void *)cmd->function, [cmd] {
            if (cmd->function)
                cmd->function(cmd->user);
        });
        SDBG(s, "[scheduler:%p] end run function:%p!", (void *)s, (void *)cmd->function);
        finish(cmd, true);
        return;
    default:
        finish(cmd, false);
        return;
    }
}

void run_batch(vs_scheduler_s *s, List<vs_cmd_t> &batch) {
    s->batch = &batch;
    while (vs_cmd_t *cmd = batch.pop_front())
        run_command(s, cmd, batch);
    s->batch = nullptr;
}

void vs_scheduler_on_async(uv_async_t *handle) {
    vs_scheduler_s *s = static_cast<vs_scheduler_s *>(handle->data);
    List<vs_cmd_t> batch;
    uv_mutex_lock(&s->lock);
    batch.splice(s->queue);
    uv_mutex_unlock(&s->lock);
    run_batch(s, batch);
}

void vs_scheduler_thread(void *arg) {
    vs_scheduler_s *s = static_cast<vs_scheduler_s *>(arg);
    tls_self = s;
    // The system's thread name as well, so debuggers and ps show whose thread it is
    // (the system keeps 15 characters of it).
    char os_name[16] = {};
    memcpy(os_name, s->name, sizeof os_name - 1);
    pthread_setname_np(pthread_self(), os_name);
    VS_LOG_DBG("[scheduler:%p]compiletime[%s:%s] threadname:%s threadid:%lld start!", (void *)s, __DATE__, __TIME__,
         s->name, (long long)uv_thread_self());
    uv_run(&s->loop, UV_RUN_DEFAULT);

    // Stopped. Whatever is still queued is dropped and its waiters answered; then the
    // handles the users left are closed (their callbacks no longer called) and freed.
    List<vs_cmd_t> rest;
    uv_mutex_lock(&s->lock);
    s->closed = true;
    rest.splice(s->queue);
    uv_mutex_unlock(&s->lock);
    s->stopping = true;
    run_batch(s, rest);
    s->exiting = true;
    for (vs_reader_s *r = s->readers.head; r; r = r->next) {
        if (!r->closing) {
            r->deleting.store(1);
            reader_close(s, r, nullptr, nullptr, nullptr);
        }
    }
    for (vs_timer_s *t = s->timers.head; t; t = t->next) {
        if (!t->closing) {
            t->deleting.store(1);
            timer_close(s, t, nullptr, nullptr, nullptr);
        }
    }
    uv_run(&s->loop, UV_RUN_DEFAULT);
    SDBG(s, "[scheduler:%p] threadname:%s exit!", (void *)s, s->name);
    tls_self = nullptr;
}

// Queues a command nobody waits for; the command is freed when it is refused.
int post(vs_scheduler_s *s, vs_cmd_t *cmd) {
    if (cmd == nullptr)
        return -1;
    if (enqueue(s, cmd) != 0) {
        free(cmd);
        return -1;
    }
    return 0;
}

// Creation from another thread: the scheduler links the record (waited for), then starts
// it. The start command is allocated up front, so a creation never ends half done.
template <class Record>
int create_remote(vs_scheduler_s *s, Record *rec, int init_type, int start_type, const char *kind,
                  Record **out) {
    vex::CheckNoLockWhileWaiting("a timer or reader made from another thread");
    vex::ThreadWait waiting("a timer or reader made from another thread", s->thread);
    if (!waiting) {
        delete rec;
        return -1;
    }
    vs_cmd_t *start = new_cmd(start_type, rec);
    if (start == nullptr) {
        VS_LOG_ERR("no mem !!!!!!!");
        delete rec;
        return -1;
    }
    WaitedCmd init(init_type, rec);
    if (enqueue(s, &init.cmd) != 0) {
        free(start);
        delete rec;
        return -1;
    }
    SDBG(s, "start wait %s:%p curtimecb:%p curreadcb:%p!", kind, (void *)rec, s->cur_timer_cb.load(),
         s->cur_reader_cb.load());
    if (!init.wait_done()) {
        VS_LOG_ERR("init %s:%p error,goto free!", kind, (void *)rec);
        free(start);
        delete rec;  // the scheduler stopped first, or the link failed
        return -1;
    }
    SDBG(s, "wait %s:%p ok!", kind, (void *)rec);
    // Stored before the start is queued, so a callback may rely on the caller's copy.
    *out = rec;
    if (enqueue(s, start) != 0) {
        // Stopped in between (or deleted by another thread already): the stop frees it.
        free(start);
        *out = nullptr;
        return -1;
    }
    return 0;
}

// A change of a record asked from another thread, carried out by the scheduler.
int modify_remote(vs_scheduler_s *s, void *rec, int type, int value, const char *kind) {
    vex::CheckNoLockWhileWaiting("a timer or reader changed from another thread");
    vex::ThreadWait waiting("a timer or reader changed from another thread", s->thread);
    if (!waiting)
        return -1;
    WaitedCmd w(type, rec);
    w.cmd.value = value;
    if (enqueue(s, &w.cmd) != 0)
        return -1;
    SDBG(s, "start wait modify %s:%p curtimecb:%p curreadcb:%p!", kind, rec, s->cur_timer_cb.load(),
         s->cur_reader_cb.load());
    // A failed wait may mean the scheduler is gone: touch it only after success.
    bool ok = w.wait_done();
    if (ok)
        SDBG(s, "wait modify %s:%p ok!", kind, rec);
    return ok ? 0 : -1;
}

template <class Record>
int delete_record(Record *rec, int close_type, vs_done_cb done, void *done_user, bool wait,
                  void (*close_fn)(vs_scheduler_s *, Record *, vs_done_cb, void *, vs_wait_s *)) {
    if (rec == nullptr)
        return -1;
    vs_scheduler_s *s = rec->scheduler.load();
    if (s == nullptr)
        return -1;
    if (rec->deleting.exchange(1) != 0)
        return -1;  // a second delete of the same record
    if (on_own_thread(s)) {
        if (!rec->closing)
            close_fn(s, rec, done, done_user, nullptr);
        return 0;
    }
    if (wait) {
        vex::CheckNoLockWhileWaiting("a waiting timer or reader delete");
        vex::ThreadWait waiting("a waiting timer or reader delete", s->thread);
        if (!waiting) {
            rec->deleting.store(0);  // nothing done: the record may be deleted again
            return -1;
        }
        WaitedCmd w(close_type, rec);
        w.cmd.done = done;
        w.cmd.done_user = done_user;
        if (enqueue(s, &w.cmd) != 0)
            return -1;
        return w.wait_done() ? 0 : -1;
    }
    vs_cmd_t *cmd = new_cmd(close_type, rec);
    if (cmd == nullptr)
        return -1;
    cmd->done = done;
    cmd->done_user = done_user;
    return post(s, cmd);
}

}  // namespace

// ---- interface ----------------------------------------------------------------------

extern "C" {

vs_scheduler_t *vs_create_scheduler(const char *name) {
    vs_scheduler_s *s = new (std::nothrow) vs_scheduler_s();
    if (s == nullptr)
        return nullptr;
    if (name)
        snprintf(s->name, sizeof s->name, "%s", name);
    if (uv_loop_init(&s->loop) != 0) {
        delete s;
        return nullptr;
    }
    uv_mutex_init(&s->lock);
    uv_async_init(&s->loop, &s->async, vs_scheduler_on_async);
    s->async.data = s;
    if (uv_thread_create(&s->thread, vs_scheduler_thread, s) != 0) {
        uv_close(reinterpret_cast<uv_handle_t *>(&s->async), nullptr);
        uv_run(&s->loop, UV_RUN_DEFAULT);
        uv_loop_close(&s->loop);
        uv_mutex_destroy(&s->lock);
        delete s;
        return nullptr;
    }
    s->has_thread = true;
    VS_LOG_DBG("new scheduler:%p schername:%s!", (void *)s, s->name);
    return s;
}

int vs_delete_scheduler(vs_scheduler_t *s) {
    if (s == nullptr || !s->has_thread)
        return -1;
    if (on_own_thread(s)) {
        VS_LOG_ERR("[scheduler:%s] cann't delete scheduler in self thread callback", s->name);
        return -1;
    }
    vex::CheckNoLockWhileWaiting("vs_delete_scheduler");
    vex::ThreadWait waiting("vs_delete_scheduler", s->thread);
    if (!waiting)
        return -1;
    if (post(s, new_cmd(CMD_STOP, nullptr)) != 0)
        return -1;
    uv_thread_join(&s->thread);
    int rc = uv_loop_close(&s->loop);
    VS_LOG_DBG("[scheduler:%s]uv_loop_close ret:%d", s->name, rc);
    SDBG(s, "free vs_scheduler_t:%p!", (void *)s);
    uv_mutex_destroy(&s->lock);
    delete s;
    return rc;
}

int vs_create_timer_r(vs_scheduler_t *s, int first_ms, int repeat_ms, vs_timer_cb callback, void *user,
                      vs_timer_t **out_timer) {
    if (out_timer)
        *out_timer = nullptr;
    if (s == nullptr || callback == nullptr || out_timer == nullptr || first_ms < 0 || repeat_ms < 0)
        return -1;
    vs_timer_s *t = new (std::nothrow) vs_timer_s();
    if (t == nullptr)
        return -1;
    t->first = first_ms;
    t->repeat.store(repeat_ms);
    t->callback = callback;
    t->user = user;
    if (on_own_thread(s)) {
        if (s->exiting) {
            delete t;
            return -1;
        }
        timer_link(s, t);
        SDBG(s, "start timer:%p millsecs:%d repeat:%d!", (void *)t, first_ms, repeat_ms);
        timer_start(t);
        *out_timer = t;
        return 0;
    }
    return create_remote(s, t, CMD_TIMER_INIT, CMD_TIMER_START, "timer", out_timer);
}

vs_timer_t *vs_create_timer(vs_scheduler_t *s, int first_ms, int repeat_ms, vs_timer_cb callback, void *user) {
    vs_timer_t *t = nullptr;
    vs_create_timer_r(s, first_ms, repeat_ms, callback, user, &t);
    return t;
}

int vs_modify_timer_time(vs_timer_t *t, int repeat_ms) {
    if (t == nullptr || repeat_ms < 0)
        return -1;
    vs_scheduler_s *s = t->scheduler.load();
    if (s == nullptr || t->deleting.load())
        return -1;
    if (on_own_thread(s)) {
        if (!t->linked || t->closing)
            return -1;
        if (t->repeat.load() == repeat_ms)
            return 0;
        timer_apply_repeat(t, repeat_ms);
        return 0;
    }
    if (t->repeat.load() == repeat_ms)
        return 0;
    return modify_remote(s, t, CMD_TIMER_MODIFY, repeat_ms, "timer");
}

int vs_delete_timer(vs_timer_t *t) {
    return delete_record<vs_timer_s>(t, CMD_TIMER_CLOSE, nullptr, nullptr, true, timer_close);
}

int vs_delete_timer_async(vs_timer_t *t, vs_done_cb done, void *done_user) {
    return delete_record<vs_timer_s>(t, CMD_TIMER_CLOSE, done, done_user, false, timer_close);
}

int vs_create_reader_r(vs_scheduler_t *s, int socket, int events, vs_reader_cb callback, void *user,
                       vs_reader_t **out_reader) {
    if (out_reader)
        *out_reader = nullptr;
    if (s == nullptr || callback == nullptr || out_reader == nullptr || socket < 0)
        return -1;
    vs_reader_s *r = new (std::nothrow) vs_reader_s();
    if (r == nullptr)
        return -1;
    r->socket = socket;
    r->events.store(normalise_events(events));
    r->callback = callback;
    r->user = user;
    if (on_own_thread(s)) {
        if (s->exiting) {
            delete r;
            return -1;
        }
        int rc = reader_link(s, r);
        if (rc != 0) {
            delete r;
            return rc;
        }
        rc = reader_start(s, r, r->events.load());
        *out_reader = r;
        return rc;
    }
    return create_remote(s, r, CMD_READER_INIT, CMD_READER_START, "reader", out_reader);
}

vs_reader_t *vs_create_reader(vs_scheduler_t *s, int socket, int events, vs_reader_cb callback, void *user) {
    vs_reader_t *r = nullptr;
    vs_create_reader_r(s, socket, events, callback, user, &r);
    return r;
}

int vs_modify_reader_event(vs_reader_t *r, int events) {
    if (r == nullptr || (events & (VS_EV_READ | VS_EV_WRITE)) == 0)
        return -1;
    vs_scheduler_s *s = r->scheduler.load();
    if (s == nullptr || r->deleting.load())
        return -1;
    int wanted = normalise_events(events);
    int old = r->events.load();
    if (old == wanted)
        return -1;
    if (on_own_thread(s)) {
        if (!r->linked || r->closing)
            return -1;
        r->events.store(wanted);
        SDBG(s, "[reader:%p] event:%d - %d", (void *)r, old, wanted);
        return reader_start(s, r, wanted) == 0 ? 0 : -1;
    }
    r->events.store(wanted);
    SDBG(s, "[reader:%p] event:%d - %d", (void *)r, old, wanted);
    return modify_remote(s, r, CMD_READER_MODIFY, wanted, "reader");
}

int vs_delete_reader(vs_reader_t *r) {
    return delete_record<vs_reader_s>(r, CMD_READER_CLOSE, nullptr, nullptr, true, reader_close);
}

int vs_delete_reader_async(vs_reader_t *r, vs_done_cb done, void *done_user) {
    return delete_record<vs_reader_s>(r, CMD_READER_CLOSE, done, done_user, false, reader_close);
}

int vs_run_function(vs_scheduler_t *s, vs_function_cb function, void *user, int wait) {
    if (s == nullptr || function == nullptr)
        return -1;
    SDBG(s, "[scheduler:%p] curtimecb:%p, curreadcb:%p funccb:%p!", (void *)s, s->cur_timer_cb.load(),
         s->cur_reader_cb.load(), (void *)function);
    if (on_own_thread(s)) {
        SDBG(s, "[scheduler:%p] start wait call function:%p!", (void *)s, (void *)function);
        function(user);
        SDBG(s, "[scheduler:%p] end wait call function:%p!", (void *)s, (void *)function);
        return 0;
    }
    if (wait) {
        vex::CheckNoLockWhileWaiting("vs_run_function with wait");
        vex::ThreadWait waiting("vs_run_function with wait", s->thread);
        if (!waiting)
            return -1;
        WaitedCmd w(CMD_RUN, nullptr);
        w.cmd.function = function;
        w.cmd.user = user;
        if (enqueue(s, &w.cmd) != 0)
            return -1;
        SDBG(s, "vs_cmd_t:%p start wait runfunc:%p scheduler:%p curtimecb:%p, curreadcb:%p!", (void *)&w.cmd,
             (void *)function, (void *)s, s->cur_timer_cb.load(), s->cur_reader_cb.load());
        bool ok = w.wait_done();
        if (ok)
            SDBG(s, "vs_cmd_t:%p scheduler:%p wait ok!", (void *)&w.cmd, (void *)s);
        return ok ? 0 : -1;
    }
    vs_cmd_t *cmd = new_cmd(CMD_RUN, nullptr);
    if (cmd == nullptr)
        return -1;
    cmd->function = function;
    cmd->user = user;
    return post(s, cmd);
}

int vs_dump_scheduler(vs_scheduler_t *s) {
    if (s == nullptr)
        return -1;
    if (on_own_thread(s)) {
        dump_lists(s);
        return 0;
    }
    return post(s, new_cmd(CMD_DUMP, nullptr));
}

int vs_dbg_on(vs_scheduler_t *s) {
    if (s == nullptr)
        return -1;
    s->debug.store(1);
    return 0;
}

int vs_dbg_off(vs_scheduler_t *s) {
    if (s == nullptr)
        return -1;
    s->debug.store(0);
    return 0;
}

void vs_sleep(int ms) {
    if (ms <= 0)
        return;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}

int vs_scheduler_is_self(const vs_scheduler_t *s) { return s != nullptr && on_own_thread(s) ? 1 : 0; }

}  // extern "C"

#if defined(VS_THREAD_SANITIZER)
// libuv closes its descriptors with a raw system call that ThreadSanitizer does not see,
// so a descriptor number that another thread's loop reuses later reads as a race on the
// descriptor. Those reports come from inside libuv and are not races of ours.
extern "C" const char *__tsan_default_suppressions() { return "race:libuv.so.1\n"; }
#endif
