/*
 * Caps the time a gSOAP context spends receiving one answer, by wrapping the context's send and
 * receive callbacks in a plugin. Registration saves the original callbacks with the budget; a send
 * clears the deadline, the first read after it starts the clock, and later reads get only the
 * remainder. The wrappers find their state through the plugin id, so they work only on a context
 * that holds the plugin.
 */
#include "onvif_answer_deadline.h"

#include <stdint.h>
#include <time.h>

#include <new>

#include "soapH.h"

namespace {

struct AnswerDeadline {
    size_t (*plainRecv)(struct soap *, char *, size_t);
    int (*plainSend)(struct soap *, const char *, size_t);
    int budgetMs;
    int64_t deadlineMs;  // 0 until the first read after a send
};

const char kAnswerDeadlineId[] = "vs-answer-deadline";

int64_t monotonic_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

AnswerDeadline *answer_deadline(struct soap *s)
{
    return static_cast<AnswerDeadline *>(soap_lookup_plugin(s, kAnswerDeadlineId));
}

// A new request goes out: its answer gets a fresh budget.
int deadline_send(struct soap *s, const char *buf, size_t len)
{
    AnswerDeadline *d = answer_deadline(s);
    d->deadlineMs = 0;
    return d->plainSend(s, buf, len);
}

// Each read waits only for what is left of the budget; 0 (end of input) once it is spent.
size_t deadline_recv(struct soap *s, char *buf, size_t len)
{
    AnswerDeadline *d = answer_deadline(s);
    int64_t now = monotonic_ms();
    if (d->deadlineMs == 0)
        d->deadlineMs = now + d->budgetMs;
    int64_t left = d->deadlineMs - now;
    if (left <= 0)
        return 0;
    int saved = s->recv_timeout;
    // Negative means microseconds: 250 ms left becomes -250000.
    s->recv_timeout = -(int)(left * 1000);
    size_t n = d->plainRecv(s, buf, len);
    s->recv_timeout = saved;
    return n;
}

void deadline_delete(struct soap *, struct soap_plugin *p)
{
    delete static_cast<AnswerDeadline *>(p->data);
}

int deadline_copy(struct soap *, struct soap_plugin *dst, struct soap_plugin *src)
{
    // A copied context gets its own struct, since each context deletes the one it holds.
    dst->data = new (std::nothrow) AnswerDeadline(*static_cast<AnswerDeadline *>(src->data));
    return dst->data ? SOAP_OK : SOAP_EOM;
}

int deadline_plugin(struct soap *s, struct soap_plugin *p, void *arg)
{
    // The callbacks are read before they are replaced below; otherwise the wrappers would call
    // themselves.
    auto *d = new (std::nothrow) AnswerDeadline{s->frecv, s->fsend, *static_cast<int *>(arg), 0};
    if (!d)
        return SOAP_EOM;
    p->id = kAnswerDeadlineId;
    p->data = d;
    p->fcopy = deadline_copy;
    p->fdelete = deadline_delete;
    s->frecv = deadline_recv;
    s->fsend = deadline_send;
    return SOAP_OK;
}

}  // namespace

int onvif_answer_deadline_register(struct soap *soap, int budgetMs)
{
    return soap_register_plugin_arg(soap, deadline_plugin, &budgetMs);
}
