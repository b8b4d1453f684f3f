// Session description record: texts, growable arrays, parser, printers, dumps.
#include "rtsp_sdp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include "rtsp_check.h"
#include "rtsp_sdp_internal.h"
#include "rtsp_text_out.h"

// ---- Texts -----------------------------------------------------------------------------

static void sdp_str_release(sdp_string *s)
{
    // str points either at the record's own inner buffer or at a malloc block, and comparing it
    // with inner decides whether free applies. Handing inner to free would pass an address inside
    // a larger record.
    if (s->str && s->str != s->inner)
        free(s->str);
    // With str back at null a second release does nothing, and null is also how the printers and
    // dumps recognise a text that was not set.
    s->str = nullptr;
    s->len = 0;
}

static int sdp_str_set_n(sdp_string *s, const char *text, size_t n)
{
    // The old text goes first, so text must not point into s itself. If malloc fails afterwards, s
    // is left empty (str null, len 0) and no longer holds its former value.
    sdp_str_release(s);
    // n + 1 counts the terminator: a text of SDP_STRING_INNER_SIZE - 1 characters still fits
    // inner, and one character more goes to the heap.
    if (n + 1 <= SDP_STRING_INNER_SIZE) {
        s->str = s->inner;
    } else {
        s->str = (char *)malloc(n + 1);
        if (!s->str)
            return -1;
    }
    memcpy(s->str, text, n);
    // The terminator is written here and not copied, so text needs just n readable bytes and may
    // be a slice of a longer string.
    s->str[n] = 0;
    // len includes the terminator: "abc" gives 4 and an empty text gives 1, which keeps an empty
    // text distinct from an unset one with len 0.
    s->len = (uint32_t)(n + 1);
    return 0;
}

static int sdp_str_set(sdp_string *s, const char *text)
{
    // Null is refused before the release, so the former text survives a call with null. Callers
    // that want the old value gone must release it themselves, as set_connection does.
    if (!text) {
        VS_LOG_ERR("val = NULL");
        return -1;
    }
    return sdp_str_set_n(s, text, strlen(text));
}

// After a record moved by delta bytes, a text that lived in its inner buffer
// points at the old place: point it at the same buffer of the moved record.
static void sdp_str_relocate(sdp_string *s, ptrdiff_t delta)
{
    // If a record moves from address 1000 to 5000, delta is 4000. With inner at offset 16, the new
    // inner is at 5016 and the stale str still says 1016, which equals 5016 - 4000, so str is
    // repointed. A heap text does not match and is kept, because its block did not move.
    if (s->str && (uintptr_t)s->str == (uintptr_t)s->inner - (uintptr_t)delta)
        s->str = s->inner;
}

// Keeps a null pointer from reaching a %s conversion, which the C standard leaves undefined.
static const char *show(const sdp_string &s) { return s.str ? s.str : "(NULL)"; }

// ---- Item kinds -------------------------------------------------------------------------

static void text_release(void *item) { sdp_str_release((sdp_string *)item); }
// Wrappers like this one give the typed functions the untyped signature that sdp_array stores, so
// a single array implementation can serve texts, bandwidths, attributes, connections, times, zones
// and medias.
static void text_relocate(void *item, ptrdiff_t d) { sdp_str_relocate((sdp_string *)item, d); }

static void bandwidth_release(void *item) { sdp_str_release(&((sdp_bandwidth *)item)->type); }
static void bandwidth_relocate(void *item, ptrdiff_t d) { sdp_str_relocate(&((sdp_bandwidth *)item)->type, d); }

static void attribute_release(void *item)
{
    sdp_attribute *a = (sdp_attribute *)item;
    sdp_str_release(&a->key);
    sdp_str_release(&a->value);
}
static void attribute_relocate(void *item, ptrdiff_t d)
{
    sdp_attribute *a = (sdp_attribute *)item;
    sdp_str_relocate(&a->key, d);
    sdp_str_relocate(&a->value, d);
}

static void connection_release(void *item)
{
    sdp_connection *c = (sdp_connection *)item;
    sdp_str_release(&c->nettype);
    sdp_str_release(&c->addrtype);
    sdp_str_release(&c->address);
    // The numbers are cleared along with the texts because this also serves the session's single
    // connection, which is reused in place and not freed with an array block.
    c->ttl = c->addr_number = 0;
}
static void connection_relocate(void *item, ptrdiff_t d)
{
    sdp_connection *c = (sdp_connection *)item;
    sdp_str_relocate(&c->nettype, d);
    sdp_str_relocate(&c->addrtype, d);
    sdp_str_relocate(&c->address, d);
}

static void array_init(sdp_array *a, uint32_t item_size, void (*rel)(void *), void (*reloc)(void *, ptrdiff_t));
// Declared ahead of its definition because time_release has to release the nested repeat array.
static void array_release(sdp_array *a);

static void time_release(void *item)
{
    sdp_time *t = (sdp_time *)item;
    sdp_str_release(&t->start);
    sdp_str_release(&t->stop);
    array_release(&t->repeat);
}
static void time_relocate(void *item, ptrdiff_t d)
{
    // repeat needs no correction here: its items sit in a heap block of their own, and that block
    // stays where it is when the sdp_time pointing at it moves.
    sdp_time *t = (sdp_time *)item;
    sdp_str_relocate(&t->start, d);
    sdp_str_relocate(&t->stop, d);
}

static void zone_release(void *item)
{
    sdp_zone *z = (sdp_zone *)item;
    sdp_str_release(&z->time);
    sdp_str_release(&z->typed_time);
}
static void zone_relocate(void *item, ptrdiff_t d)
{
    sdp_zone *z = (sdp_zone *)item;
    sdp_str_relocate(&z->time, d);
    sdp_str_relocate(&z->typed_time, d);
}

static void media_release(void *item);
static void media_relocate(void *item, ptrdiff_t d)
{
    // Just the texts stored directly in the media can point into it, since the four nested arrays
    // keep their items in separate blocks. A text field added to the record must be added here and
    // in media_release. Without the entry here, a short value would point into freed memory once
    // the media array grows.
    rtsp_sdp_media_t *m = (rtsp_sdp_media_t *)item;
    sdp_str_relocate(&m->media, d);
    sdp_str_relocate(&m->proto, d);
    sdp_str_relocate(&m->information, d);
    sdp_str_relocate(&m->key.type, d);
    sdp_str_relocate(&m->key.data, d);
}

// ---- Arrays -------------------------------------------------------------------------------

static void array_init(sdp_array *a, uint32_t item_size, void (*rel)(void *), void (*reloc)(void *, ptrdiff_t))
{
    // Nothing is allocated yet; the first block comes from array_grow when an item is added. items
    // is overwritten without being freed, so an array in use must pass through array_release
    // first.
    a->size = 0;
    a->array_len = 0;
    a->items = nullptr;
    a->item_size = item_size;
    a->item_release = rel;
    a->item_relocate = reloc;
}

static void array_release(sdp_array *a)
{
    // Items go before the block, since the block holds the pointers to their heap texts. For times
    // and medias the callback comes back into this function for the nested arrays, so releasing a
    // session's media array frees the whole tree below it.
    for (uint32_t i = 0; i < a->array_len; i++)
        if (a->item_release)
            a->item_release((char *)a->items + (size_t)i * a->item_size);
    free(a->items);
    a->items = nullptr;
    // item_size and the two callbacks are kept, so a released array can take new items without
    // another array_init.
    a->size = 0;
    a->array_len = 0;
}

