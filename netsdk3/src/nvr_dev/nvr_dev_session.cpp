#include "nvr_dev_session.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <new>
#include <vector>

#include <uv.h>

#include "debug_log.h"
#include "log_mask.h"
#include "scoped_fd.h"
#include "socket_tool.h"
#include "vs_scheduler.h"


namespace {

const tNvrSessionIntervals kDefaultIntervals = {500, 30000, 1000, 2000, 3000, 1000, 3000};

std::mutex g_intervals_lock;
tNvrSessionIntervals g_intervals = kDefaultIntervals;

int64_t now_ms()
{
    return static_cast<int64_t>(uv_hrtime() / 1000000);
}

}  // namespace

// One command transaction: owned by its waiting sender (wait 1), or by the pending list
// once linked (wait 0), when the reply or the time-out check frees it. The request's
// bytes stay with the sender, who alone sends them.
struct tNVRTransCtrl {
    int32_t req_cmd = 0;
    int timed_out = 0;
    int done = 0;
    int64_t send_time = 0;
    int wait = 1;
    tNVRTransCtrl* prev = nullptr;
    tNVRTransCtrl* next = nullptr;
    void* out = nullptr;
    int cap = 0;
    uint16_t sequence = 0;  // the request's; a reply that echoes it is matched by it
    int failed = 0;  // a non-zero result, or the connection went down
    uint32_t reply_len = 0;
    bool linked = false;
    std::condition_variable cv;
};

struct tNVRDevSession {
    tNVRDev* owner = nullptr;
    int sock = -1;
    std::atomic<int32_t> msg_counter{0};
    std::atomic<int32_t> state{0};
    vs_scheduler_t* sched = nullptr;
    vs_reader_t* reader = nullptr;
    vs_timer_t* trans_timer = nullptr;
    vs_timer_t* hb_timer = nullptr;
    tNvrRecvBuf rbuf;
    tNVRTransCtrl pending;  // sentinel of the pending list, in sending order
    std::atomic<int32_t> refs{1};

    tNvrSessionIntervals iv = kDefaultIntervals;
    // Whole messages only: callers' sends and the heartbeat take turns on the socket.
    // Also guards sock.
    std::mutex send_lock;
    // Guards the pending list and every transaction's state.
    std::mutex list_lock;
    // Guards owner: the owner's layer detaches itself at close.
    std::mutex owner_lock;
    // The byte stream can no longer be trusted (closed, read or send failure, a message
    // out of step): nothing more is sent or waited for.
    std::atomic<bool> broken{false};
    bool opened = false;   // an open was started (send_lock)
};

