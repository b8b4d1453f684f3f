// One RTSP message in memory (request, response or interleaved data frame) with
// its header list and body: parsed from received text, written to wire text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Holds one RTSP message as a tagged record: type tells whether it is empty or carries a request,
// a response or interleaved data, and with that how text is to be read and who owns it. A message
// is filled through the constructors and setters, or from received text by rtsp_msg_parse, and
// leaves as wire text through rtsp_msg_to_string. Headers are kept as numeric codes in a
// key_values list, and the table functions translate between codes and names. The functions have C
// linkage, so C and C++ callers can share them.
typedef enum rtsp_msg_type {
    RTSP_MSG_EMPTY = 0,
    RTSP_MSG_REQUEST = 1,
    RTSP_MSG_RESPONSE = 2,
    RTSP_MSG_DATA = 3,
} rtsp_msg_type;

// Header codes: position in the name table counting from 1; 0 = unknown name.
typedef enum rtsp_header_id {
    RTSP_HDR_UNKNOWN = 0,
    // Members without a value continue from the one before: ACCEPT_ENCODING is 2, ALLOW is 4, and
    // AUTHORIZATION is pinned at 5. A member inserted in between would therefore collide with the
    // next pinned one instead of shifting it.
    RTSP_HDR_ACCEPT = 1,
    RTSP_HDR_ACCEPT_ENCODING,
    RTSP_HDR_ACCEPT_LANGUAGE,
    RTSP_HDR_ALLOW,
    RTSP_HDR_AUTHORIZATION = 5,
    RTSP_HDR_BANDWIDTH,
    RTSP_HDR_BLOCKSIZE,
    RTSP_HDR_CACHE_CONTROL,
    RTSP_HDR_CONFERENCE,
    RTSP_HDR_CONNECTION,
    RTSP_HDR_CONTENT_BASE,
    RTSP_HDR_CONTENT_ENCODING,
    RTSP_HDR_CONTENT_LANGUAGE,
    RTSP_HDR_CONTENT_LENGTH = 14,
    RTSP_HDR_CONTENT_LOCATION,
    RTSP_HDR_CONTENT_TYPE = 16,
    RTSP_HDR_CSEQ = 17,
    RTSP_HDR_DATE = 18,
    RTSP_HDR_EXPIRES,
    RTSP_HDR_FROM,
    RTSP_HDR_IF_MODIFIED_SINCE,
    RTSP_HDR_LAST_MODIFIED,
    RTSP_HDR_PROXY_AUTHENTICATE = 23,
    RTSP_HDR_PROXY_REQUIRE,
    RTSP_HDR_PUBLIC = 25,
    RTSP_HDR_RANGE = 26,
    RTSP_HDR_REFERER,
    RTSP_HDR_REQUIRE,
    RTSP_HDR_RETRY_AFTER,
    RTSP_HDR_RTP_INFO = 30,
    RTSP_HDR_SCALE,
    RTSP_HDR_SESSION = 32,
    RTSP_HDR_SERVER,
    RTSP_HDR_SPEED,
    RTSP_HDR_TRANSPORT = 35,
    RTSP_HDR_UNSUPPORTED,
    RTSP_HDR_USER_AGENT = 37,
    RTSP_HDR_VIA,
    RTSP_HDR_WWW_AUTHENTICATE = 39,
    RTSP_HDR_LOCATION,
    RTSP_HDR_ETAG,
    RTSP_HDR_IF_MATCH,
    RTSP_HDR_TIMESTAMP,
    RTSP_HDR_AUTHENTICATION_INFO,
    RTSP_HDR_HOST,
    RTSP_HDR_PRAGMA,
    RTSP_HDR_X_SERVER_IP_ADDRESS,
    // Counting on from ETAG (41) gives 47 for the member before this one, so the pinned 48 still
    // agrees with the position in the list.
    RTSP_HDR_X_SESSIONCOOKIE = 48,
} rtsp_header_id;

// Method codes: 1 shifted left by the method's position.
typedef enum rtsp_method {
    // One bit per method lets a set of methods travel in a single int, as rtsp_public_list
    // expects: OPTIONS with PLAY is 8 + 32 = 40.
    RTSP_DESCRIBE = 1 << 0,
    RTSP_ANNOUNCE = 1 << 1,
    RTSP_GET_PARAMETER = 1 << 2,
    RTSP_OPTIONS = 1 << 3,
    RTSP_PAUSE = 1 << 4,
    RTSP_PLAY = 1 << 5,
    RTSP_RECORD = 1 << 6,
    RTSP_REDIRECT = 1 << 7,
    RTSP_SETUP = 1 << 8,
    RTSP_SET_PARAMETER = 1 << 9,
    RTSP_TEARDOWN = 1 << 10,
    RTSP_GET = 1 << 11,
    RTSP_POST = 1 << 12,
    RTSP_CMD = 1 << 13,
} rtsp_method;

// In hexadecimal these are 0x10 and 0x11, so the two digits read as the version and a later
// version compares as greater.
enum { RTSP_VERSION_1_0 = 16, RTSP_VERSION_1_1 = 17 };

