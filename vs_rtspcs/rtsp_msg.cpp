// RTSP message record: header list, body, parser of received text and writer
// of wire text.
#include "rtsp_msg.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "common_tool.h"
#include "log_mask.h"
#include "rtsp_io.h"
#include "rtsp_check.h"
#include "rtsp_text_out.h"

// ---- Tables ----------------------------------------------------------------------

namespace {

// list is 1 for a header whose value may hold several comma-separated entries, which
// rtsp_msg_parse_header_line then stores one by one; 0 keeps the whole text as one value.
struct header_def {
    const char *name;
    int list;
};

// The code of a header is its place in this table counted from 1, so CSeq, the seventeenth entry,
// has code 17 and 0 is free to mean unknown. Inserting or reordering rows changes these codes, and
// the RTSP_HDR_ constants have to agree with them.
const header_def kHeaders[] = {
    {"Accept", 1},           {"Accept-Encoding", 1},    {"Accept-Language", 1},    {"Allow", 1},
    {"Authorization", 0},    {"Bandwidth", 0},          {"Blocksize", 0},          {"Cache-Control", 1},
    {"Conference", 0},       {"Connection", 1},         {"Content-Base", 0},       {"Content-Encoding", 1},
    {"Content-Language", 1}, {"Content-Length", 0},     {"Content-Location", 0},   {"Content-Type", 0},
    {"CSeq", 0},             {"Date", 0},               {"Expires", 0},            {"From", 0},
    {"If-Modified-Since", 0}, {"Last-Modified", 0},     {"Proxy-Authenticate", 1}, {"Proxy-Require", 1},
    {"Public", 1},           {"Range", 0},              {"Referer", 0},            {"Require", 1},
    {"Retry-After", 0},      {"RTP-Info", 1},           {"Scale", 0},              {"Session", 0},
    {"Server", 0},           {"Speed", 0},              {"Transport", 1},          {"Unsupported", 0},
    {"User-Agent", 0},       {"Via", 1},                {"WWW-Authenticate", 1},   {"Location", 0},
    {"ETag", 0},             {"If-Match", 1},           {"Timestamp", 0},          {"Authentication-Info", 0},
    {"Host", 0},             {"Pragma", 1},             {"X-Server-IP-Address", 0}, {"X-Sessioncookie", 0},
};
const int kHeaderCount = (int)(sizeof(kHeaders) / sizeof(kHeaders[0]));

// The code of a method is 1 shifted by its place here: DESCRIBE is 1, ANNOUNCE 2, PLAY 32. The
// method constants must follow the same order, since rtsp_public_list looks names up by them.
const char *const kMethods[] = {"DESCRIBE", "ANNOUNCE", "GET_PARAMETER", "OPTIONS", "PAUSE",
                                "PLAY",     "RECORD",   "REDIRECT",      "SETUP",   "SET_PARAMETER",
                                "TEARDOWN", "GET",      "POST",          "CMD"};
const int kMethodCount = (int)(sizeof(kMethods) / sizeof(kMethods[0]));

struct status_def {
    int code;
    const char *reason;
};

const status_def kStatus[] = {
    {100, "Continue"},
    {200, "OK"},
    {201, "Created"},
    {250, "Low on Storage Space"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Move Temporarily"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {451, "Parameter Not Understood"},
    {452, "Conference Not Found"},
    {453, "Not Enough Bandwidth"},
    {454, "Session Not Found"},
    {455, "Method Not Valid in This State"},
    {456, "Header Field Not Valid for Resource"},
    {457, "Invalid Range"},
    {458, "Parameter Is Read-Only"},
    {459, "Aggregate operation not allowed"},
    {460, "Only aggregate operation allowed"},
    {461, "Unsupported transport"},
    {462, "Destination unreachable"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "RTSP Version not supported"},
    {551, "Option not supported"},
};

// Headers the client itself writes or reads. When a message already holds the
// maximum number of headers, one of these still gets in by taking the place of a
// header nobody reads, so a reply with many headers keeps its CSeq and Session.
bool header_is_essential(int code)
{
    switch (code) {
    case RTSP_HDR_ACCEPT:
    case RTSP_HDR_AUTHORIZATION:
    case RTSP_HDR_CONTENT_LENGTH:
    case RTSP_HDR_CONTENT_TYPE:
    case RTSP_HDR_CSEQ:
    case RTSP_HDR_DATE:
    case RTSP_HDR_RANGE:
    case RTSP_HDR_SESSION:
    case RTSP_HDR_TRANSPORT:
    case RTSP_HDR_USER_AGENT:
    case RTSP_HDR_WWW_AUTHENTICATE:
        return true;
    default:
        return false;
    }
}

}  // namespace

int rtsp_header_find(const char *name)
{
    if (!name)
        return 0;
    for (int i = 0; i < kHeaderCount; i++)
        if (strcasecmp(kHeaders[i].name, name) == 0)
            return i + 1;
    return 0;
}

const char *rtsp_header_name(int code) { return code >= 1 && code <= kHeaderCount ? kHeaders[code - 1].name : nullptr; }

int rtsp_header_is_list(int code) { return code >= 1 && code <= kHeaderCount ? kHeaders[code - 1].list : 0; }

int rtsp_method_find(const char *name)
{
    if (!name)
        return 0;
    for (int i = 0; i < kMethodCount; i++)
        if (strcasecmp(kMethods[i], name) == 0)
            return 1 << i;
    return 0;
}

// For a mask with several bits the lowest one wins. A code without a known bit gives null, so
// callers that print the name need a fallback.
const char *rtsp_method_name(int code)
{
    for (int i = 0; i < kMethodCount; i++)
        if (code & (1 << i))
            return kMethods[i];
    return nullptr;
}

const char *rtsp_status_reason(int code)
{
    for (const status_def &s : kStatus)
        if (s.code == code)
            return s.reason;
    return "Unknown Method";
}

const char *rtsp_version_name(int version)
{
    if (version == RTSP_VERSION_1_0)
        return "1.0";
    if (version == RTSP_VERSION_1_1)
        return "1.1";
    return "0.0";
}

// Writes the names in the fixed order below, each followed by a comma and a blank, and cuts the
// last two characters at the end: OPTIONS and PLAY make 15 characters, then 13. Returns that
// length, -2 without a buffer, or -1 when a name does not fit; an empty mask gives an empty text
// and 0.
int rtsp_public_list(int methods, char *buffer, size_t size)
{
    static const int order[] = {RTSP_OPTIONS, RTSP_DESCRIBE, RTSP_ANNOUNCE, RTSP_PAUSE,         RTSP_PLAY,
                                RTSP_RECORD,  RTSP_REDIRECT, RTSP_SETUP,    RTSP_GET_PARAMETER, RTSP_SET_PARAMETER,
                                RTSP_TEARDOWN};
    if (!buffer || size == 0)
        return -2;
    size_t n = 0;
    buffer[0] = 0;
    for (int bit : order) {
        if (!(methods & bit))
            continue;
        // snprintf returns the length it wanted, so size - n or more means the name was cut. The
        // trailing comma and blank count too, so the buffer needs two bytes more than the final
        // text and its zero.
        int w = snprintf(buffer + n, size - n, "%s, ", rtsp_method_name(bit));
        if (w < 0 || (size_t)w >= size - n) {
            buffer[n] = 0;
            return -1;
        }
        n += (size_t)w;
    }
    if (n >= 2)
        n -= 2;
    buffer[n] = 0;
    return (int)n;
}

// ---- Header list -------------------------------------------------------------------

static void entry_release(key_value_t *e)
{
    // A value either lies in the entry's own inner buffer or was allocated for it; only the second
    // kind may be freed.
    if (e->value && e->value != e->inner)
        free(e->value);
    e->value = nullptr;
    e->len = 0;
}

static void list_free(key_values_t *kv)
{
    if (!kv)
        return;
    for (uint32_t i = 0; i < kv->key_value_sum; i++)
        entry_release(&kv->entries[i]);
    if (kv->entries != kv->inner)
        free(kv->entries);
    free(kv);
}

// Moves entry src into dst, keeping a value that lived in src's inner buffer inside
// dst's inner buffer.
static void entry_move(key_value_t *dst, key_value_t *src)
{
    // Decided before the copy, since afterwards dst->value would still point into src and has to
    // be redirected to the copied bytes.
    bool inner = src->value == src->inner;
    memcpy(dst, src, sizeof(*dst));
    if (inner)
        dst->value = dst->inner;
    // The value now belongs to dst; clearing src keeps a later entry_release from freeing it a
    // second time.
    src->value = nullptr;
    src->len = 0;
}

// Fills the gap with the last entry instead of shifting the rest, so order is not kept: removing B
// from A, B, C, D leaves A, D, C. pos must be below key_value_sum.
static void list_remove_at(key_values_t *kv, uint32_t pos)
{
    entry_release(&kv->entries[pos]);
    uint32_t last = kv->key_value_sum - 1;
    if (pos != last)
        entry_move(&kv->entries[pos], &kv->entries[last]);
    kv->key_value_sum--;
}

// Place for one more header in a full list, or false when every entry must stay.
static bool list_make_room(key_values_t *kv, int code)
{
    if (!header_is_essential(code))
        return false;
    // Runs from the end, so of several dispensable headers the one standing last is given up. The
    // test comes before the decrement, which lets the unsigned index reach 0 and stop there.
    for (uint32_t i = kv->key_value_sum; i-- > 0;) {
        if (!header_is_essential(kv->entries[i].code)) {
            VS_LOG_ERR("header list full: %s replaces %s", rtsp_header_name(code),
                     rtsp_header_name(kv->entries[i].code) ? rtsp_header_name(kv->entries[i].code) : "?");
            list_remove_at(kv, i);
            return true;
        }
    }
    bool present = false;
    for (uint32_t i = 0; i < kv->key_value_sum; i++)
        present = present || kv->entries[i].code == code;
    if (present)
        return false;
    // Every entry is one the client reads: give up a repeated one (its first value stays).
    for (uint32_t i = kv->key_value_sum; i-- > 0;) {
        for (uint32_t j = 0; j < i; j++) {
            if (kv->entries[j].code == kv->entries[i].code) {
                list_remove_at(kv, i);
                return true;
            }
        }
    }
    return false;
}

// Appends a copy of the value as length raw bytes, without asking for a terminating zero. Entries
// start in the inner array of the list and move once to an allocated array of full size; a value
// up to KEY_VALUE_INNER_SIZE bytes stays inside its entry, a longer one gets its own block. The
// count rises only after the value is stored.
int rtsp_msg_add_header_len(rtsp_msg_t *msg, int code, const void *value, int length)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    rtsp_return_val_if_fail(value != nullptr, RTSP_MSG_EINVAL);
    rtsp_return_val_if_fail(length >= 0, RTSP_MSG_EINVAL);
    key_values_t *kv = msg->key_values;
    if (!kv) {
        kv = (key_values_t *)calloc(1, sizeof(*kv));
        if (!kv)
            return RTSP_MSG_EFAIL;
        kv->capacity = KEY_VALUE_INNER_NUMS;
        kv->entries = kv->inner;
        msg->key_values = kv;
    }
    if (kv->key_value_sum >= KEY_VALUE_MAX_NUMS) {
        VS_LOG_ERR("key_values->key_value_sum = KEY_VALUE_MAX_NUMS");
        if (!list_make_room(kv, code)) {
            VS_LOG_ERR("*** return_val_if_reached ***");
            return RTSP_MSG_EFAIL;
        }
    }
    if (kv->key_value_sum == kv->capacity) {
        key_value_t *grown = (key_value_t *)calloc(KEY_VALUE_MAX_NUMS, sizeof(key_value_t));
        if (!grown)
            return RTSP_MSG_EFAIL;
        // Copying the array as a whole would leave inner values pointing into the old entries, so
        // each one goes through entry_move.
        for (uint32_t i = 0; i < kv->key_value_sum; i++)
            entry_move(&grown[i], &kv->entries[i]);
        if (kv->entries != kv->inner)
            free(kv->entries);
        kv->entries = grown;
        kv->capacity = KEY_VALUE_MAX_NUMS;
    }
    key_value_t *e = &kv->entries[kv->key_value_sum];
    memset(e, 0, sizeof(*e));
    if (length <= KEY_VALUE_INNER_SIZE) {
        e->value = e->inner;
    } else {
        e->value = (char *)calloc(1, (size_t)length);
        if (!e->value)
            return RTSP_MSG_EFAIL;
    }
    memcpy(e->value, value, (size_t)length);
    e->code = code;
    e->len = (uint32_t)length;
    kv->key_value_sum++;
    return RTSP_MSG_OK;
}