// Checks no bounds. Callers stay below array_len, except array_slot, which asks for the item at
// array_len itself after making sure that the capacity covers it.
static void *array_item(const sdp_array *a, uint32_t idx) { return (char *)a->items + (size_t)idx * a->item_size; }

static int array_grow(sdp_array *a, uint32_t larger_size)
{
    if (larger_size <= a->size) {
        VS_LOG_ERR("larger_size(%u) <= sdp_array->size(%u)", larger_size, a->size);
        return -1;
    }
    // A fresh block is used in place of realloc so that the old one stays valid until the items
    // are copied and relocated. When calloc fails, the array is still complete and usable.
    void *block = calloc(larger_size, a->item_size);
    if (!block)
        return -1;
    if (a->array_len > 0) {
        memcpy(block, a->items, (size_t)a->array_len * a->item_size);
        // The block moves as a whole, so one delta holds for every item in it. The relocation is
        // needed because the byte copy left short texts pointing at inner buffers in the old
        // block, which is about to be freed.
        ptrdiff_t delta = (char *)block - (char *)a->items;
        for (uint32_t i = 0; i < a->array_len; i++)
            if (a->item_relocate)
                a->item_relocate((char *)block + (size_t)i * a->item_size, delta);
    }
    free(a->items);
    a->items = block;
    a->size = larger_size;
    return 0;
}

// Room for one more item at the end (zeroed), without counting it; null when the
// array holds limit items already.
static void *array_slot(sdp_array *a, uint32_t limit, const char *kind)
{
    // item_size is 0 in a record that was zeroed but not set up, and in a media emptied by
    // rtsp_sdp_message_add_media. Such an array has no item width and no release callback, so
    // adding to it is refused.
    if (a->item_size == 0) {
        VS_LOG_ERR("%s is not set up (record not initialised)", kind);
        return nullptr;
    }
    if (a->array_len >= limit) {
        VS_LOG_ERR("%s->array_len(%u) >= TOP_SDP_ARRAY_SIZE(%u)", kind, a->array_len, (unsigned)TOP_SDP_ARRAY_SIZE);
        return nullptr;
    }
    // Capacity runs 0, 2, 4, 8 and so on: the fifth item finds 4 slots full and moves the array to
    // a block of 8. Pointers to items obtained earlier are stale after that, including those
    // returned by the indexed getters.
    if (a->array_len == a->size && array_grow(a, a->size == 0 ? 2 : a->size * 2) < 0)
        return nullptr;
    void *slot = array_item(a, a->array_len);
    // The slot can hold leftovers when it was handed out earlier without being counted, as
    // rtsp_sdp_message_next_media allows. Zeroed texts count as unset, so a later sdp_str_set does
    // not free a stray pointer.
    memset(slot, 0, a->item_size);
    return slot;
}

static void *array_add(sdp_array *a, const char *kind)
{
    // The item is counted before the caller fills it. That works because a zeroed item is already
    // valid: its texts are unset and can be released or shown as they are.
    void *slot = array_slot(a, TOP_SDP_ARRAY_SIZE, kind);
    if (slot)
        a->array_len++;
    return slot;
}

static void init_text_array(sdp_array *a) { array_init(a, sizeof(sdp_string), text_release, text_relocate); }

static int add_text(sdp_array *a, const char *text)
{
    // Checked before array_add, so a refused call does not leave an empty text counted in the
    // array.
    if (!text) {
        VS_LOG_ERR("val = NULL");
        return -1;
    }
    sdp_string *s = (sdp_string *)array_add(a, "string_array");
    if (!s)
        return -1;
    return sdp_str_set(s, text);
}

static int add_bandwidth(sdp_array *a, const char *type, uint32_t value)
{
    if (!type) {
        VS_LOG_ERR("val = NULL");
        return -1;
    }
    sdp_bandwidth *b = (sdp_bandwidth *)array_add(a, "bandwidth_array");
    if (!b)
        return -1;
    b->bandwidth = value;
    return sdp_str_set(&b->type, type);
}

static int add_attribute(sdp_array *a, const char *key, const char *value)
{
    if (!key) {
        VS_LOG_ERR("val = NULL");
        return -1;
    }
    sdp_attribute *at = (sdp_attribute *)array_add(a, "attribute_array");
    if (!at)
        return -1;
    sdp_str_set(&at->key, key);
    // Without a value the text stays null, and print_key_attributes then writes the bare key: key
    // "recvonly" with a null value becomes a=recvonly.
    if (value)
        sdp_str_set(&at->value, value);
    return 0;
}

static void set_connection(sdp_connection *c, const char *nettype, const char *addrtype, const char *address,
                           uint32_t ttl, uint32_t addr_number)
{
    // sdp_str_set keeps the old text when given null, so without this release a new connection
    // could inherit, say, the address of the one it replaces.
    connection_release(c);
    sdp_str_set(&c->nettype, nettype);
    sdp_str_set(&c->addrtype, addrtype);
    sdp_str_set(&c->address, address);
    c->ttl = ttl;
    c->addr_number = addr_number;
}

static int add_connection(sdp_array *a, const char *nettype, const char *addrtype, const char *address, uint32_t ttl,
                          uint32_t addr_number)
{
    sdp_connection *c = (sdp_connection *)array_add(a, "connection_array");
    if (!c)
        return -1;
    set_connection(c, nettype, addrtype, address, ttl, addr_number);
    return 0;
}

static const char *rtsp_sdp_find_attribute(const sdp_array *a, const char *key, uint32_t nth)
{
    if (!key)
        return nullptr;
    for (uint32_t i = 0; i < a->array_len; i++) {
        const sdp_attribute *at = (const sdp_attribute *)array_item(a, i);
        // nth drops by one on a matching key and not on other items, since && stops at the failed
        // strcmp. With nth = 1 the first match tests 1 == 0, leaves 0, and the second match
        // returns. The result is null both when no such match exists and when the matching
        // attribute has no value.
        if (at->key.str && strcmp(at->key.str, key) == 0 && nth-- == 0)
            return at->value.str;
    }
    return nullptr;
}

// ---- Media description -------------------------------------------------------------------

static void media_release(void *item)
{
    rtsp_sdp_media_t *m = (rtsp_sdp_media_t *)item;
    sdp_str_release(&m->media);
    sdp_str_release(&m->proto);
    sdp_str_release(&m->information);
    sdp_str_release(&m->key.type);
    sdp_str_release(&m->key.data);
    array_release(&m->fmts);
    array_release(&m->connections);
    array_release(&m->bandwidths);
    array_release(&m->attributes);
}

static void media_setup(rtsp_sdp_media_t *m)
{
    // Overwrites the record without freeing, so it is meant for new memory or for a record that
    // was just released. The item sizes set below are what later mark the record as set up.
    memset(m, 0, sizeof(*m));
    init_text_array(&m->fmts);
    array_init(&m->connections, sizeof(sdp_connection), connection_release, connection_relocate);
    array_init(&m->bandwidths, sizeof(sdp_bandwidth), bandwidth_release, bandwidth_relocate);
    array_init(&m->attributes, sizeof(sdp_attribute), attribute_release, attribute_relocate);
}

// ---- Accessors the session and each of its media have alike -------------------------------
// One pattern for both owners. owner is the name part of the functions, T the record,
// label names the owner in the log line of an index past the end.