namespace {

void list_link(tNVRDevSession* s, tNVRTransCtrl* t)
{
    t->prev = s->pending.prev;
    t->next = &s->pending;
    s->pending.prev->next = t;
    s->pending.prev = t;
    t->linked = true;
}

void list_unlink(tNVRTransCtrl* t)
{
    if (!t->linked) {
        return;
    }
    t->prev->next = t->next;
    t->next->prev = t->prev;
    t->prev = t->next = nullptr;
    t->linked = false;
}

void trans_free(tNVRTransCtrl* t)
{
    VS_LOG_INFO("free pTransCtrl[%p]\n", (void*)t);
    delete t;
}

struct TransFree {
    void operator()(tNVRTransCtrl* t) const { trans_free(t); }
};
using TransPtr = std::unique_ptr<tNVRTransCtrl, TransFree>;

// Marks a pending transaction finished and wakes its sender; a transaction nobody waits
// for is freed here. Called with list_lock held.
void trans_finish(tNVRTransCtrl* t)
{
    t->done = 1;
    if (t->wait) {
        t->cv.notify_one();
    } else {
        list_unlink(t);
        trans_free(t);
    }
}

// Finishes, under the list lock, every pending transaction not yet done that ends(t) marks
// as ended.
template <class Ends>
void finish_pending(tNVRDevSession* s, Ends ends)
{
    std::lock_guard<std::mutex> lk(s->list_lock);
    tNVRTransCtrl* t = s->pending.next;
    while (t != &s->pending) {
        tNVRTransCtrl* next = t->next;  // finishing may unlink and free t
        if (!t->done && ends(t)) {
            trans_finish(t);
        }
        t = next;
    }
}

// Fails every pending transaction at once: their replies can no longer arrive.
void fail_pending(tNVRDevSession* s)
{
    finish_pending(s, [](tNVRTransCtrl* t) {
        t->failed = 1;
        return true;
    });
}

void session_break(tNVRDevSession* s)
{
    s->broken.store(true);
    s->state.store(-1);
    fail_pending(s);
}

// Session thread only.
void stop_watchers(tNVRDevSession* s)
{
    if (s->hb_timer) {
        vs_delete_timer(s->hb_timer);
        s->hb_timer = nullptr;
    }
    if (s->trans_timer) {
        vs_delete_timer(s->trans_timer);
        s->trans_timer = nullptr;
    }
    if (s->reader) {
        vs_delete_reader(s->reader);
        s->reader = nullptr;
    }
}

// The pending transaction a reply answers, or null. A reply that carries a sequence is
// matched by it, so a late reply to an abandoned request is never taken for the reply of
// a newer request of the same command. Some NVRs send 0 instead: their replies go to the
// oldest pending request of the command, the order in which the NVR answers. Called with
// list_lock held.
tNVRTransCtrl* find_pending(tNVRDevSession* s, const tNvrMsgHeader* hdr)
{
    for (tNVRTransCtrl* t = s->pending.next; t != &s->pending; t = t->next) {
        if (!t->done && t->req_cmd + 1 == hdr->msgcmd && (hdr->sequence == 0 || t->sequence == hdr->sequence)) {
            return t;
        }
    }
    return nullptr;
}

void dispatch(tNVRDevSession* s, const tNvrMsgHeader* hdr, const uint8_t* body)
{
    // Logged after the list is let go: a log line costs system calls, and waiting callers
    // need the lock to take their replies.
    enum { kDropped, kRefused, kDone } outcome;
    tNVRTransCtrl* found = nullptr;
    int req_cmd = 0;
    long long send_time = 0;
    size_t copied = 0;
    int cap = 0;
    {
        std::lock_guard<std::mutex> lk(s->list_lock);
        tNVRTransCtrl* t = find_pending(s, hdr);
        if (!t) {
            outcome = kDropped;
        } else {
            found = t;
            req_cmd = t->req_cmd;
            send_time = t->send_time;
            cap = t->cap;
            if (hdr->result != 0) {
                outcome = kRefused;
                t->failed = 1;
            } else {
                outcome = kDone;
                t->reply_len = hdr->datalen;
                if (t->wait && t->out && t->cap > 0 && hdr->datalen > 0) {
                    // Never more than the caller's buffer holds; a longer body is cut.
                    copied = hdr->datalen < (uint32_t)t->cap ? hdr->datalen : (size_t)t->cap;
                    memcpy(t->out, body, copied);
                }
                t->timed_out = 0;
            }
            trans_finish(t);
        }
    }
    switch (outcome) {
    case kDropped:
        // The timer's heartbeats are answered too and need nothing. Anything else is a
        // reply to no waiting request: late (its request timed out) or never asked for.
        if (hdr->msgcmd != NVR_CMD_HEARTBEAT_REQ + 1) {
            VS_LOG_ERR("nvr session reply to no pending request dropped. msgcmd:%d, sequence:%d, datalen:%u\n",
                       hdr->msgcmd, hdr->sequence, hdr->datalen);
        }
        break;
    case kRefused:
        VS_LOG_ERR("nvr session trans result err. msgcmd:%d, result:%d, datalen:%d, sequence:%d\n", hdr->msgcmd,
                   hdr->result, (int)hdr->datalen, hdr->sequence);
        break;
    case kDone:
        VS_LOG_DBG("do trans:[%p]. reqCmd:%d, sendTime:%lld, datalen:%d\n", (void*)found, req_cmd, send_time,
                   (int)hdr->datalen);
        if (copied > 0 && copied < hdr->datalen) {
            VS_LOG_DBG("nvr session reply cut. msgcmd:%d, datalen:%u, capacity:%d\n", hdr->msgcmd, hdr->datalen, cap);
        }
        break;
    }
}

void on_readable(int sock, int events, void* user)
{
    auto* s = static_cast<tNVRDevSession*>(user);
    if (s->broken.load()) {
        stop_watchers(s);
        return;
    }
    if (events == 0) {
        // The watch itself failed on a socket error.
        VS_LOG_ERR("nvr session socket error, connection lost!\n");
        session_break(s);
        stop_watchers(s);
        return;
    }
    size_t room = 0;
    uint8_t* tail = nvr_recv_buf_tail(&s->rbuf, &room);
    if (room == 0) {
        // Cannot happen with whole messages parsed out, but never spin on a full buffer.
        VS_LOG_ERR("nvr session receive buffer full!\n");
        session_break(s);
        stop_watchers(s);
        return;
    }
    // One read of what is there: the poll may report readable with nothing to read, and
    // the blocking helper would then hold this thread (heartbeat, time-out checks) for
    // seconds and report that wait as a closed connection.
    ssize_t n = recv(sock, tail, room, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    if (n <= 0) {
        // 0 is the NVR closing the connection: a closed socket stays readable, so stop
        // watching it instead of reading it again and again.
        VS_LOG_ERR("nvr session recv failed:%d, connection lost!\n", static_cast<int>(n));
        session_break(s);
        stop_watchers(s);
        return;
    }
    nvr_recv_buf_commit(&s->rbuf, static_cast<size_t>(n));
    for (;;) {
        tNvrMsgHeader hdr = {};
        const uint8_t* body = nullptr;
        long len = nvr_recv_buf_next(&s->rbuf, &hdr, &body);
        if (len > 0) {
            dispatch(s, &hdr, body);
            continue;
        }
        if (len == NVR_FRAME_NEED_MORE) {
            break;
        }
        if (len == NVR_FRAME_BAD_FLAG) {
            VS_LOG_ERR("something error. . flag:%d, result:%d, sequence:%d, session_id:%d, msgcmd:%d",
                       s->rbuf.data[s->rbuf.off], hdr.result, hdr.sequence, (int)hdr.session_id, hdr.msgcmd);
        } else {
            VS_LOG_ERR("nvr session datalen too long. msgcmd:%d, datalen:%u\n", hdr.msgcmd, hdr.datalen);
        }
        // The stream is out of step: every later reply would queue behind these bytes.
        // Fail now so waiting callers return and the owner can replace the session.
        session_break(s);
        stop_watchers(s);
        return;
    }
    nvr_recv_buf_compact(&s->rbuf);
}

// Sends one whole message; on failure the stream may hold part of it, so the session is
// broken. Returns 0 or -1.
int send_locked(tNVRDevSession* s, const uint8_t* buf, int len)
{
    int sent = socket_send(s->sock, reinterpret_cast<const char*>(buf), len, MSG_NOSIGNAL);
    return sent == len ? 0 : -1;
}

void on_heartbeat(void* user)
{
    auto* s = static_cast<tNVRDevSession*>(user);
    uint8_t msg[NVR_MSG_HEADER_LEN];
    std::lock_guard<std::mutex> lk(s->send_lock);
    if (s->sock < 0 || s->broken.load()) {
        return;
    }
    uint16_t seq = static_cast<uint16_t>(s->msg_counter.fetch_add(1));
    nvr_msg_build_request(msg, sizeof(msg), NVR_CMD_HEARTBEAT_REQ, seq, nullptr, 0);
    if (send_locked(s, msg, sizeof(msg)) != 0) {
        VS_LOG_ERR("socket_send NVR_CMD_HEARTBEAT_REQ error!\n");
        session_break(s);
        return;
    }
    s->state.store(1);
}

void on_trans_check(void* user)
{
    auto* s = static_cast<tNVRDevSession*>(user);
    int64_t now = now_ms();
    finish_pending(s, [s, now](tNVRTransCtrl* t) {
        if (now - t->send_time <= s->iv.trans_timeout_ms) {
            return false;
        }
        VS_LOG_DBG("nvr session trans timeout. curTrans:[%p]\n", (void*)t);
        t->timed_out = 1;
        return true;
    });
}

struct StartCtx {
    tNVRDevSession* s;
    int sock;
    int result;
};

// Runs on the session thread so that the watchers exist before any of them can fire.
void start_watchers(void* user)
{
    auto* c = static_cast<StartCtx*>(user);
    tNVRDevSession* s = c->s;
    c->result = -1;
    s->reader = vs_create_reader(s->sched, c->sock, 1, on_readable, s);
    if (!s->reader) {
        VS_LOG_ERR("vs_create_reader error!\n");
        return;
    }
    s->trans_timer = vs_create_timer(s->sched, s->iv.first_delay_ms, s->iv.trans_check_ms, on_trans_check, s);
    if (!s->trans_timer) {
        VS_LOG_ERR("vs_create_timer error!\n");
        return;
    }
    s->hb_timer = vs_create_timer(s->sched, s->iv.first_delay_ms, s->iv.heartbeat_ms, on_heartbeat, s);
    if (!s->hb_timer) {
        VS_LOG_ERR("vs_create_timer error!\n");
        return;
    }
    c->result = 0;
}

void close_on_thread(void* user)
{
    auto* s = static_cast<tNVRDevSession*>(user);
    stop_watchers(s);
    std::lock_guard<std::mutex> lk(s->send_lock);
    if (s->sock >= 0) {
        socket_close(s->sock);
        s->sock = -1;
    }
}

// Reads exactly n bytes before the deadline. Returns 0 or -1.
int recv_exact(int fd, uint8_t* buf, size_t n, int64_t deadline)
{
    size_t got = 0;
    while (got < n) {
        int64_t left = deadline - now_ms();
        if (left <= 0) {
            return -1;
        }
        int readable = 1;
        if (socket_select(fd, &readable, nullptr, static_cast<int>(left / 1000), static_cast<int>((left % 1000) * 1000)) <= 0) {
            return -1;
        }
        int r = socket_recv(fd, reinterpret_cast<char*>(buf + got), static_cast<int>(n - got), 0);
        if (r <= 0) {
            return -1;
        }
        got += static_cast<size_t>(r);
    }
    return 0;
}

// Holds one reference on the session for the length of a call, so the owner's logout
// cannot free it under the caller.
class SessionHold {
public:
    explicit SessionHold(tNVRDevSession* s) : s_(s) { s_->refs.fetch_add(1); }
    ~SessionHold() { nvr_dev_session_release(s_); }
    SessionHold(const SessionHold&) = delete;
    SessionHold& operator=(const SessionHold&) = delete;

private:
    tNVRDevSession* s_;
};

bool request_ok(int cmd, const void* data_in, int len_in, int cap_out)
{
    bool input_ok = data_in ? (len_in >= 0 && len_in <= NVR_MSG_MAX_REQ_BODY) : len_in == 0;
    if (!input_ok || cmd < 0 || cmd > 0xFFFE || cap_out < 0) {
        VS_LOG_ERR("dataIn error! cmd:%d, dataSize:%d\n", cmd, len_in);
        return false;
    }
    return true;
}

tNVRTransCtrl* trans_new(int cmd, void* data_out, int cap_out, int wait)
{
    auto* t = new (std::nothrow) tNVRTransCtrl;
    if (!t) {
        VS_LOG_ERR("malloc [tNVRTransCtrl] error!\n");
        return nullptr;
    }
    t->req_cmd = cmd;
    t->wait = wait ? 1 : 0;
    if (t->wait) {
        // Only a waiting caller's buffer may be written: the others have returned.
        t->out = data_out;
        t->cap = data_out ? cap_out : 0;
    }
    return t;
}

enum class Sent {
    NotListed,  // the session was down: nothing was linked or sent
    Failed,     // linked, but the send failed; the session failed every pending transaction
    Ok,
};

// Gives the request its sequence, links its transaction at the end of the pending list
// and sends it, all under the send lock, so the list's order is the wire's order. A
// transaction nobody waits for passes to the list when it is linked (t is let go); a
// waiting sender keeps it.
Sent send_request(tNVRDevSession* s, TransPtr& t, uint8_t* msg, int msg_len, const void* data_in, int len_in)
{
    const int cmd = t->req_cmd;
    const void* named = t.get();  // names the transaction in the log, never read
    int64_t send_time = now_ms();
    Sent result = Sent::Ok;
    {
        std::lock_guard<std::mutex> send_lk(s->send_lock);
        if (s->sock < 0 || s->broken.load()) {
            VS_LOG_ERR("nvr session not connected. cmd:%d\n", cmd);
            return Sent::NotListed;
        }
        t->sequence = static_cast<uint16_t>(s->msg_counter.fetch_add(1));
        nvr_msg_build_request(msg, static_cast<size_t>(msg_len), static_cast<uint16_t>(cmd), t->sequence, data_in,
                              static_cast<uint32_t>(len_in));
        {
            // Linked with its send time already set: the time-out check must never see
            // a transaction without one.
            std::lock_guard<std::mutex> lk(s->list_lock);
            t->send_time = send_time;
            list_link(s, t.get());
            if (!t->wait) {
                t.release();
            }
        }
        if (send_locked(s, msg, msg_len) != 0) {
            VS_LOG_ERR("socket_send error cmd:%d, sendSize:%d\n", cmd, msg_len);
            session_break(s);
            result = Sent::Failed;
        }
    }
    // Logged once the socket is free for the next caller.
    VS_LOG_DBG("Trans:[%p] send. reqCmd:%d, sendTime:%lld\n", named, cmd, (long long)send_time);
    return result;
}

// Waits for the reply of a linked transaction, unlinks and frees it. 0 when the reply
// came with result 0, -1 otherwise; *reply_len gets the reply body's length.
int wait_reply(tNVRDevSession* s, TransPtr t, uint32_t* reply_len)
{
    std::unique_lock<std::mutex> lk(s->list_lock);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s->iv.wait_limit_ms);
    bool done = t->cv.wait_until(lk, deadline, [&t] { return t->done != 0; });
    bool timed_out = t->timed_out != 0;
    bool failed = t->failed != 0;
    *reply_len = t->reply_len;
    list_unlink(t.get());
    lk.unlock();
    if (!done) {
        VS_LOG_ERR("[%p]trans overtime to cancle, cmd:%d\n", (void*)t.get(), t->req_cmd);
    } else if (timed_out) {
        VS_LOG_ERR("[%p]trans overtime, cmd:%d\n", (void*)t.get(), t->req_cmd);
    }
    return done && !timed_out && !failed ? 0 : -1;
}

struct LoginTarget {
    char ip[64];
    int port;
    char user[64];
    char pwd[64];
};

// Connects and logs in; returns the socket, or -1. *login_len gets the login length.
int connect_and_login(tNVRDevSession* s, const LoginTarget& who, int* login_len)
{
    ScopedFd conn(socket_create(AF_INET, SOCK_STREAM, 0));
    int fd = conn.get();
    if (fd < 0) {
        return -1;
    }
    if (socket_set_reuse_addr(fd, 1) != 0 || socket_set_recvbuf_size(fd, 16384) != 0) {
        return -1;
    }
    if (socket_connect_within(fd, who.ip, who.port, s->iv.connect_timeout_ms) != 0) {
        VS_LOG_ERR("socket_select error!\n");
        return -1;
    }
    uint8_t msg[NVR_MSG_HEADER_LEN + NVR_LOGIN_EX_BODY_LEN];
    uint16_t seq = static_cast<uint16_t>(s->msg_counter.load());
    int len = nvr_msg_build_login(msg, seq, who.user, who.pwd);
    if (len < 0) {
        VS_LOG_ERR("NVR login user or password too long. ip:%s, user:%s\n", who.ip, who.user);
        return -1;
    }
    int sent = socket_send(fd, reinterpret_cast<const char*>(msg), len, MSG_NOSIGNAL);
    s->msg_counter.fetch_add(1);
    if (sent != len) {
        VS_LOG_ERR("socket_send error!\n");
        return -1;
    }
    // The answer counts only as a whole header with the flag set and the login's reply
    // command; its body is read off so the stream stays in step for the reader.
    int64_t deadline = now_ms() + s->iv.login_reply_timeout_ms;
    uint8_t head[NVR_MSG_HEADER_LEN];
    tNvrMsgHeader hdr = {};
    bool ok = recv_exact(fd, head, sizeof(head), deadline) == 0;
    if (ok) {
        nvr_msg_header_decode(head, &hdr);
        int login_cmd = len == NVR_MSG_HEADER_LEN + NVR_LOGIN_BODY_LEN ? NVR_CMD_LOGIN_REQ : NVR_CMD_LOGIN_EX_REQ;
        ok = (hdr.flag & 0xFF) == 1 && hdr.msgcmd == login_cmd + 1 && hdr.result == 0 &&
             hdr.datalen <= NVR_RECV_BUF_SIZE - NVR_MSG_HEADER_LEN;
    }
    if (ok && hdr.datalen > 0) {
        std::vector<uint8_t> skip(hdr.datalen);
        ok = recv_exact(fd, skip.data(), skip.size(), deadline) == 0;
    }
    if (!ok) {
        // The password stays out of the log.
        VS_LOG_ERR("NVR login failed. ip:%s, user:%s, pwd:%s pot:%d\n", who.ip, who.user, LOG_MASK, who.port);
        return -1;
    }
    *login_len = len;
    return conn.release();
}

}  // namespace