// Counts the terminating zero into the length: "3" is stored as 2 bytes. That makes the pointer
// from rtsp_msg_get_header usable as a C string.
int rtsp_msg_add_header(rtsp_msg_t *msg, int code, const char *text)
{
    rtsp_return_val_if_fail(msg != nullptr && text != nullptr, RTSP_MSG_EINVAL);
    return rtsp_msg_add_header_len(msg, code, text, (int)strlen(text) + 1);
}

// Removes at most one entry, the one at index among those with the same code; a negative index
// means the first. A message that has no list yet yields RTSP_MSG_OK, a list without that entry
// RTSP_MSG_ENOTFOUND.
int rtsp_msg_remove_header(rtsp_msg_t *msg, int code, int index)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    key_values_t *kv = msg->key_values;
    if (!kv)
        return RTSP_MSG_OK;
    int seen = 0;
    int want = index < 0 ? 0 : index;
    for (uint32_t i = 0; i < kv->key_value_sum; i++) {
        if (kv->entries[i].code != code)
            continue;
        if (seen++ == want) {
            list_remove_at(kv, i);
            return RTSP_MSG_OK;
        }
    }
    return RTSP_MSG_ENOTFOUND;
}

// index counts only entries with this code, and unlike in rtsp_msg_remove_header a negative one
// finds nothing. The value points into the message, so it has to be used or copied before a header
// is removed or the message is released. Passing null for value just tests for presence.
int rtsp_msg_get_header(const rtsp_msg_t *msg, int code, int index, const char **value)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    const key_values_t *kv = msg->key_values;
    if (!kv || index < 0)
        return RTSP_MSG_ENOTFOUND;
    int seen = 0;
    for (uint32_t i = 0; i < kv->key_value_sum; i++) {
        if (kv->entries[i].code != code)
            continue;
        if (seen++ == index) {
            if (value)
                *value = kv->entries[i].value;
            return RTSP_MSG_OK;
        }
    }
    return RTSP_MSG_ENOTFOUND;
}