#define KEY_VALUE_INNER_NUMS 8
#define KEY_VALUE_MAX_NUMS 32
// Since len counts the terminator, inner has room for a text of up to 63 characters.
#define KEY_VALUE_INNER_SIZE 64
#define MIN_TO_STRING_LEN 32

// Result codes of the message operations.
enum { RTSP_MSG_OK = 0, RTSP_MSG_EFAIL = -1, RTSP_MSG_EINVAL = -2, RTSP_MSG_ENOTFOUND = -6 };

// value may point into this very record. After a byte copy to another address it would still point
// at the old record's inner, so code that moves entries must set value again.
typedef struct key_value {
    int32_t code;
    uint32_t len;    // bytes of value (a text counts its terminator)
    char *value;     // into inner or an own allocation
    char inner[KEY_VALUE_INNER_SIZE];
} key_value_t;

// The inner entries make this a large struct: with 8-byte pointers one key_value takes 4 + 4 + 8 +
// 64 = 80 bytes, and eight of them 640.
typedef struct key_values {
    uint32_t capacity;
    uint32_t key_value_sum;
    key_value_t *entries;
    key_value_t inner[KEY_VALUE_INNER_NUMS];
} key_values_t;

// Ownership of text changes with type, so code that frees or replaces text has to look at type
// before it overwrites it.
typedef struct rtsp_msg {
    int32_t type;
    int32_t code;
    char *text;         // URI, reason (owned) or data bytes (borrowed)
    // Needed beside text because data bytes may contain zeros, where strlen would stop early.
    int32_t text_len;
    int32_t version;
    key_values_t *key_values;
    char *body;
    int32_t body_len;
} rtsp_msg_t;

// Life cycle.
int rtsp_msg_new(rtsp_msg_t **msg);
int rtsp_msg_new_request(rtsp_msg_t **msg, int method, const char *uri);
int rtsp_msg_new_response(rtsp_msg_t **msg, int code, const char *reason, const rtsp_msg_t *request);
int rtsp_msg_new_data(rtsp_msg_t **msg, int channel, const uint8_t *data, int length);
int rtsp_msg_free(rtsp_msg_t *msg);
int rtsp_msg_clear(rtsp_msg_t *msg);
int rtsp_msg_release_contents(rtsp_msg_t *msg);

// Setters.
int rtsp_msg_set_request(rtsp_msg_t *msg, int method, const char *uri);
int rtsp_msg_set_response(rtsp_msg_t *msg, int code, const char *reason, const rtsp_msg_t *request);
// The message borrows data instead of owning it, so the caller must keep those bytes alive and
// unchanged for as long as the message refers to them.
int rtsp_msg_set_data(rtsp_msg_t *msg, int channel, const uint8_t *data, int length);
int rtsp_msg_add_header(rtsp_msg_t *msg, int code, const char *text);
int rtsp_msg_add_header_len(rtsp_msg_t *msg, int code, const void *value, int length);
int rtsp_msg_remove_header(rtsp_msg_t *msg, int code, int index);
int rtsp_msg_set_body(rtsp_msg_t *msg, const void *bytes, int length);

// Readers.
int rtsp_msg_get_type(const rtsp_msg_t *msg);
int rtsp_msg_get_request(const rtsp_msg_t *msg, int *method, const char **uri, int *uri_length, int *version);
int rtsp_msg_get_response(const rtsp_msg_t *msg, int *code, const char **reason, int *reason_length, int *version);
int rtsp_msg_get_data(const rtsp_msg_t *msg, int *channel, const uint8_t **data, int *length);
int rtsp_msg_get_header(const rtsp_msg_t *msg, int code, int index, const char **value);
int rtsp_msg_get_body(const rtsp_msg_t *msg, const char **body, int *length);

// Text.
int rtsp_msg_parse(rtsp_msg_t *msg, const char *text, int length);
int rtsp_msg_to_string(rtsp_msg_t *msg, char *buffer, size_t size);
int rtsp_msg_headers_to_string(const rtsp_msg_t *msg, char *buffer, size_t size);
int rtsp_msg_dump(const rtsp_msg_t *msg);
void rtsp_msg_dump_headers(const rtsp_msg_t *msg);
void rtsp_msg_hexdump(const uint8_t *bytes, int length);

// Line parsers (used by rtsp_msg_parse; results: 0, -8 malformed, -1 refused).
int rtsp_msg_parse_request_line(rtsp_msg_t *msg, char *line);
// Like the request and header line parsers, this takes a writable line, so pass a private buffer
// and not a string literal.
int rtsp_msg_parse_status_line(rtsp_msg_t *msg, char *line);
int rtsp_msg_parse_version(rtsp_msg_t *msg, const char *token);
int rtsp_msg_parse_header_line(rtsp_msg_t *msg, char *line);

// Tables.
int rtsp_header_find(const char *name);
const char *rtsp_header_name(int code);
int rtsp_header_is_list(int code);
int rtsp_method_find(const char *name);
const char *rtsp_method_name(int code);
const char *rtsp_status_reason(int code);
const char *rtsp_version_name(int version);
// Writes the Public header text for the method bits into buffer; returns its length.
int rtsp_public_list(int methods, char *buffer, size_t size);

#ifdef __cplusplus
}
#endif