tNvrSessionIntervals nvr_dev_session_default_intervals(void)
{
    return kDefaultIntervals;
}

void nvr_dev_session_set_intervals(const tNvrSessionIntervals* intervals)
{
    tNvrSessionIntervals v = kDefaultIntervals;
    if (intervals) {
        const int* in = &intervals->first_delay_ms;
        int* out = &v.first_delay_ms;
        const int* def = &kDefaultIntervals.first_delay_ms;
        for (size_t i = 0; i < sizeof(v) / sizeof(int); ++i) {
            out[i] = in[i] > 0 ? in[i] : def[i];
        }
    }
    std::lock_guard<std::mutex> lk(g_intervals_lock);
    g_intervals = v;
}

tNVRDevSession* nvr_dev_session_create(tNVRDev* owner)
{
    auto* s = new (std::nothrow) tNVRDevSession;
    if (!s) {
        VS_LOG_ERR("malloc [tNVRDevSession] error!\n");
        return nullptr;
    }
    s->owner = owner;
    s->pending.prev = s->pending.next = &s->pending;
    nvr_recv_buf_reset(&s->rbuf);
    {
        std::lock_guard<std::mutex> lk(g_intervals_lock);
        s->iv = g_intervals;
    }
    s->sched = vs_create_scheduler("NvrSessScher");
    if (!s->sched) {
        VS_LOG_ERR("vs_create_scheduler error!\n");
        delete s;
        return nullptr;
    }
    VS_LOG_DBG("nvr_dev_session_create. session:[%p]\n", (void*)s);
    return s;
}