// ---- Life cycle and setters -----------------------------------------------------------

int rtsp_msg_release_contents(rtsp_msg_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    if (msg->type < 0 || msg->type > RTSP_MSG_DATA) {
        VS_LOG_ERR("*** return_val_if_reached ***");
        return RTSP_MSG_EINVAL;
    }
    // Requests and responses own a copied text, while a data message only borrows the caller's
    // bytes, which must not be freed here.
    if (msg->type == RTSP_MSG_REQUEST || msg->type == RTSP_MSG_RESPONSE)
        free(msg->text);
    msg->text = nullptr;
    msg->text_len = 0;
    list_free(msg->key_values);
    msg->key_values = nullptr;
    free(msg->body);
    msg->body = nullptr;
    msg->body_len = 0;
    return RTSP_MSG_OK;
}

// Goes further than rtsp_msg_release_contents, which leaves type, code and version as they were:
// here the whole record returns to zero. The record itself is not freed, so this also suits one
// that was not allocated.
int rtsp_msg_clear(rtsp_msg_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    int r = rtsp_msg_release_contents(msg);
    memset(msg, 0, sizeof(*msg));
    return r;
}

int rtsp_msg_new(rtsp_msg_t **msg)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    *msg = (rtsp_msg_t *)calloc(1, sizeof(rtsp_msg_t));
    return *msg ? RTSP_MSG_OK : RTSP_MSG_EFAIL;
}

