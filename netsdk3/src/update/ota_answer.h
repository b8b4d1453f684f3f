// Reading the update server's answers: HTTP/1.1 responses whose body carries the values
// the over-the-air query looks for. Free of sockets, so the query, its tests and the
// fuzzer share one reading of the bytes.
#pragma once

#include <cstddef>

// Every text the query hands out (address, file name, token) fits this, terminator included.
#define OTA_TEXT_LEN 256
// The largest answer read; a longer one is refused rather than cut.
#define OTA_ANSWER_MAX 65536

enum {
    OTA_ANSWER_BAD = -1,       // not an HTTP answer, or a length that cannot be right
    OTA_ANSWER_NEED_MORE = 0,  // read on
    OTA_ANSWER_COMPLETE = 1,
};

// Looks at the len bytes of an answer read so far; closed: the server has closed the
// connection after them. COMPLETE when they hold the whole answer: the header and a
// body of Content-Length bytes, a chunked body up to its last chunk, or (without either)
// everything up to the close. *body and *body_len then give the body; a chunked body is
// joined in place (data is changed only then).
int ota_answer_frame(char* data, size_t len, bool closed, const char** body, size_t* body_len);

// True when the body says the device's firmware is the newest.
bool ota_answer_is_latest(const char* body, size_t len);

// The value of "key": the text between the two double quotes that follow the quoted key
// and its colon, copied into out (OTA_TEXT_LEN bytes). Its length; -1 when the key is
// absent; -2 when the value has no closing quote, holds a zero byte or does not fit out.
int ota_answer_value(const char* body, size_t len, const char* key, char* out);