int nvr_dev_session_open(tNVRDevSession* s)
{
    if (!s) {
        VS_LOG_ERR("nvr_dev_session_open param error!\n");
        return -1;
    }
    SessionHold hold(s);
    VS_LOG_DBG("nvr_dev_session_open. session:[%p]\n", (void*)s);
    int result = -1;
    LoginTarget who = {};
    bool have_owner = false;
    {
        std::lock_guard<std::mutex> lk(s->owner_lock);
        if (s->owner) {
            std::lock_guard<std::mutex> dev_lk(s->owner->lock);
            snprintf(who.ip, sizeof(who.ip), "%s", s->owner->ip);
            snprintf(who.user, sizeof(who.user), "%s", s->owner->user);
            snprintf(who.pwd, sizeof(who.pwd), "%s", s->owner->pwd);
            who.port = s->owner->port;
            have_owner = true;
        }
    }
    bool fresh;
    {
        std::lock_guard<std::mutex> lk(s->send_lock);
        fresh = !s->opened && !s->broken.load();
        s->opened = true;
    }
    if (!fresh) {
        // Opened once already: a session never logs in twice, and a second open must not
        // spoil the first.
        VS_LOG_ERR("nvr_dev_session_open already opened. session:[%p]\n", (void*)s);
        return -1;
    }
    int login_len = 0;
    int fd = -1;
    if (have_owner) {
        fd = connect_and_login(s, who, &login_len);
    }
    if (fd >= 0) {
        {
            // A close while the login ran leaves the session closed.
            std::lock_guard<std::mutex> lk(s->send_lock);
            if (s->broken.load()) {
                socket_close(fd);
                fd = -1;
            } else {
                s->sock = fd;
            }
        }
    }
    if (fd >= 0) {
        VS_LOG_DBG("NVR login success.\n");
        s->state.store(1);
        StartCtx ctx = {s, fd, -1};
        vs_run_function(s->sched, start_watchers, &ctx, 1);
        result = ctx.result == 0 ? login_len : -1;
    }
    if (result < 0) {
        s->state.store(-1);
        s->broken.store(true);
        if (fd >= 0) {
            vs_run_function(s->sched, close_on_thread, s, 1);
        }
        fail_pending(s);
    }
    return result;
}