int rtsp_msg_free(rtsp_msg_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    rtsp_msg_release_contents(msg);
    free(msg);
    return RTSP_MSG_OK;
}

// Drops everything the message held, headers and body included, then copies uri. uri must not
// point into this same message, because the old text is freed before the copy is made. text_len
// counts the terminating zero.
int rtsp_msg_set_request(rtsp_msg_t *msg, int method, const char *uri)
{
    rtsp_return_val_if_fail(msg != nullptr && uri != nullptr, RTSP_MSG_EINVAL);
    rtsp_msg_release_contents(msg);
    msg->type = RTSP_MSG_REQUEST;
    msg->code = method;
    msg->text = rtsp_strdup(uri);
    msg->text_len = (int32_t)strlen(uri) + 1;
    msg->version = RTSP_VERSION_1_0;
    return RTSP_MSG_OK;
}

// A null reason is replaced by the table text of code. With a request given, its first CSeq and
// Session are copied over so that the reply can be matched to it. request must be another message
// than msg, whose own headers are gone by then.
int rtsp_msg_set_response(rtsp_msg_t *msg, int code, const char *reason, const rtsp_msg_t *request)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    rtsp_msg_release_contents(msg);
    msg->type = RTSP_MSG_RESPONSE;
    msg->code = code;
    msg->version = RTSP_VERSION_1_0;
    if (!reason)
        reason = rtsp_status_reason(code);
    msg->text = rtsp_strdup(reason);
    msg->text_len = (int32_t)strlen(reason) + 1;
    if (request) {
        const char *v = nullptr;
        if (rtsp_msg_get_header(request, RTSP_HDR_CSEQ, 0, &v) == RTSP_MSG_OK)
            rtsp_msg_add_header(msg, RTSP_HDR_CSEQ, v);
        if (rtsp_msg_get_header(request, RTSP_HDR_SESSION, 0, &v) == RTSP_MSG_OK)
            rtsp_msg_add_header(msg, RTSP_HDR_SESSION, v);
    }
    return RTSP_MSG_OK;
}

// Keeps the pointer and makes no copy, so data must stay valid as long as the message is read. The
// channel goes into code, and text_len is the payload size alone, with no terminating zero
// counted.
int rtsp_msg_set_data(rtsp_msg_t *msg, int channel, const uint8_t *data, int length)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    rtsp_msg_release_contents(msg);
    msg->type = RTSP_MSG_DATA;
    msg->code = channel;
    msg->text = (char *)data;
    msg->text_len = length;
    return RTSP_MSG_OK;
}

int rtsp_msg_new_request(rtsp_msg_t **msg, int method, const char *uri)
{
    rtsp_return_val_if_fail(msg != nullptr && uri != nullptr, RTSP_MSG_EINVAL);
    int r = rtsp_msg_new(msg);
    return r ? r : rtsp_msg_set_request(*msg, method, uri);
}

int rtsp_msg_new_response(rtsp_msg_t **msg, int code, const char *reason, const rtsp_msg_t *request)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    int r = rtsp_msg_new(msg);
    return r ? r : rtsp_msg_set_response(*msg, code, reason, request);
}

int rtsp_msg_new_data(rtsp_msg_t **msg, int channel, const uint8_t *data, int length)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    int r = rtsp_msg_new(msg);
    return r ? r : rtsp_msg_set_data(*msg, channel, data, length);
}

// Replaces the body by a copy with an extra zero byte, which body_len does not count. bytes must
// not point into the old body, which is freed first. Length 0 gives an empty text and not null; a
// failed allocation leaves no body at all.
int rtsp_msg_set_body(rtsp_msg_t *msg, const void *bytes, int length)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    rtsp_return_val_if_fail(length >= 0 && (bytes != nullptr || length == 0), RTSP_MSG_EINVAL);
    free(msg->body);
    msg->body = (char *)malloc((size_t)length + 1);
    if (!msg->body) {
        msg->body_len = 0;
        return RTSP_MSG_EFAIL;
    }
    if (length > 0)
        memcpy(msg->body, bytes, (size_t)length);
    msg->body[length] = 0;
    msg->body_len = length;
    return RTSP_MSG_OK;
}