// Indexed access with the log line of an index past the end.
static const void *indexed(const sdp_array *a, uint32_t idx, const char *owner, const char *field)
{
    // An index past the end is an ordinary way to find the end of a list: it gives null, and a log
    // line if owner names the record. A valid result points into the array block and becomes stale
    // when the array grows.
    if (idx >= a->array_len) {
        if (owner)
            VS_LOG_ERR("idx(%u) >= %s->%s.array_len(%u)", idx, owner, field, a->array_len);
        return nullptr;
    }
    return array_item(a, idx);
}

// Generates init, uninit, new and free for one record type. init reads the marker's item_size to
// decide whether there is something to release, so the memory must be zeroed or already set up;
// indeterminate stack contents would be taken for live pointers. uninit runs init again and leaves
// an empty record that can be used at once. free also releases the record's own memory, so it
// belongs to records from new and not to ones on the stack or inside an array.
#define SDP_LIFECYCLE(owner, T, setup, release, set_up_marker)                                  \
    int rtsp_sdp_##owner##_init(T *obj)                                                        \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, -1);                                           \
        if (obj->set_up_marker.item_size) /* set up before: release what it holds */           \
            release(obj);                                                                      \
        setup(obj);                                                                            \
        return 0;                                                                              \
    }                                                                                          \
    int rtsp_sdp_##owner##_uninit(T *obj)                                                      \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, -1);                                           \
        return rtsp_sdp_##owner##_init(obj);                                                   \
    }                                                                                          \
    int rtsp_sdp_##owner##_new(T **obj)                                                        \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, -1);                                           \
        *obj = (T *)calloc(1, sizeof(T));                                                      \
        if (!*obj)                                                                             \
            return -1;                                                                         \
        setup(*obj);                                                                           \
        return 0;                                                                              \
    }                                                                                          \
    int rtsp_sdp_##owner##_free(T *obj)                                                        \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, -1);                                           \
        release(obj);                                                                          \
        free(obj);                                                                             \
        return 0;                                                                              \
    }

// The getter returns the stored pointer itself, null if the text was not set, and it is good until
// the text is set again or the record is released or moved. The setter copies the value; null
// gives -1 and leaves the old text in place.
#define SDP_TEXT(owner, T, field)                                                              \
    const char *rtsp_sdp_##owner##_get_##field(const T *obj)                                   \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, nullptr);                                      \
        return obj->field.str;                                                                 \
    }                                                                                          \
    int rtsp_sdp_##owner##_set_##field(T *obj, const char *value)                              \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, -1);                                           \
        return sdp_str_set(&obj->field, value);                                                \
    }

// get_<one>(idx) and <field>_len() over an array of Item.
#define SDP_INDEXED(owner, T, label, field, one, Item)                                         \
    const Item *rtsp_sdp_##owner##_get_##one(const T *obj, uint32_t idx)                       \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, nullptr);                                      \
        return (const Item *)indexed(&obj->field, idx, label, #field);                         \
    }                                                                                          \
    uint32_t rtsp_sdp_##owner##_##field##_len(const T *obj)                                    \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, 0);                                            \
        return obj->field.array_len;                                                           \
    }

// Combines the indexed getter and length function with an add function. The bandwidth value is
// stored as given, with no unit conversion.
#define SDP_BANDWIDTHS(owner, T, label)                                                        \
    SDP_INDEXED(owner, T, label, bandwidths, bandwidth, sdp_bandwidth)                         \
    int rtsp_sdp_##owner##_add_bandwidth(T *obj, const char *type, uint32_t value)             \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, -1);                                           \
        return add_bandwidth(&obj->bandwidths, type, value);                                   \
    }

// get_key returns the address of the key inside the record, so it is not null even when no key was
// set. Callers have to test the type text, as print_key_attributes does.
#define SDP_KEY(owner, T)                                                                      \
    const sdp_key *rtsp_sdp_##owner##_get_key(const T *obj)                                    \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, nullptr);                                      \
        return &obj->key;                                                                      \
    }                                                                                          \
    int rtsp_sdp_##owner##_set_key(T *obj, const char *type, const char *data)                 \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, -1);                                           \
        sdp_str_set(&obj->key.type, type);                                                     \
        if (data)                                                                              \
            sdp_str_set(&obj->key.data, data);                                                 \
        return 0;                                                                              \
    }

// Lookup by key returns the first match, and the _n form counts matches from 0, so nth = 1 asks
// for the second attribute with that key. Repeated keys are kept as separate items in the order
// they were added.
#define SDP_ATTRIBUTES(owner, T, label)                                                        \
    SDP_INDEXED(owner, T, label, attributes, attribute, sdp_attribute)                         \
    const char *rtsp_sdp_##owner##_get_attribute_val(const T *obj, const char *key)            \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, nullptr);                                      \
        return rtsp_sdp_find_attribute(&obj->attributes, key, 0);                              \
    }                                                                                          \
    const char *rtsp_sdp_##owner##_get_attribute_val_n(const T *obj, const char *key, uint32_t nth) \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, nullptr);                                      \
        return rtsp_sdp_find_attribute(&obj->attributes, key, nth);                            \
    }                                                                                          \
    int rtsp_sdp_##owner##_add_attribute(T *obj, const char *key, const char *value)           \
    {                                                                                          \
        rtsp_return_val_if_fail(obj != nullptr, -1);                                           \
        return add_attribute(&obj->attributes, key, value);                                    \
    }

// fmts serves as the set-up marker: media_setup gives it a non-zero item_size, and media_release
// leaves that in place.
SDP_LIFECYCLE(media, rtsp_sdp_media_t, media_setup, media_release, fmts)

SDP_TEXT(media, rtsp_sdp_media_t, media)
SDP_TEXT(media, rtsp_sdp_media_t, proto)
SDP_TEXT(media, rtsp_sdp_media_t, information)

int32_t rtsp_sdp_media_get_port(const rtsp_sdp_media_t *media)
{
    rtsp_return_val_if_fail(media != nullptr, 0);
    return media->port;
}

int32_t rtsp_sdp_media_get_num_ports(const rtsp_sdp_media_t *media)
{
    // After parsing, -1 means that the m= line named no port count, while 0 is also the answer for
    // a null media.
    rtsp_return_val_if_fail(media != nullptr, 0);
    return media->num_ports;
}

int rtsp_sdp_media_set_port_info(rtsp_sdp_media_t *media, int32_t port, int32_t num_ports)
{
    rtsp_return_val_if_fail(media != nullptr, -1);
    // Both numbers are stored unchecked. The printer writes the count when it is above 1, so 0, 1
    // and -1 give the same m= line.
    media->port = port;
    media->num_ports = num_ports;
    return 0;
}

const char *rtsp_sdp_media_get_format(const rtsp_sdp_media_t *media, uint32_t idx)
{
    rtsp_return_val_if_fail(media != nullptr, nullptr);
    // A short format text lives inside the array block itself, so the returned pointer can go
    // stale when another format is added and not just when the media is released.
    const sdp_string *s = (const sdp_string *)indexed(&media->fmts, idx, "media", "fmts");
    return s ? s->str : nullptr;
}

uint32_t rtsp_sdp_media_formats_len(const rtsp_sdp_media_t *media)
{
    rtsp_return_val_if_fail(media != nullptr, 0);
    return media->fmts.array_len;
}

int rtsp_sdp_media_add_format(rtsp_sdp_media_t *media, const char *format)
{
    rtsp_return_val_if_fail(media != nullptr, -1);
    return add_text(&media->fmts, format);
}