int nvr_dev_session_send_cmd(tNVRDevSession* s, int cmd, const void* data_in, int len_in, void* data_out, int cap_out,
                             int wait, uint32_t* reply_len)
{
    if (!s) {
        VS_LOG_ERR("nvr_dev_session_send_cmd param error!\n");
        return -1;
    }
    SessionHold hold(s);
    if (!request_ok(cmd, data_in, len_in, cap_out)) {
        return -1;
    }
    TransPtr t(trans_new(cmd, data_out, cap_out, wait));
    int msg_len = NVR_MSG_HEADER_LEN + len_in;
    std::unique_ptr<uint8_t[]> msg(new (std::nothrow) uint8_t[msg_len]);
    if (!msg) {
        VS_LOG_ERR("malloc [sendBuf] error!\n");
    }
    if (!t || !msg) {
        return -1;
    }
    Sent sent = send_request(s, t, msg.get(), msg_len, data_in, len_in);
    if (sent == Sent::NotListed) {
        return -1;
    }
    if (!t) {
        // Nobody waits: the list has the transaction now.
        return sent == Sent::Ok ? msg_len : -1;
    }
    // After a failed send the transaction is failed already and the wait ends at once.
    uint32_t body_len = 0;
    if (wait_reply(s, std::move(t), &body_len) != 0) {
        return -1;
    }
    if (reply_len) {
        *reply_len = body_len;
    }
    return msg_len;
}