// ---- Readers ----------------------------------------------------------------------------

int rtsp_msg_get_type(const rtsp_msg_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EMPTY);
    return msg->type;
}

// Each out pointer may be null when the caller has no use for it. The URI stays owned by the
// message, and its length includes the terminating zero.
int rtsp_msg_get_request(const rtsp_msg_t *msg, int *method, const char **uri, int *uri_length, int *version)
{
    rtsp_return_val_if_fail(msg != nullptr && msg->type == RTSP_MSG_REQUEST, RTSP_MSG_EINVAL);
    if (method)
        *method = msg->code;
    if (uri)
        *uri = msg->text;
    if (uri_length)
        *uri_length = msg->text_len;
    if (version)
        *version = msg->version;
    return RTSP_MSG_OK;
}

int rtsp_msg_get_response(const rtsp_msg_t *msg, int *code, const char **reason, int *reason_length, int *version)
{
    rtsp_return_val_if_fail(msg != nullptr && msg->type == RTSP_MSG_RESPONSE, RTSP_MSG_EINVAL);
    if (code)
        *code = msg->code;
    if (reason)
        *reason = msg->text;
    if (reason_length)
        *reason_length = msg->text_len;
    if (version)
        *version = msg->version;
    return RTSP_MSG_OK;
}

int rtsp_msg_get_data(const rtsp_msg_t *msg, int *channel, const uint8_t **data, int *length)
{
    rtsp_return_val_if_fail(msg != nullptr && msg->type == RTSP_MSG_DATA, RTSP_MSG_EINVAL);
    if (channel)
        *channel = msg->code;
    if (data)
        *data = (const uint8_t *)msg->text;
    if (length)
        *length = msg->text_len;
    return RTSP_MSG_OK;
}

// Both out pointers are required here. A message without a body still succeeds, with null and 0.
int rtsp_msg_get_body(const rtsp_msg_t *msg, const char **body, int *length)
{
    rtsp_return_val_if_fail(msg != nullptr && body != nullptr && length != nullptr, RTSP_MSG_EINVAL);
    *body = msg->body;
    *length = msg->body_len;
    return RTSP_MSG_OK;
}

// ---- Parser --------------------------------------------------------------------------------

enum { LINE_OK = 0, LINE_REFUSED = -1, LINE_MALFORMED = -8 };
static const size_t kLineMax = 1023;

// Expects the version already set to 1.0 by one of the setters, and changes it to 0 only for a
// version that is refused. "RTSP/1.0" passes; "RTSP/2.0" and "RTSP/1" are refused; "HTTP/1.1" and
// "RTSP/1.0x" are malformed and leave the version alone.
int rtsp_msg_parse_version(rtsp_msg_t *msg, const char *token)
{
    rtsp_return_val_if_fail(msg != nullptr && token != nullptr, RTSP_MSG_EINVAL);
    const char *slash = strchr(token, '/');
    if (!slash || (size_t)(slash - token) != 4 || strncasecmp(token, "RTSP", 4) != 0)
        return LINE_MALFORMED;
    unsigned major = 0, minor = 0;
    char extra = 0;
    // The final %c catches anything behind the minor number, so exactly two converted items mean a
    // version with no trailing text.
    int n = sscanf(slash + 1, "%u.%u%c", &major, &minor, &extra);
    if (n != 2) {
        if (n == 3 && major == 1 && minor == 0)
            return LINE_MALFORMED;  // 1.0 followed by more: version stays
        msg->version = 0;
        return LINE_REFUSED;
    }
    if (major != 1 || minor != 0) {
        msg->version = 0;
        return LINE_REFUSED;
    }
    return LINE_OK;
}

// Splits the line into method, URI and version, and fills the message even when the line is
// malformed. An unknown method is stored as code 0 without turning the result into an error. A
// malformed line takes priority over a refused version.
int rtsp_msg_parse_request_line(rtsp_msg_t *msg, char *line)
{
    rtsp_return_val_if_fail(msg != nullptr && line != nullptr, RTSP_MSG_EINVAL);
    char method[32], version[32];
    char *uri = (char *)malloc(kLineMax + 1);
    if (!uri)
        return RTSP_MSG_EFAIL;
    const char *cursor = line;
    int result = LINE_OK;
    if (rtsp_next_token(method, sizeof(method), &cursor) < 0)
        result = LINE_MALFORMED;
    if (rtsp_next_token(uri, kLineMax + 1, &cursor) < 0 || uri[0] == 0)
        result = LINE_MALFORMED;
    if (rtsp_next_token(version, sizeof(version), &cursor) < 0)
        result = LINE_MALFORMED;
    while (*cursor == ' ')
        cursor++;
    if (*cursor)
        result = LINE_MALFORMED;
    int code = rtsp_method_find(method);
    // Comes before the version check, because setting the request resets the version to 1.0 and
    // would undo a refusal.
    rtsp_msg_set_request(msg, code, uri);
    free(uri);
    int v = rtsp_msg_parse_version(msg, version);
    if (v != LINE_OK && result == LINE_OK)
        result = v;
    if (code == RTSP_GET || code == RTSP_POST) {
        msg->code = 0;  // an HTTP request is never taken for an RTSP one
        result = LINE_REFUSED;
    }
    return result;
}

