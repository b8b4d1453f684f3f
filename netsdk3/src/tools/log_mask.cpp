#include "log_mask.h"

#include <string.h>
#include <strings.h>

#include <algorithm>

namespace {

const char *const kSecretWords[] = {"passwd", "password", "pwd", "secret", "token"};

// Characters that end an unquoted value, by form. Inside a JSON text an unescaped '"' ends
// one as well: there the value is part of a JSON string.
const char kParameterEnds[] = " \t\r\n#;";  // -key value
const char kFieldEnds[] = "\r\n#;";         // key=value (reply values may hold blanks)
const char kJsonEnds[] = " \t\r\n,}]";      // "key": value, when the value is no string
const char kUrlEnds[] = " \t\r\n\"'<>#;";   // the end of a URL
const char kQueryEnds[] = "&#";             // a query field inside a URL

bool is_word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One text being copied into out.
struct Scan {
    const char *begin;
    const char *end;
    bool json;  // a JSON document: JSON members are read, and '"' ends values
    std::string out;
};

// The first character of [p, end) in ends (or, when quote_ends, an unescaped '"'); else end.
const char *value_end(const char *p, const char *end, const char *ends, bool quote_ends) {
    for (const char *q = p; q < end; ++q) {
        if (strchr(ends, *q) || (quote_ends && *q == '"' && q[-1] != '\\'))
            return q;
    }
    return end;
}

// Past the closing quote of the text opened at p (the same quote character; backslash
// escapes when escapes); end when it is not closed.
const char *past_quoted(const char *p, const char *end, bool escapes) {
    for (const char *q = p + 1; q < end; ++q) {
        if (escapes && *q == '\\')
            ++q;
        else if (*q == *p)
            return q + 1;
    }
    return end;
}

// Past the JSON object or array opened at p (strings inside skipped); end when not closed.
const char *past_json_nest(const char *p, const char *end) {
    int depth = 0;
    for (const char *q = p; q < end;) {
        if (*q == '"') {
            q = past_quoted(q, end, true);
            continue;
        }
        if (*q == '{' || *q == '[')
            ++depth;
        else if ((*q == '}' || *q == ']') && --depth == 0)
            return q + 1;
        ++q;
    }
    return end;
}

const char *word_end(const char *p, const char *end) {
    while (p < end && is_word(*p))
        ++p;
    return p;
}

// A word at p, copied up to end; when "=" follows and the word names a secret, the value
// is masked up to ends. Returns where copying goes on.
const char *copy_field(const char *p, const char *end, const char *ends, bool quote_ends, std::string &out) {
    const char *key_end = word_end(p, end);
    out.append(p, key_end);
    if (key_end == end || *key_end != '=' || !log_mask_is_secret_name(p, static_cast<size_t>(key_end - p)))
        return key_end;
    out += '=';
    out += LOG_MASK;
    return value_end(key_end + 1, end, ends, quote_ends);
}

// A URL whose "://" is at p (its scheme already copied), copied up to its end with the
// password of its user part and its secret query fields masked.
const char *copy_url(const char *p, Scan &s) {
    const char *url_end = value_end(p + 3, s.end, kUrlEnds, false);
    const char *query = std::find(p + 3, url_end, '?');
    // The last "@" before the query ends the user part: a password may hold "@" or "/".
    const char *at = nullptr;
    for (const char *q = p + 3; q < query; ++q) {
        if (*q == '@')
            at = q;
    }
    const char *colon = at ? std::find(p + 3, at, ':') : nullptr;
    const char *rest = p;
    if (colon && colon != at) {
        s.out.append(p, colon + 1);
        s.out += LOG_MASK;
        rest = at;
    }
    while (rest < url_end) {
        if (is_word(*rest) && !is_word(rest[-1]))
            rest = copy_field(rest, url_end, kQueryEnds, false, s.out);
        else
            s.out += *rest++;
    }
    return url_end;
}

// A "-" at p that starts a VXP parameter: a secret's value (quoted, or up to its end) is
// masked. Otherwise only the "-" is copied, and the rest is read as any text.
const char *copy_parameter(const char *p, Scan &s) {
    const char *key_end = word_end(p + 1, s.end);
    const char *value = key_end;
    while (value < s.end && is_blank(*value))
        ++value;
    if (key_end == p + 1 || value == key_end ||
        !log_mask_is_secret_name(p + 1, static_cast<size_t>(key_end - p - 1))) {
        s.out += '-';
        return p + 1;
    }
    s.out.append(p, value);
    if (value < s.end && (*value == '\'' || *value == '"')) {
        const char *past = past_quoted(value, s.end, false);
        s.out += *value;
        s.out += LOG_MASK;
        if (past[-1] == *value && past - 1 > value)
            s.out += *value;
        return past;
    }
    s.out += LOG_MASK;
    return value_end(value, s.end, kParameterEnds, s.json);
}

// A '"' at p of a JSON text: when it opens a member whose name names a secret, the member
// is copied with its value masked. Otherwise only the quote is copied.
const char *copy_json_member(const char *p, Scan &s) {
    const char *name_end = p + 1;
    while (name_end < s.end && !strchr("\"\\\r\n", *name_end))
        ++name_end;
    const char *value = name_end < s.end && *name_end == '"' ? name_end + 1 : s.end;
    while (value < s.end && is_blank(*value))
        ++value;
    if (value == s.end || *value != ':' || !log_mask_is_secret_name(p + 1, static_cast<size_t>(name_end - p - 1))) {
        s.out += '"';
        return p + 1;
    }
    ++value;
    while (value < s.end && is_blank(*value))
        ++value;
    s.out.append(p, value);
    if (value < s.end && *value == '"') {
        s.out += "\"" LOG_MASK "\"";
        return past_quoted(value, s.end, true);
    }
    s.out += LOG_MASK;
    if (value < s.end && (*value == '{' || *value == '['))
        return past_json_nest(value, s.end);
    return value_end(value, s.end, kJsonEnds, false);
}

bool starts_url(const char *p, const Scan &s) {
    return s.end - p >= 3 && p[0] == ':' && p[1] == '/' && p[2] == '/' && p > s.begin && is_word(p[-1]);
}

bool starts_parameter(const char *p, const Scan &s) { return *p == '-' && (p == s.begin || is_blank(p[-1])); }

bool starts_word(const char *p, const Scan &s) { return is_word(*p) && (p == s.begin || !is_word(p[-1])); }

// A JSON object, as the cloud's bodies are. ("[" starts every VXP reply.)
bool is_json(const char *p, const char *end) {
    while (p < end && (is_blank(*p) || *p == '\r' || *p == '\n'))
        ++p;
    return p < end && *p == '{';
}

}  // namespace