int nvr_dev_session_get_state(tNVRDevSession* s)
{
    if (!s) {
        return 0;
    }
    return s->state.load();
}

int nvr_dev_session_close(tNVRDevSession* s)
{
    if (!s) {
        VS_LOG_ERR("nvr_dev_session_close param error!\n");
        return -1;
    }
    {
        // The owner's layer closes before it lets go of its record; from here on the
        // session never touches that record again.
        std::lock_guard<std::mutex> lk(s->owner_lock);
        s->owner = nullptr;
    }
    s->broken.store(true);
    vs_run_function(s->sched, close_on_thread, s, 1);
    s->state.store(-1);
    fail_pending(s);
    return 0;
}

int nvr_dev_session_release(tNVRDevSession* s)
{
    if (!s) {
        return -1;
    }
    if (s->refs.fetch_sub(1) != 1) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lk(s->owner_lock);
        if (s->owner) {
            std::lock_guard<std::mutex> dev_lk(s->owner->lock);
            if (s->owner->session == s) {
                s->owner->session = nullptr;
            }
        }
        s->owner = nullptr;
    }
    s->broken.store(true);
    vs_run_function(s->sched, close_on_thread, s, 1);
    // Never refused for its own thread: the session's reader and timers call nobody outside
    // the session, so no release is ever made there.
    if (vs_delete_scheduler(s->sched) == -1) {
        VS_LOG_ERR("nvr session %p kept: its thread did not end\n", (void*)s);
        return -1;
    }
    s->sched = nullptr;
    // Only transactions nobody waits for can still be listed.
    tNVRTransCtrl* t = s->pending.next;
    while (t != &s->pending) {
        tNVRTransCtrl* next = t->next;
        list_unlink(t);
        trans_free(t);
        t = next;
    }
    delete s;
    return 0;
}

tNVRDevSession* nvr_dev_session_hold(tNVRDev* dev)
{
    if (!dev) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(dev->lock);
    tNVRDevSession* s = dev->session;
    if (s) {
        s->refs.fetch_add(1);
    }
    return s;
}