// For "RTSP/1.0 200 OK" the code is 200 and the rest of the line, "OK", is the reason. An absent
// reason is passed on as an empty text, not null, so the table text is not filled in. A bad code
// is stored as 0.
int rtsp_msg_parse_status_line(rtsp_msg_t *msg, char *line)
{
    rtsp_return_val_if_fail(msg != nullptr && line != nullptr, RTSP_MSG_EINVAL);
    char version[20], code_text[4];
    const char *cursor = line;
    int result = LINE_OK;
    if (rtsp_next_token(version, sizeof(version), &cursor) < 0)
        result = LINE_MALFORMED;
    bool whole = rtsp_next_token(code_text, sizeof(code_text), &cursor) == 0;
    while (*cursor == ' ' || *cursor == '\t')
        cursor++;
    // The whole token is the code: "2x0" is no status 2, nor "2000" status 200.
    int code = 0;
    if (!whole || common_tool_read_int(code_text, &code) != (int)strlen(code_text) || code < 0 || code > 599) {
        code = 0;
        result = LINE_MALFORMED;
    }
    rtsp_msg_set_response(msg, code, cursor, nullptr);
    int v = rtsp_msg_parse_version(msg, version);
    if (v != LINE_OK && result == LINE_OK)
        result = v;
    return result;
}

// End of the value that starts at p: the separator position, or the line end.
static char *scan_list_value(char *p, int code)
{
    // A challenge has commas between its own parameters, so a comma alone does not end it. The
    // next challenge shows itself by a scheme word followed by a blank: in Digest realm="a",Basic
    // realm="b" the blank after Basic sends the scan back to the comma before it, while Digest
    // realm="a",nonce="b" stays one value.
    bool challenge = code == RTSP_HDR_WWW_AUTHENTICATE || code == RTSP_HDR_PROXY_AUTHENTICATE;
    bool quoted = false;
    int depth = 0;
    char *remembered = nullptr;
    for (; *p; p++) {
        // Inside quotes or a parenthesised comment a backslash makes the next character plain, so
        // an escaped quote does not close the string. The test of p[1] keeps the scan from
        // stepping over the end of the line.
        if ((quoted || depth > 0) && *p == '\\') {
            if (p[1])
                p++;
            continue;
        }
        if (*p == '"' && depth == 0) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (*p == '(') {
            depth++;
            continue;
        }
        if (*p == ')') {
            if (depth > 0)
                depth--;
            continue;
        }
        if (depth > 0)
            continue;
        if (!challenge) {
            if (*p == ',')
                return p;
            continue;
        }
        if (*p == ',') {
            if (p[1] == ' ') {
                remembered = p + 1;
                p++;  // the blank after the comma belongs to the comma
            } else {
                remembered = p;
            }
            continue;
        }
        // Before the first comma there is nothing to go back to, so the blank after the first
        // scheme word is passed over.
        if (*p == ' ' && p[1] != ',' && p[1] != '=' && remembered)
            return remembered;
    }
    return p;
}

// Cuts the line up in place by writing zero bytes into it, so line must be writable and is no
// longer whole afterwards. Names outside the table are skipped with LINE_OK.
int rtsp_msg_parse_header_line(rtsp_msg_t *msg, char *line)
{
    rtsp_return_val_if_fail(msg != nullptr && line != nullptr, RTSP_MSG_EINVAL);
    char *colon = strchr(line, ':');
    if (!colon || colon == line)
        return LINE_MALFORMED;
    char *name_end = colon;
    // Looking for one blank is enough, because rtsp_msg_parse has already folded longer runs:
    // "CSeq : 3" gives the name "CSeq".
    if (name_end > line + 1 && name_end[-1] == ' ')
        name_end--;
    *name_end = 0;
    int code = rtsp_header_find(line);
    if (code == 0)
        return LINE_OK;
    bool list = rtsp_header_is_list(code) != 0;
    char *p = colon + 1;
    while (*p) {
        if (*p == ' ')
            p++;
        char *end = list ? scan_list_value(p, code) : p + strlen(p);
        // Taken before end moves back over a blank and is zeroed, after which the separator could
        // no longer be found. "Public: PLAY, PAUSE" gives PLAY, then goes on behind the comma and
        // gives PAUSE as a second entry.
        char *next = *end ? end + 1 : end;
        if (end > p && end[-1] == ' ')
            end--;
        *end = 0;
        if (*p)
            rtsp_msg_add_header(msg, code, p);
        p = next;
    }
    return LINE_OK;
}

