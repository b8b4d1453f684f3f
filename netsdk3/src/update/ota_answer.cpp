#include "ota_answer.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char kLatest[] = "current version is latest version";

const char* find(const char* from, const char* end, const char* what)
{
    size_t n = strlen(what);
    if (from >= end || static_cast<size_t>(end - from) < n) {
        return nullptr;
    }
    return static_cast<const char*>(memmem(from, static_cast<size_t>(end - from), what, n));
}

// A decimal or hexadecimal count no larger than OTA_ANSWER_MAX; false for anything else,
// so a length cannot wrap or point past what may be read.
bool parse_count(const char* p, const char* end, int base, size_t* out)
{
    size_t v = 0;
    const char* start = p;
    for (; p < end; ++p) {
        int d;
        char c = *p;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            break;
        }
        v = v * static_cast<size_t>(base) + static_cast<size_t>(d);
        if (v > OTA_ANSWER_MAX) {
            return false;
        }
    }
    if (p == start) {
        return false;
    }
    *out = v;
    // Only blanks may follow (and, in a chunk size line, an extension after ';').
    for (; p < end; ++p) {
        if (*p == ';' && base == 16) {
            break;
        }
        if (*p != ' ' && *p != '\t') {
            return false;
        }
    }
    return true;
}

struct Head {
    const char* body = nullptr;  // first byte after the header
    bool chunked = false;
    bool has_length = false;
    size_t length = 0;
    bool no_body = false;  // 204 and 304 never carry one
};

// Reads the status line and the fields that say where the body ends. OTA_ANSWER_* code.
int read_head(const char* data, size_t len, bool closed, Head* h)
{
    const char* end = data + len;
    const char* head_end = find(data, end, "\r\n\r\n");
    if (!head_end) {
        return closed ? OTA_ANSWER_BAD : OTA_ANSWER_NEED_MORE;
    }
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (len < 12 || memcmp(data, "HTTP/1.", 7) != 0 || !digit(data[9]) || !digit(data[10]) || !digit(data[11])) {
        return OTA_ANSWER_BAD;
    }
    int status = (data[9] - '0') * 100 + (data[10] - '0') * 10 + (data[11] - '0');
    h->no_body = status == 204 || status == 304;
    h->body = head_end + 4;
    const char* line = find(data, head_end + 2, "\r\n") + 2;
    while (line < head_end + 2) {
        const char* eol = find(line, head_end + 2, "\r\n");
        const char* colon = static_cast<const char*>(memchr(line, ':', static_cast<size_t>(eol - line)));
        if (colon) {
            std::string name(line, colon);
            const char* value = colon + 1;
            while (value < eol && (*value == ' ' || *value == '\t')) {
                ++value;
            }
            if (strcasecmp(name.c_str(), "Content-Length") == 0) {
                size_t n = 0;
                if (!parse_count(value, eol, 10, &n) || (h->has_length && n != h->length)) {
                    return OTA_ANSWER_BAD;
                }
                h->has_length = true;
                h->length = n;
            } else if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) {
                std::string v(value, eol);
                h->chunked = strcasestr(v.c_str(), "chunked") != nullptr;
            }
        }
        line = eol + 2;
    }
    return OTA_ANSWER_COMPLETE;
}

// Walks the chunks of a chunked body; with join, moves their data together at the
// body's start. OTA_ANSWER_* code; *joined gets the body's length.
int walk_chunks(char* body, const char* end, bool closed, bool join, size_t* joined)
{
    const char* p = body;
    char* out = body;
    for (;;) {
        const char* eol = find(p, end, "\r\n");
        if (!eol) {
            return closed ? OTA_ANSWER_BAD : OTA_ANSWER_NEED_MORE;
        }
        size_t size = 0;
        if (!parse_count(p, eol, 16, &size)) {
            return OTA_ANSWER_BAD;
        }
        p = eol + 2;
        if (size == 0) {
            // Trailer fields, if any, end with an empty line.
            bool done = (end - p >= 2 && memcmp(p, "\r\n", 2) == 0) || find(p, end, "\r\n\r\n");
            if (!done) {
                return closed ? OTA_ANSWER_BAD : OTA_ANSWER_NEED_MORE;
            }
            *joined = static_cast<size_t>(out - body);
            return OTA_ANSWER_COMPLETE;
        }
        if (static_cast<size_t>(end - p) < size + 2) {
            return closed ? OTA_ANSWER_BAD : OTA_ANSWER_NEED_MORE;
        }
        if (memcmp(p + size, "\r\n", 2) != 0) {
            return OTA_ANSWER_BAD;
        }
        if (join) {
            memmove(out, p, size);
        }
        out += size;
        p += size + 2;
    }
}

}  // namespace

int ota_answer_frame(char* data, size_t len, bool closed, const char** body, size_t* body_len)
{
    Head h;
    int r = read_head(data, len, closed, &h);
    if (r != OTA_ANSWER_COMPLETE) {
        return r;
    }
    char* start = data + (h.body - data);
    const char* end = data + len;
    size_t have = static_cast<size_t>(end - start);
    if (h.no_body) {
        *body = start;
        *body_len = 0;
        return OTA_ANSWER_COMPLETE;
    }
    if (h.chunked) {
        size_t joined = 0;
        r = walk_chunks(start, end, closed, false, &joined);
        if (r == OTA_ANSWER_COMPLETE) {
            walk_chunks(start, end, closed, true, &joined);
            *body = start;
            *body_len = joined;
        }
        return r;
    }
    if (h.has_length) {
        if (have < h.length) {
            return closed ? OTA_ANSWER_BAD : OTA_ANSWER_NEED_MORE;
        }
        *body = start;
        *body_len = h.length;
        return OTA_ANSWER_COMPLETE;
    }
    if (!closed) {
        return OTA_ANSWER_NEED_MORE;
    }
    *body = start;
    *body_len = have;
    return OTA_ANSWER_COMPLETE;
}

bool ota_answer_is_latest(const char* body, size_t len)
{
    return find(body, body + len, kLatest) != nullptr;
}

int ota_answer_value(const char* body, size_t len, const char* key, char* out)
{
    const char* end = body + len;
    std::string quoted = std::string("\"") + key + "\"";
    for (const char* at = find(body, end, quoted.c_str()); at; at = find(at + 1, end, quoted.c_str())) {
        const char* p = at + quoted.size();
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) {
            ++p;
        }
        if (p == end || *p != ':') {
            continue;  // the key's text used as a value elsewhere
        }
        ++p;
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) {
            ++p;
        }
        // Only a text is a value: after null or a number the next quotes belong to
        // another key.
        if (p == end || *p != '"') {
            return -1;
        }
        const char* value = p + 1;
        const char* close = static_cast<const char*>(memchr(value, '"', static_cast<size_t>(end - value)));
        size_t n = close ? static_cast<size_t>(close - value) : 0;
        // A zero byte would cut the text short without anyone noticing.
        if (!close || n >= OTA_TEXT_LEN || memchr(value, '\0', n)) {
            return -2;
        }
        memcpy(out, value, n);
        out[n] = '\0';
        return static_cast<int>(n);
    }
    return -1;
}