// The connections of a media form a list, unlike the session's single connection, so repeated c=
// lines after an m= line are all kept up to the array limit.
SDP_INDEXED(media, rtsp_sdp_media_t, "media", connections, connection, sdp_connection)

int rtsp_sdp_media_add_connection(rtsp_sdp_media_t *media, const char *nettype, const char *addrtype,
                                  const char *address, uint32_t ttl, uint32_t addr_number)
{
    rtsp_return_val_if_fail(media != nullptr, -1);
    return add_connection(&media->connections, nettype, addrtype, address, ttl, addr_number);
}

SDP_BANDWIDTHS(media, rtsp_sdp_media_t, "media")

SDP_KEY(media, rtsp_sdp_media_t)

SDP_ATTRIBUTES(media, rtsp_sdp_media_t, "media")

// ---- Session description -------------------------------------------------------------------

static void message_release(rtsp_sdp_message_t *m)
{
    sdp_str_release(&m->version);
    // The six origin texts are handled through a table of pointers. A text added to the origin
    // must be listed here, or a long value would leak.
    sdp_string *origin[] = {&m->origin.username, &m->origin.sess_id, &m->origin.sess_version,
                            &m->origin.nettype,  &m->origin.addrtype, &m->origin.addr};
    for (sdp_string *s : origin)
        sdp_str_release(s);
    sdp_str_release(&m->session_name);
    sdp_str_release(&m->information);
    sdp_str_release(&m->uri);
    connection_release(&m->connection);
    sdp_str_release(&m->key.type);
    sdp_str_release(&m->key.data);
    array_release(&m->emails);
    array_release(&m->phones);
    array_release(&m->bandwidths);
    array_release(&m->times);
    array_release(&m->zones);
    array_release(&m->attributes);
    // Each media in the array is released through media_release with its own nested arrays. Medias
    // handed over by rtsp_sdp_message_add_media are covered too, since the session owns them from
    // then on.
    array_release(&m->medias);
}

static void message_setup(rtsp_sdp_message_t *m)
{
    // Zeroing leaves origin, connection and key with null texts, which the printer treats as
    // absent. The arrays then need their item sizes, because array_slot refuses an array whose
    // item_size is 0.
    memset(m, 0, sizeof(*m));
    init_text_array(&m->emails);
    init_text_array(&m->phones);
    array_init(&m->bandwidths, sizeof(sdp_bandwidth), bandwidth_release, bandwidth_relocate);
    array_init(&m->times, sizeof(sdp_time), time_release, time_relocate);
    array_init(&m->zones, sizeof(sdp_zone), zone_release, zone_relocate);
    array_init(&m->attributes, sizeof(sdp_attribute), attribute_release, attribute_relocate);
    array_init(&m->medias, sizeof(rtsp_sdp_media_t), media_release, media_relocate);
}

// medias is the marker here, and rtsp_sdp_message_parse tests the same field to find out whether a
// record still needs setting up.
SDP_LIFECYCLE(message, rtsp_sdp_message_t, message_setup, message_release, medias)

SDP_TEXT(message, rtsp_sdp_message_t, version)
SDP_TEXT(message, rtsp_sdp_message_t, session_name)
SDP_TEXT(message, rtsp_sdp_message_t, information)
SDP_TEXT(message, rtsp_sdp_message_t, uri)

const sdp_origin *rtsp_sdp_message_get_origin(const rtsp_sdp_message_t *msg)
{
    // Points into msg, so it is valid as long as msg stays in place. An origin that was never set
    // shows up as null texts and not as a null result.
    rtsp_return_val_if_fail(msg != nullptr, nullptr);
    return &msg->origin;
}

int rtsp_sdp_message_set_origin(rtsp_sdp_message_t *msg, const char *username, const char *sess_id,
                                const char *sess_version, const char *nettype, const char *addrtype, const char *addr)
{
    rtsp_return_val_if_fail(msg != nullptr, -1);
    // A null argument is logged by sdp_str_set and leaves that one field as it was, so the six
    // fields are replaced independently of each other.
    sdp_str_set(&msg->origin.username, username);
    sdp_str_set(&msg->origin.sess_id, sess_id);
    sdp_str_set(&msg->origin.sess_version, sess_version);
    sdp_str_set(&msg->origin.nettype, nettype);
    sdp_str_set(&msg->origin.addrtype, addrtype);
    sdp_str_set(&msg->origin.addr, addr);
    return 0;
}

// Generates getter, length and add function for a list of plain texts. The getter unwraps the
// sdp_string and returns its characters, so callers do not see the storage type.
#define MESSAGE_TEXT_ARRAY(field, one)                                                           \
    const char *rtsp_sdp_message_get_##one(const rtsp_sdp_message_t *msg, uint32_t idx)          \
    {                                                                                            \
        rtsp_return_val_if_fail(msg != nullptr, nullptr);                                        \
        const sdp_string *s = (const sdp_string *)indexed(&msg->field, idx, "msg", #field);      \
        return s ? s->str : nullptr;                                                             \
    }                                                                                            \
    uint32_t rtsp_sdp_message_##field##_len(const rtsp_sdp_message_t *msg)                       \
    {                                                                                            \
        rtsp_return_val_if_fail(msg != nullptr, 0);                                              \
        return msg->field.array_len;                                                             \
    }                                                                                            \
    int rtsp_sdp_message_add_##one(rtsp_sdp_message_t *msg, const char *value)                   \
    {                                                                                            \
        rtsp_return_val_if_fail(msg != nullptr, -1);                                             \
        return add_text(&msg->field, value);                                                     \
    }

// Both lists influence the e= output: the printer writes e=NONE when emails and phones are both
// empty, so adding a phone alone is enough to suppress it.
MESSAGE_TEXT_ARRAY(emails, email)
MESSAGE_TEXT_ARRAY(phones, phone)

const sdp_connection *rtsp_sdp_message_get_connection(const rtsp_sdp_message_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr, nullptr);
    return &msg->connection;
}

int rtsp_sdp_message_set_connection(rtsp_sdp_message_t *msg, const char *nettype, const char *addrtype,
                                    const char *address, uint32_t ttl, uint32_t addr_number)
{
    rtsp_return_val_if_fail(msg != nullptr, -1);
    // Replaces the whole connection, numbers included. Arguments left null become unset texts, and
    // print_connection then skips the c= line.
    set_connection(&msg->connection, nettype, addrtype, address, ttl, addr_number);
    return 0;
}

SDP_BANDWIDTHS(message, rtsp_sdp_message_t, "msg")

SDP_INDEXED(message, rtsp_sdp_message_t, "msg", times, time, sdp_time)

int rtsp_sdp_message_add_time(rtsp_sdp_message_t *msg, const char *start, const char *stop, const char **repeat)
{
    rtsp_return_val_if_fail(msg != nullptr, -1);
    sdp_time *t = (sdp_time *)array_add(&msg->times, "time_array");
    if (!t)
        return -1;
    // The new slot is zeroed, so its nested array has item_size 0 and add_text below would be
    // refused without this call.
    init_text_array(&t->repeat);
    sdp_str_set(&t->start, start);
    sdp_str_set(&t->stop, stop);
    // repeat is a list ended by a null pointer, and repeat itself may be null when there is
    // nothing to repeat. The texts are copied, so the caller keeps its own list.
    for (int i = 0; repeat && repeat[i]; i++)
        add_text(&t->repeat, repeat[i]);
    return 0;
}

SDP_INDEXED(message, rtsp_sdp_message_t, "msg", zones, zone, sdp_zone)