// Walks the text line by line: the first line is a request or status line, the following ones are
// headers, and what comes after an empty line is the body. The results of the line parsers are not
// passed on, so RTSP_MSG_OK does not say that the start line was well formed. text needs one
// readable byte even when length is 0.
int rtsp_msg_parse(rtsp_msg_t *msg, const char *text, int length)
{
    rtsp_return_val_if_fail(msg != nullptr && text != nullptr, RTSP_MSG_EINVAL);
    // Interleaved binary data starts with a dollar sign and is no text message, so msg is left
    // untouched.
    if (text[0] == '$')
        return RTSP_MSG_OK;
    if (length < 0)
        length = 0;
    const char *end = text + length;
    char line[kLineMax + 1];
    const char *p = text;
    bool first = true;
    while (p < end && *p) {
        // Cut one line: CR dropped, white-space runs folded to one blank.
        size_t n = 0;
        bool empty = true;
        bool in_space = false;
        while (p < end && *p && *p != '\n') {
            char c = *p++;
            if (c == '\r')
                continue;
            // A line holding only CR still counts as empty, whereas a line of blanks does not and
            // goes on to the line parsers.
            empty = false;
            if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
                if (in_space)
                    continue;
                in_space = true;
                c = ' ';
            } else {
                in_space = false;
            }
            // Characters beyond the limit are dropped, but the loop still runs to the line end so
            // that the next line starts in the right place.
            if (n < kLineMax)
                line[n++] = c;
        }
        line[n] = 0;
        if (p < end && *p == '\n')
            p++;
        if (empty) {
            // The body is the raw rest of the text up to length, without folding and without
            // regard to Content-Length.
            if (p < end)
                rtsp_msg_set_body(msg, p, (int)(end - p));
            break;
        }
        if (first) {
            first = false;
            if (strncmp(line, "RTSP", 4) == 0)
                rtsp_msg_parse_status_line(msg, line);
            else
                rtsp_msg_parse_request_line(msg, line);
        } else if (msg->type == RTSP_MSG_REQUEST || msg->type == RTSP_MSG_RESPONSE) {
            rtsp_msg_parse_header_line(msg, line);
        }
    }
    return RTSP_MSG_OK;
}

// ---- Writer ----------------------------------------------------------------------------------


static void write_headers(const rtsp_msg_t *msg, rtsp_text_out &o)
{
    const key_values_t *kv = msg->key_values;
    if (!kv)
        return;
    for (uint32_t i = 0; i < kv->key_value_sum && !o.failed; i++) {
        const char *name = rtsp_header_name(kv->entries[i].code);
        const key_value_t &e = kv->entries[i];
        // A value added with its length need not end with a zero byte.
        int vlen = (int)strnlen(e.value, e.len);
        o.put("%s: %.*s\r\n", name ? name : "", vlen, e.value);
    }
}

// Writes the message as wire text and returns its length without the terminating zero. For
// requests and responses it also renews the Date and Content-Length headers inside msg, which is
// why msg is not const and the order of its headers can change.
int rtsp_msg_to_string(rtsp_msg_t *msg, char *buffer, size_t size)
{
    rtsp_return_val_if_fail(msg != nullptr && buffer != nullptr, RTSP_MSG_EINVAL);
    if (size < MIN_TO_STRING_LEN) {
        VS_LOG_ERR("str_size(%u) < MIN_TO_STRING_LEN(%u)", (unsigned)size, (unsigned)MIN_TO_STRING_LEN);
        return RTSP_MSG_EFAIL;
    }
    rtsp_text_out o(buffer, size);
    switch (msg->type) {
    case RTSP_MSG_REQUEST:
        o.put("%s %s RTSP/1.0\r\n", rtsp_method_name(msg->code) ? rtsp_method_name(msg->code) : "",
              msg->text ? msg->text : "");
        break;
    case RTSP_MSG_RESPONSE:
        o.put("RTSP/1.0 %d %s\r\n", msg->code, msg->text ? msg->text : "");
        break;
    case RTSP_MSG_DATA: {
        int len = msg->text_len;
        // The length field has 16 bits, hence the limit of 0xFFFF. The buffer must take 4 bytes of
        // frame header, the payload and a zero: 300 bytes of payload need a size of 305.
        if (len < 0 || len > 0xFFFF || (len > 0 && !msg->text) || size <= (size_t)len + 4) {
            VS_LOG_ERR("memory is not enough");
            buffer[size - 1] = 0;
            return RTSP_MSG_EFAIL;
        }
        buffer[0] = '$';
        buffer[1] = (char)msg->code;
        // High byte first: a length of 300 is sent as 0x01 0x2C.
        buffer[2] = (char)(len >> 8);
        buffer[3] = (char)len;
        if (len > 0)
            memcpy(buffer + 4, msg->text, (size_t)len);
        buffer[4 + len] = 0;
        return len + 4;
    }
    default:
        VS_LOG_ERR("*** return_val_if_reached ***");
        return RTSP_MSG_EFAIL;
    }
    char date[64];
    rtsp_date_header(date, sizeof(date));
    // Removing the old header first keeps repeated calls from piling up Date headers, and it frees
    // a place when the list is full.
    rtsp_msg_remove_header(msg, RTSP_HDR_DATE, -1);
    rtsp_msg_add_header(msg, RTSP_HDR_DATE, date);
    // Also done without a body, so that a length left from an earlier body does not go out.
    rtsp_msg_remove_header(msg, RTSP_HDR_CONTENT_LENGTH, -1);
    if (msg->body && msg->body_len > 0) {
        char len_text[16];
        snprintf(len_text, sizeof(len_text), "%d", msg->body_len);
        rtsp_msg_add_header(msg, RTSP_HDR_CONTENT_LENGTH, len_text);
    }
    write_headers(msg, o);
    o.put("\r\n");
    if (msg->body && msg->body_len > 0)
        o.put("%s", msg->body);
    if (o.failed) {
        buffer[size - 1] = 0;
        return RTSP_MSG_EFAIL;
    }
    return (int)o.len;
}