bool log_mask_is_secret_name(const char *name, size_t len) {
    if (!name)
        return false;
    for (const char *word : kSecretWords) {
        const size_t n = strlen(word);
        for (size_t i = 0; i + n <= len; ++i) {
            if (strncasecmp(name + i, word, n) == 0)
                return true;
        }
    }
    return false;
}

std::string log_mask_text(const char *text, size_t len) {
    if (!text)
        return std::string();
    Scan s{text, text + strnlen(text, len), false, std::string()};
    s.json = is_json(s.begin, s.end);
    s.out.reserve(static_cast<size_t>(s.end - s.begin));
    for (const char *p = s.begin; p < s.end;) {
        if (starts_url(p, s))
            p = copy_url(p, s);
        else if (starts_parameter(p, s))
            p = copy_parameter(p, s);
        else if (s.json && *p == '"')
            p = copy_json_member(p, s);
        else if (starts_word(p, s))
            p = copy_field(p, s.end, kFieldEnds, s.json, s.out);
        else
            s.out += *p++;
    }
    return s.out;
}

std::string log_mask_text(const char *text) { return log_mask_text(text, text ? strlen(text) : 0); }

std::string log_mask_header_value(const char *name, const char *value, size_t len) {
    if (!value)
        return std::string();
    const size_t n = strnlen(value, len);
    if (!name || strcasecmp(name, "Authorization") != 0)
        return std::string(value, n);
    const char *end = value + n;
    const char *scheme = value;
    while (scheme < end && is_blank(*scheme))
        ++scheme;
    const char *scheme_end = word_end(scheme, end);
    if (scheme_end == scheme || scheme_end == end)
        return LOG_MASK;
    return std::string(value, scheme_end) + " " LOG_MASK;
}