int rtsp_sdp_message_add_zone(rtsp_sdp_message_t *msg, const char *time, const char *typed_time)
{
    rtsp_return_val_if_fail(msg != nullptr, -1);
    sdp_zone *z = (sdp_zone *)array_add(&msg->zones, "zone_array");
    if (!z)
        return -1;
    // One item holds one pair, and the printer joins the pairs into a single z= line, so the order
    // of the calls is the order on the wire.
    sdp_str_set(&z->time, time);
    sdp_str_set(&z->typed_time, typed_time);
    return 0;
}

SDP_KEY(message, rtsp_sdp_message_t)

SDP_ATTRIBUTES(message, rtsp_sdp_message_t, "msg")

SDP_INDEXED(message, rtsp_sdp_message_t, "msg", medias, media, rtsp_sdp_media_t)

int rtsp_sdp_message_add_media(rtsp_sdp_message_t *msg, rtsp_sdp_media_t *media)
{
    rtsp_return_val_if_fail(msg != nullptr && media != nullptr, -1);
    if (msg->medias.array_len > TOP_SDP_ARRAY_SIZE) {
        VS_LOG_ERR("media_array->array_len(%u) > TOP_SDP_ARRAY_SIZE(%u)", msg->medias.array_len,
                 (unsigned)TOP_SDP_ARRAY_SIZE);
        return -1;
    }
    rtsp_sdp_media_t *slot = (rtsp_sdp_media_t *)array_slot(&msg->medias, TOP_SDP_ARRAY_SIZE + 1, "media_array");
    if (!slot)
        return -1;
    // Moves the media instead of duplicating it: the heap texts and nested arrays are now reached
    // through slot, with no second copy made.
    memcpy(slot, media, sizeof(*slot));
    // Short texts still point at inner buffers of the caller's record after the byte copy. They
    // are redirected by the same delta method that array_grow uses.
    media_relocate(slot, (char *)slot - (char *)media);
    msg->medias.array_len++;
    // The caller's record must forget what the session now owns, or both would free the same
    // blocks. The zeroed record can go to rtsp_sdp_media_free, or be set up again with
    // rtsp_sdp_media_init; until then its arrays accept no items.
    memset(media, 0, sizeof(*media));
    return 0;
}

rtsp_sdp_media_t *rtsp_sdp_message_next_media(rtsp_sdp_message_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr, nullptr);
    // The slot is prepared but not counted. A caller that keeps it must raise array_len, as
    // parse_media does, or the next call hands out the same slot again and clears it.
    rtsp_sdp_media_t *slot = (rtsp_sdp_media_t *)array_slot(&msg->medias, TOP_SDP_ARRAY_SIZE, "media_array");
    if (slot)
        media_setup(slot);
    return slot;
}

// ---- Parser ----------------------------------------------------------------------------------

static const size_t kTokenMax = 1023;

// A fixed set of characters, independent of the locale and valid for negative char values, which
// isspace does not accept. It includes CR and LF, so the readers built on it would cross a line
// end; the parser passes them a single line's value.
static bool sdp_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Skips white space, then reads up to the next white space; keeps at most 1023
// characters and skips the rest of the token.
static int rtsp_sdp_read_token(char *out, const char **cursor)
{
    // out must hold kTokenMax + 1 bytes. At the end of the text the result is 0 with an empty out,
    // so a missing field turns into an empty text and not an error. For "audio 5004" the first
    // call gives "audio" and leaves the cursor on the blank, and the second gives "5004".
    const char *p = *cursor;
    while (*p && sdp_space(*p))
        p++;
    size_t n = 0;
    while (*p && !sdp_space(*p)) {
        if (n < kTokenMax)
            out[n++] = *p;
        p++;
    }
    out[n] = 0;
    *cursor = p;
    return (int)n;
}

// Skips white space, then reads up to delimiter (not consumed) or the end.
static int rtsp_sdp_read_until(char *out, char delimiter, const char **cursor)
{
    const char *p = *cursor;
    while (*p && sdp_space(*p))
        p++;
    size_t n = 0;
    // Unlike rtsp_sdp_read_token, this keeps white space inside the result. The cursor stops on
    // the delimiter, which lets the caller tell "key" from "key:" by looking at that character.
    while (*p && *p != delimiter) {
        if (n < kTokenMax)
            out[n++] = *p;
        p++;
    }
    out[n] = 0;
    *cursor = p;
    return (int)n;
}

static uint32_t read_u32(const char *text)
{
    unsigned long long v = 0;
    for (const char *p = text; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (unsigned)(*p - '0');
        // Saturates instead of wrapping: 4294967296 gives 4294967295. Checking after each digit
        // keeps v small enough that the next multiplication cannot overflow 64 bits. A text
        // without leading digits gives 0.
        if (v > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return (uint32_t)v;
}

int rtsp_sdp_read_int(const char *text, const char **end)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    // The sign is remembered and applied at the end, so digits accumulate as a positive number.
    bool neg = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        // Further digits are still consumed after the clamp, so end lands behind the whole number.
        // Clamping on each round also keeps v * 10 far below the long long limit.
        if (v > 0x7FFFFFFF)
            v = 0x7FFFFFFF;
    }
    // Lets the caller see where the number stopped: "12abc" gives 12 with end at "a". If end
    // equals the place where the digits should begin, there was no number and the 0 is merely a
    // default.
    if (end)
        *end = p;
    return (int)(neg ? -v : v);
}

namespace {
// State carried from line to line while one description is parsed. media decides whether i=, c=,
// b= and a= lines go to the session or to the latest m= block. The three token buffers exist
// together because a connection needs three fields at the same time.
struct parse_ctx {
    rtsp_sdp_message_t *msg;
    rtsp_sdp_media_t *media;  // current media description, null in session state
    char tok[kTokenMax + 1];
    char tok2[kTokenMax + 1];
    char tok3[kTokenMax + 1];
};
}  // namespace

static void parse_connection(parse_ctx &c, const char *value)
{
    char line[kTokenMax + 1];
    snprintf(line, sizeof(line), "%s", value);
    // Slashes become blanks so that the token reader can split the address from the numbers behind
    // it. This happens on a copy because value is const.
    for (char *p = line; *p; p++)
        if (*p == '/')
            *p = ' ';
    const char *cur = line;
    rtsp_sdp_read_token(c.tok, &cur);
    rtsp_sdp_read_token(c.tok2, &cur);
    rtsp_sdp_read_token(c.tok3, &cur);
    char num[kTokenMax + 1];
    uint32_t ttl = 0;
    // An IP4 connection may carry a ttl before the address count, other types just the count. A
    // suffix of /127/3 therefore gives ttl 127 and count 3 for IP4, while /3 with IP6 gives ttl 0
    // and count 3. Missing numbers read as 0.
    if (strcmp(c.tok2, "IP4") == 0) {
        rtsp_sdp_read_token(num, &cur);
        ttl = read_u32(num);
    }
    rtsp_sdp_read_token(num, &cur);
    uint32_t count = read_u32(num);
    // Within a media each c= line adds a list item, while at session level a later c= line
    // replaces the earlier one.
    if (c.media)
        add_connection(&c.media->connections, c.tok, c.tok2, c.tok3, ttl, count);
    else
        set_connection(&c.msg->connection, c.tok, c.tok2, c.tok3, ttl, count);
}