// Leaves Date and Content-Length as they are, unlike rtsp_msg_to_string. Text that does not fit is
// reported by returning size; RTSP_MSG_EFAIL is kept for a buffer below the minimum.
int rtsp_msg_headers_to_string(const rtsp_msg_t *msg, char *buffer, size_t size)
{
    rtsp_return_val_if_fail(msg != nullptr && buffer != nullptr, RTSP_MSG_EINVAL);
    if (size < MIN_TO_STRING_LEN) {
        VS_LOG_ERR("str_size(%u) < MIN_TO_STRING_LEN(%u)", (unsigned)size, (unsigned)MIN_TO_STRING_LEN);
        return RTSP_MSG_EFAIL;
    }
    rtsp_text_out o(buffer, size);
    write_headers(msg, o);
    if (o.failed) {
        buffer[size - 1] = 0;
        return (int)size;
    }
    return (int)o.len;
}

// ---- Dumps -------------------------------------------------------------------------------------

void rtsp_msg_dump_headers(const rtsp_msg_t *msg)
{
    rtsp_return_if_fail(msg != nullptr);
    const key_values_t *kv = msg->key_values;
    if (!kv)
        return;
    for (uint32_t i = 0; i < kv->key_value_sum; i++) {
        const char *name = rtsp_header_name(kv->entries[i].code);
        // Headers such as Authorization can carry credentials, so a value goes through the mask
        // before it reaches the log. Its length is passed along because a value need not end with
        // a zero.
        const std::string value = log_mask_header_value(name, kv->entries[i].value, kv->entries[i].len);
        VS_LOG_DBG("key:'%s', value:'%s'\n", name ? name : "", value.c_str());
    }
}

void rtsp_msg_hexdump(const uint8_t *bytes, int length)
{
    if (!bytes || length <= 0)
        return;
    for (int off = 0; off < length; off += 16) {
        // 16 bytes at three characters each make 48, plus a zero; the character column takes 16
        // plus a zero. Both start zeroed, so a short last row is terminated as well.
        char hex[49] = {0}, chars[17] = {0};
        int n = length - off < 16 ? length - off : 16;
        for (int i = 0; i < n; i++) {
            uint8_t c = bytes[off + i];
            snprintf(hex + 3 * i, sizeof(hex) - 3 * (size_t)i, "%02x ", c);
            chars[i] = isprint(c) ? (char)c : '.';
        }
        VS_LOG_DBG("%08x (%p): %-48.48s %-16.16s\n", off, (const void *)(bytes + off), hex, chars);
    }
}

int rtsp_msg_dump(const rtsp_msg_t *msg)
{
    rtsp_return_val_if_fail(msg != nullptr, RTSP_MSG_EINVAL);
    switch (msg->type) {
    case RTSP_MSG_REQUEST:
        VS_LOG_DBG("RTSP request message %p\n", (const void *)msg);
        VS_LOG_DBG(" request line:\n");
        VS_LOG_DBG("   method: '%s'\n", rtsp_method_name(msg->code) ? rtsp_method_name(msg->code) : "");
        VS_LOG_DBG("   uri:    '%s'\n", log_mask_text(msg->text).c_str());
        VS_LOG_DBG("   version: '%s'\n", rtsp_version_name(msg->version));
        break;
    case RTSP_MSG_RESPONSE:
        VS_LOG_DBG("RTSP response message %p\n", (const void *)msg);
        VS_LOG_DBG(" status line:\n");
        VS_LOG_DBG("   code:   '%d'\n", msg->code);
        VS_LOG_DBG("   reason: '%s'\n", msg->text ? msg->text : "");
        VS_LOG_DBG("   version: '%s'\n", rtsp_version_name(msg->version));
        break;
    case RTSP_MSG_DATA:
        VS_LOG_DBG("RTSP data message %p\n", (const void *)msg);
        VS_LOG_DBG(" channel: '%d'\n", msg->code);
        VS_LOG_DBG(" size:    '%d'\n", msg->text_len);
        rtsp_msg_hexdump((const uint8_t *)msg->text, msg->text_len);
        // A data message is only a channel and a payload, so it leaves before the header and body
        // output that requests and responses share.
        return RTSP_MSG_OK;
    default:
        VS_LOG_DBG("unsupported message type %d\n", msg->type);
        return RTSP_MSG_EINVAL;
    }
    VS_LOG_DBG(" headers:\n");
    rtsp_msg_dump_headers(msg);
    VS_LOG_DBG("body length %d\n", msg->body_len);
    VS_LOG_DBG("body:%s\n", log_mask_text(msg->body).c_str());
    return RTSP_MSG_OK;
}
