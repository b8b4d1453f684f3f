// The process-wide event bus: numbered events with a block of bytes, delivered to
// synchronous subscribers on the publishing thread and to asynchronous subscribers on the
// bus's worker thread with a private copy of the bytes. The bus never looks inside a
// payload; a payload that carries a pointer is sizeof(void *) bytes long.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vs_event_mng_s vs_event_mng_t;

// data/len: the publisher's bytes (synchronous) or the bus's copy (asynchronous; null and
// 0 when the publisher gave none), freed by the bus when the callback returns.
typedef void (*vs_event_cb)(int event, void *data, int len, void *user);

vs_event_mng_t *vs_event_create(void);
// Stops and joins the worker; deliveries still queued are dropped without being called.
// -1 for null, and from inside one of the bus's callbacks (the bus is still in use there).
int vs_event_delete(vs_event_mng_t *bus);
void vs_event_set_debug(vs_event_mng_t *bus, int on);
// -1 for an event number already registered.
int vs_event_register(vs_event_mng_t *bus, int event);
// -1 for an unregistered event number.
int vs_event_subscribe(vs_event_mng_t *bus, int event, vs_event_cb callback, void *user, int async);
int vs_event_subscribe_sync(vs_event_mng_t *bus, int event, vs_event_cb callback, void *user);
int vs_event_subscribe_async(vs_event_mng_t *bus, int event, vs_event_cb callback, void *user);
// Removes every matching subscription and its queued deliveries. Once it returns, no
// delivery to those subscriptions starts or is still running, except one on the calling
// thread itself (a callback that unsubscribes itself). A callback must therefore not
// block on the thread that unsubscribes it.
int vs_event_unsubscribe(vs_event_mng_t *bus, int event, vs_event_cb callback, void *user);
// Unregistered event numbers and a null bus are ignored.
void vs_event_emit(vs_event_mng_t *bus, int event, const void *data, int len);
void vs_event_dump(vs_event_mng_t *bus);

#ifdef __cplusplus
}
#endif