static void parse_media(parse_ctx &c, const char *value)
{
    rtsp_sdp_media_t *m = rtsp_sdp_message_next_media(c.msg);
    if (!m) {
        VS_LOG_ERR("nmedia == NULL");
        return;
    }
    // rtsp_sdp_message_next_media leaves the counting to its caller. Counting before the fields
    // are filled works since the slot is already a valid empty media.
    c.msg->medias.array_len++;
    // Getting the slot may have moved the media array, which would make the former c.media stale.
    // It is replaced here before another line can use it.
    c.media = m;
    const char *cur = value;
    rtsp_sdp_read_token(c.tok, &cur);
    sdp_str_set(&m->media, c.tok);
    rtsp_sdp_read_token(c.tok, &cur);
    // Splits a port field with a count: "49170/2" gives port 49170 and num_ports 2. Without a
    // slash num_ports is set to -1, so a missing count stays distinct from a written 1.
    char *slash = strrchr(c.tok, '/');
    if (slash) {
        *slash = 0;
        m->port = rtsp_sdp_read_int(c.tok, nullptr);
        m->num_ports = rtsp_sdp_read_int(slash + 1, nullptr);
    } else {
        m->port = rtsp_sdp_read_int(c.tok, nullptr);
        m->num_ports = -1;
    }
    rtsp_sdp_read_token(c.tok, &cur);
    sdp_str_set(&m->proto, c.tok);
    do {
        rtsp_sdp_read_token(c.tok, &cur);
        add_text(&m->fmts, c.tok);
        // Blanks are skipped before the loop test, since trailing ones would otherwise start
        // another round and add an empty format.
        while (*cur && sdp_space(*cur))
            cur++;
    } while (*cur);
}

static int rtsp_sdp_parse_line(parse_ctx &c, char type, const char *value)
{
    rtsp_sdp_message_t *msg = c.msg;
    const char *cur = value;
    switch (type) {
    case 'v':
        // A version not starting with 0 is logged and still stored, so parsing continues and the
        // text can be printed back.
        if (value[0] != '0')
            VS_LOG_ERR("wrong SDP version");
        sdp_str_set(&msg->version, value);
        break;
    case 'o': {
        sdp_string *fields[] = {&msg->origin.username, &msg->origin.sess_id, &msg->origin.sess_version,
                                &msg->origin.nettype,  &msg->origin.addrtype, &msg->origin.addr};
        // The array follows the order of the fields on the o= line, so it must not be rearranged.
        // If the line ends early, the remaining fields become empty texts and not null ones.
        for (sdp_string *f : fields) {
            rtsp_sdp_read_token(c.tok, &cur);
            sdp_str_set(f, c.tok);
        }
        break;
    }
    case 's': sdp_str_set(&msg->session_name, value); break;
    // After the first m= line the information text belongs to the latest media. Name, URI, emails
    // and phones have no such choice and go to the session wherever they appear.
    case 'i': sdp_str_set(c.media ? &c.media->information : &msg->information, value); break;
    case 'u': sdp_str_set(&msg->uri, value); break;
    case 'e': add_text(&msg->emails, value); break;
    case 'p': add_text(&msg->phones, value); break;
    case 'c': parse_connection(c, value); break;
    case 'b': {
        // "AS:128" gives the type "AS" and, after the colon is stepped over, the value 128.
        // Without a colon the whole text is the type and the value is 0.
        rtsp_sdp_read_until(c.tok, ':', &cur);
        if (*cur == ':')
            cur++;
        rtsp_sdp_read_token(c.tok2, &cur);
        add_bandwidth(c.media ? &c.media->bandwidths : &msg->bandwidths, c.tok, read_u32(c.tok2));
        break;
    }
    case 'a': {
        rtsp_sdp_read_until(c.tok, ':', &cur);
        // An attribute without a colon gets an empty value, not null. After parsing,
        // rtsp_sdp_media_get_attribute_val on such a key returns an empty text, which tells it
        // apart from a key that is absent.
        const char *val = "";
        if (*cur == ':')
            val = cur + 1;
        add_attribute(c.media ? &c.media->attributes : &msg->attributes, c.tok, val);
        break;
    }
    case 'm': parse_media(c, value); break;
    case 't':
    case 'k': break;
    default: VS_LOG_DBG("type = %c", type); break;
    }
    return 0;
}

int rtsp_sdp_message_parse(const char *text, size_t length, rtsp_sdp_message_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr && text != nullptr && length > 0, -1);
    // A zeroed record is set up on the way. One that is already set up is not cleared, so parsing
    // into a filled record appends to its lists and replaces the session texts that occur again.
    if (!msg->medias.item_size)
        message_setup(msg);
    // The three token buffers take about 3 KB, which is kept off the stack here.
    parse_ctx *c = new parse_ctx;
    c->msg = msg;
    c->media = nullptr;
    char value[kTokenMax + 1];
    const char *p = text;
    const char *end = text + length;
    // length and a zero byte both end the text, whichever comes first, so the input needs no
    // terminator.
    while (p < end && *p) {
        while (p < end && *p && sdp_space(*p))
            p++;
        if (p >= end || !*p)
            break;
        char type = *p;
        // A line counts only if "=" directly follows its first character. Others are skipped
        // without a message, so one odd line does not stop the parse.
        if (p + 1 < end && p[1] == '=') {
            const char *v = p + 2;
            size_t n = 0;
            while (v < end && *v && *v != '\r' && *v != '\n') {
                // Characters beyond 1023 are dropped while v runs on to the line end. The value
                // thus always fits the buffers of the same size that the line parser uses.
                if (n < kTokenMax)
                    value[n++] = *v;
                v++;
            }
            value[n] = 0;
            rtsp_sdp_parse_line(*c, type, value);
        }
        // p still stands on the type letter, because the value was read through v, so this passes
        // over the whole line. The value ends at CR or LF but the line just at LF, and whatever
        // follows a lone CR is ignored.
        while (p < end && *p && *p != '\n')
            p++;
        if (p < end && *p == '\n')
            p++;
    }
    delete c;
    return 0;
}

// ---- Printers ---------------------------------------------------------------------------------

int rtsp_sdp_address_is_multicast(const char *nettype, const char *addrtype, const char *address)
{
    rtsp_return_val_if_fail(address != nullptr, 0);
    if (!nettype || strcmp(nettype, "IN") != 0)
        return 0;
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST;  // a printer must never wait for a name server
    hints.ai_family = AF_UNSPEC;
    // A known address type restricts the lookup to its family, so an IP6 address labelled IP4 is
    // rejected and not tested. With an unknown type both families are accepted.
    if (addrtype && strcmp(addrtype, "IP4") == 0)
        hints.ai_family = AF_INET;
    else if (addrtype && strcmp(addrtype, "IP6") == 0)
        hints.ai_family = AF_INET6;
    struct addrinfo *res = nullptr;
    // With AI_NUMERICHOST a host name fails here at once. The result is then 0, and
    // print_connection writes the name without ttl or count.
    if (getaddrinfo(address, nullptr, &hints, &res) != 0)
        return 0;
    int result = 0;
    for (struct addrinfo *ai = res; ai && !result; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET) {
            uint32_t a = ntohl(((struct sockaddr_in *)ai->ai_addr)->sin_addr.s_addr);
            // IPv4 multicast is the range whose top four bits are 1110: a first byte of 239 (0xEF)
            // shifts down to 0xE and matches, while 240 (0xF0) gives 0xF and does not. ntohl is
            // needed so that the first byte is the top one on little-endian machines too.
            result = (a >> 28) == 0xE;
        } else if (ai->ai_family == AF_INET6) {
            // An IPv6 address is multicast when its first byte is 0xFF; s6_addr is a byte array,
            // so no order conversion is needed.
            result = ((struct sockaddr_in6 *)ai->ai_addr)->sin6_addr.s6_addr[0] == 0xFF;
        }
    }
    freeaddrinfo(res);
    return result;
}

static void print_connection(rtsp_text_out &o, const sdp_connection &c)
{
    // The line needs all three fields, so an unset connection prints nothing. The session printer
    // relies on this and calls here without a test of its own.
    if (!c.nettype.str || !c.addrtype.str || !c.address.str)
        return;
    o.put("c=%s %s %s", c.nettype.str, c.addrtype.str, c.address.str);
    // ttl and count are written for multicast alone, in the order parse_connection reads them. ttl
    // 127 with count 3 gives /127/3 for IP4 and /3 for IP6; a count of 0 or 1 is left out.
    if (rtsp_sdp_address_is_multicast(c.nettype.str, c.addrtype.str, c.address.str)) {
        if (strcmp(c.addrtype.str, "IP4") == 0)
            o.put("/%u", c.ttl);
        if (c.addr_number > 1)
            o.put("/%u", c.addr_number);
    }
    o.put("\r\n");
}

static void print_bandwidths(rtsp_text_out &o, const sdp_array &a)
{
    for (uint32_t i = 0; i < a.array_len; i++) {
        const sdp_bandwidth *b = (const sdp_bandwidth *)array_item(&a, i);
        o.put("b=%s:%u\r\n", show(b->type), b->bandwidth);
    }
}

static void print_key_attributes(rtsp_text_out &o, const sdp_key &k, const sdp_array &attrs)
{
    // Serves both the session and a media, where k= comes directly before the a= lines. A key
    // without a type prints nothing, even if its data is set.
    if (k.type.str) {
        o.put("k=%s", k.type.str);
        if (k.data.str)
            o.put(":%s", k.data.str);
        o.put("\r\n");
    }
    for (uint32_t i = 0; i < attrs.array_len; i++) {
        const sdp_attribute *a = (const sdp_attribute *)array_item(&attrs, i);
        if (!a->key.str)
            continue;
        o.put("a=%s", a->key.str);
        if (a->value.str)
            o.put(":%s", a->value.str);
        o.put("\r\n");
    }
}

static int finish(rtsp_text_out &o)
{
    // A full buffer is reported by returning its size, with the last byte forced to zero so that
    // the shortened text is still a string. Callers should compare the result with size before
    // sending the text.
    if (o.failed) {
        o.buf[o.size - 1] = 0;
        return (int)o.size;
    }
    return (int)o.len;
}

static void print_media(rtsp_text_out &o, const rtsp_sdp_media_t *m)
{
    if (m->media.str)
        o.put("m=%s", m->media.str);
    o.put(" %u", (unsigned)m->port);
    // The count is written just when it exceeds 1, so the -1 from a parsed line without a count
    // does not reach the output.
    if (m->num_ports > 1)
        o.put("/%u", (unsigned)m->num_ports);
    o.put(" %s", show(m->proto));
    for (uint32_t i = 0; i < m->fmts.array_len; i++)
        o.put(" %s", show(*(const sdp_string *)array_item(&m->fmts, i)));
    o.put("\r\n");
    if (m->information.str)
        o.put("i=%s\r\n", m->information.str);
    for (uint32_t i = 0; i < m->connections.array_len; i++)
        print_connection(o, *(const sdp_connection *)array_item(&m->connections, i));
    print_bandwidths(o, m->bandwidths);
    print_key_attributes(o, m->key, m->attributes);
}

int rtsp_sdp_media_as_text(const rtsp_sdp_media_t *media, char *buffer, size_t size)
{
    rtsp_return_val_if_fail(media != nullptr && buffer != nullptr, -1);
    // Small buffers are refused up front with -1, which is a different answer from the size
    // returned when the text did not fit. It also guarantees that finish has a last byte to write,
    // provided MIN_AS_TEXT_LEN is above 0.
    if (size < MIN_AS_TEXT_LEN) {
        VS_LOG_ERR("str_size(%u) < MIN_AS_TEXT_LEN(%u)", (unsigned)size, (unsigned)MIN_AS_TEXT_LEN);
        return -1;
    }
    rtsp_text_out o(buffer, size);
    print_media(o, media);
    return finish(o);
}

int rtsp_sdp_message_as_text(const rtsp_sdp_message_t *msg, char *buffer, size_t size)
{
    rtsp_return_val_if_fail(msg != nullptr && buffer != nullptr, -1);
    if (size < MIN_AS_TEXT_LEN) {
        VS_LOG_ERR("str_size(%u) < MIN_AS_TEXT_LEN(%u)", (unsigned)size, (unsigned)MIN_AS_TEXT_LEN);
        return -1;
    }
    rtsp_text_out o(buffer, size);
    // The blocks below follow the line order that SDP prescribes, from v= to the media sections.
    // New lines must be put in at their place, since receivers may reject another order.
    if (msg->version.str)
        o.put("v=%s\r\n", msg->version.str);
    const sdp_origin &og = msg->origin;
    // Five of the six fields are required or the line is left out. A missing user name becomes
    // "-", the SDP notation for a host without user ids.
    if (og.sess_id.str && og.sess_version.str && og.nettype.str && og.addrtype.str && og.addr.str)
        o.put("o=%s %s %s %s %s %s\r\n", og.username.str ? og.username.str : "-", og.sess_id.str,
              og.sess_version.str, og.nettype.str, og.addrtype.str, og.addr.str);
    if (msg->session_name.str)
        o.put("s=%s\r\n", msg->session_name.str);
    if (msg->information.str)
        o.put("i=%s\r\n", msg->information.str);
    if (msg->uri.str)
        o.put("u=%s\r\n", msg->uri.str);
    for (uint32_t i = 0; i < msg->emails.array_len; i++)
        o.put("e=%s\r\n", show(*(const sdp_string *)array_item(&msg->emails, i)));
    for (uint32_t i = 0; i < msg->phones.array_len; i++)
        o.put("p=%s\r\n", show(*(const sdp_string *)array_item(&msg->phones, i)));
    // Written when there is neither an email nor a phone, so the output has at least one contact
    // line.
    if (msg->emails.array_len == 0 && msg->phones.array_len == 0)
        o.put("e=NONE\r\n");
    print_connection(o, msg->connection);
    print_bandwidths(o, msg->bandwidths);
    for (uint32_t i = 0; i < msg->times.array_len; i++) {
        const sdp_time *t = (const sdp_time *)array_item(&msg->times, i);
        o.put("t=%s %s\r\n", show(t->start), show(t->stop));
        // The repeat texts of one time share a line: "7d", "1h" and "0" come out as r=7d 1h 0. The
        // line end follows after the loop, and just if something was printed.
        for (uint32_t r = 0; r < t->repeat.array_len; r++)
            o.put(r == 0 ? "r=%s" : " %s", show(*(const sdp_string *)array_item(&t->repeat, r)));
        if (t->repeat.array_len > 0)
            o.put("\r\n");
    }
    for (uint32_t i = 0; i < msg->zones.array_len; i++) {
        const sdp_zone *z = (const sdp_zone *)array_item(&msg->zones, i);
        // The pairs of all zones go on a single z= line, the first with the prefix and later ones
        // after a blank. The line end is written once, behind the loop.
        o.put(i == 0 ? "z=%s %s" : " %s %s", show(z->time), show(z->typed_time));
    }
    if (msg->zones.array_len > 0)
        o.put("\r\n");
    print_key_attributes(o, msg->key, msg->attributes);
    if (!o.failed && msg->medias.array_len > 0) {
        char *scratch = (char *)malloc(4096);
        for (uint32_t i = 0; scratch && i < msg->medias.array_len && !o.failed; i++) {
            rtsp_text_out mo(scratch, 4096);
            print_media(mo, (const rtsp_sdp_media_t *)array_item(&msg->medias, i));
            // The text goes in as an argument and not as the format, so a percent sign inside a
            // media description is copied and not interpreted.
            o.put("%s", scratch);
        }
        free(scratch);
    }
    return finish(o);
}

// ---- Dumps ---------------------------------------------------------------------------------------

int rtsp_sdp_media_dump(const rtsp_sdp_media_t *m)
{
    rtsp_return_val_if_fail(m != nullptr, -1);
    VS_LOG_DBG("   media:       '%s'\n", show(m->media));
    VS_LOG_DBG("   port:        '%u'\n", (unsigned)m->port);
    // The cast makes a num_ports of -1 show up as 4294967295 where unsigned has 32 bits; in a dump
    // this means that the m= line had no count.
    VS_LOG_DBG("   num_ports:   '%u'\n", (unsigned)m->num_ports);
    VS_LOG_DBG("   proto:       '%s'\n", show(m->proto));
    // Lists are logged with a heading only when they hold items, while single fields appear even
    // when unset, as (NULL). An absent heading therefore means an empty list.
    if (m->fmts.array_len) {
        VS_LOG_DBG("   formats:\n");
        for (uint32_t i = 0; i < m->fmts.array_len; i++)
            VS_LOG_DBG("    format  '%s'\n", show(*(const sdp_string *)array_item(&m->fmts, i)));
    }
    VS_LOG_DBG("   information: '%s'\n", show(m->information));
    if (m->connections.array_len) {
        VS_LOG_DBG("   connections:\n");
        for (uint32_t i = 0; i < m->connections.array_len; i++) {
            const sdp_connection *c = (const sdp_connection *)array_item(&m->connections, i);
            VS_LOG_DBG("    nettype:      '%s'\n", show(c->nettype));
            VS_LOG_DBG("    addrtype:     '%s'\n", show(c->addrtype));
            VS_LOG_DBG("    address:      '%s'\n", show(c->address));
            VS_LOG_DBG("    ttl:          '%u'\n", c->ttl);
            VS_LOG_DBG("    addr_number:  '%u'\n", c->addr_number);
        }
    }
    if (m->bandwidths.array_len) {
        VS_LOG_DBG("   bandwidths:\n");
        for (uint32_t i = 0; i < m->bandwidths.array_len; i++) {
            const sdp_bandwidth *b = (const sdp_bandwidth *)array_item(&m->bandwidths, i);
            VS_LOG_DBG("    type:         '%s'\n", show(b->type));
            VS_LOG_DBG("    bandwidth:    '%u'\n", b->bandwidth);
        }
    }
    VS_LOG_DBG("   key:\n");
    VS_LOG_DBG("    type:       '%s'\n", show(m->key.type));
    VS_LOG_DBG("    data:       '%s'\n", show(m->key.data));
    if (m->attributes.array_len) {
        VS_LOG_DBG("   attributes:\n");
        for (uint32_t i = 0; i < m->attributes.array_len; i++) {
            const sdp_attribute *a = (const sdp_attribute *)array_item(&m->attributes, i);
            VS_LOG_DBG("    attribute '%s' : '%s'\n", show(a->key), show(a->value));
        }
    }
    return 0;
}

int rtsp_sdp_message_dump(const rtsp_sdp_message_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr, -1);
    // The address tells several records apart in one log; the cast is there because %p expects a
    // void pointer.
    VS_LOG_DBG("sdp packet %p:\n", (const void *)msg);
    VS_LOG_DBG(" version:       '%s'\n", show(msg->version));
    VS_LOG_DBG(" origin:\n");
    VS_LOG_DBG("  username:     '%s'\n", show(msg->origin.username));
    VS_LOG_DBG("  sess_id:      '%s'\n", show(msg->origin.sess_id));
    VS_LOG_DBG("  sess_version: '%s'\n", show(msg->origin.sess_version));
    VS_LOG_DBG("  nettype:      '%s'\n", show(msg->origin.nettype));
    VS_LOG_DBG("  addrtype:     '%s'\n", show(msg->origin.addrtype));
    VS_LOG_DBG("  addr:         '%s'\n", show(msg->origin.addr));
    VS_LOG_DBG(" session_name:  '%s'\n", show(msg->session_name));
    VS_LOG_DBG(" information:   '%s'\n", show(msg->information));
    VS_LOG_DBG(" uri:           '%s'\n", show(msg->uri));
    if (msg->emails.array_len) {
        VS_LOG_DBG(" emails:\n");
        for (uint32_t i = 0; i < msg->emails.array_len; i++)
            VS_LOG_DBG("  email '%s'\n", show(*(const sdp_string *)array_item(&msg->emails, i)));
    }
    if (msg->phones.array_len) {
        VS_LOG_DBG(" phones:\n");
        for (uint32_t i = 0; i < msg->phones.array_len; i++)
            VS_LOG_DBG("  phone '%s'\n", show(*(const sdp_string *)array_item(&msg->phones, i)));
    }
    VS_LOG_DBG(" connection:\n");
    VS_LOG_DBG("  nettype:      '%s'\n", show(msg->connection.nettype));
    VS_LOG_DBG("  addrtype:     '%s'\n", show(msg->connection.addrtype));
    VS_LOG_DBG("  address:      '%s'\n", show(msg->connection.address));
    VS_LOG_DBG("  ttl:          '%u'\n", msg->connection.ttl);
    VS_LOG_DBG("  addr_number:  '%u'\n", msg->connection.addr_number);
    if (msg->bandwidths.array_len) {
        VS_LOG_DBG(" bandwidths:\n");
        for (uint32_t i = 0; i < msg->bandwidths.array_len; i++) {
            const sdp_bandwidth *b = (const sdp_bandwidth *)array_item(&msg->bandwidths, i);
            VS_LOG_DBG("  type:         '%s'\n", show(b->type));
            VS_LOG_DBG("  bandwidth:    '%u'\n", b->bandwidth);
        }
    }
    VS_LOG_DBG(" key:\n");
    VS_LOG_DBG("  type:         '%s'\n", show(msg->key.type));
    VS_LOG_DBG("  data:         '%s'\n", show(msg->key.data));
    if (msg->attributes.array_len) {
        VS_LOG_DBG(" attributes:\n");
        for (uint32_t i = 0; i < msg->attributes.array_len; i++) {
            const sdp_attribute *a = (const sdp_attribute *)array_item(&msg->attributes, i);
            VS_LOG_DBG("  attribute '%s' : '%s'\n", show(a->key), show(a->value));
        }
    }
    if (msg->medias.array_len) {
        VS_LOG_DBG(" medias:\n");
        for (uint32_t i = 0; i < msg->medias.array_len; i++) {
            VS_LOG_DBG("  media %u:\n", i);
            // Reuses the media dump, whose lines are indented one step deeper than the session's,
            // so the nesting stays readable in a flat log.
            rtsp_sdp_media_dump((const rtsp_sdp_media_t *)array_item(&msg->medias, i));
        }
    }
    return 0;
}
