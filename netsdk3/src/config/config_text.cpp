// The command grammar and the reply grammar of VXP configuration texts.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common_tool.h"
#include "config_internal.h"
#include "debug_log.h"
#include "log_mask.h"

namespace vxpcfg {
namespace {

// Turns configuration records into command texts and reply texts back into records, both driven by
// field tables and a ConfigDesc. Going out, buildDesc passes a record to a CmdWriter, which
// appends to a fixed buffer and stops appending once an error is set. Coming in, parseDesc has
// replyBody normalise the reply, recordGroup narrow it to one numbered group, and the field,
// schedule and grid readers fill the record. Values that are absent or unreadable get a missing
// mark, and the writer skips marked values, so writing back a partly read record does not send
// invented settings.
constexpr char kMissingText[] = VXP_PARAM_UNSUPPORTED;
constexpr size_t kMissingLen = sizeof(kMissingText) - 1;
constexpr size_t kMaxTextField = 4096;  // widest text field of a record

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isLayoutBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The missing-value text as it fits a field of cap bytes (narrow fields hold it cut).
size_t missingLenFor(size_t cap) { return cap - 1 < kMissingLen ? cap - 1 : kMissingLen; }

// An unterminated field measures cap, one more than the longest mark that fits, so it is not taken
// for missing.
bool isMissingText(const char *text, size_t cap) {
    size_t m = missingLenFor(cap);
    return strnlen(text, cap) == m && memcmp(text, kMissingText, m) == 0;
}

void setMissingText(char *out, size_t cap) {
    // cap must be at least 1, because cap - 1 would wrap at 0. A field of 4 bytes gets the first
    // three characters and a terminator.
    size_t m = missingLenFor(cap);
    memcpy(out, kMissingText, m);
    out[m] = '\0';
}

// Appends the decimal text of v at p; returns the number of characters.
size_t formatDecimal(char *p, int64_t v) {
    char tmp[24];
    size_t n = 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t value defined, where -v would
    // overflow.
    uint64_t u = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
    do {
        // Digits come out lowest first, so 120 is stored as 0, 2, 1 and copied back in reverse.
        // The do loop gives 0 its one digit.
        tmp[n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    size_t len = 0;
    if (v < 0) p[len++] = '-';
    while (n) p[len++] = tmp[--n];
    // No terminator is written; callers must use the returned length.
    return len;
}

}  // namespace

// ---- command writer ----

void CmdWriter::raw(const char *s, size_t n) {
    if (err_) return;
    // The >= keeps one byte for the terminator: with cap_ 10 and len_ 7, two more characters fit
    // and three are refused. A piece is appended whole or not at all.
    if (cap_ == 0 || len_ + n >= cap_) {
        fail(VXP_CFG_ERR_SPACE);
        return;
    }
    memcpy(buf_ + len_, s, n);
    len_ += n;
    buf_[len_] = '\0';
}

void CmdWriter::str(const char *s) { raw(s, strlen(s)); }

void CmdWriter::num(int64_t v) {
    char tmp[24];
    raw(tmp, formatDecimal(tmp, v));
}

void CmdWriter::intParam(const char *key, size_t keyLen, int32_t value) {
    // A value marked missing adds nothing and is no error, so the command simply does not mention
    // that setting.
    if (value == VXP_INT_UNSUPPORTED) return;
    raw(" -", 2);
    raw(key, keyLen);
    raw(" ", 1);
    num(value);
}

void CmdWriter::textParam(const char *key, size_t keyLen, const char *text, size_t textCap) {
    size_t n = strnlen(text, textCap);
    // This has to come before config_text_is_safe, which walks to the terminator and would run
    // past an unterminated field.
    if (n == textCap) {  // no terminator inside the field
        fail(VXP_CFG_ERR_TEXT);
        return;
    }
    if (isMissingText(text, textCap)) return;
    if (!config_text_is_safe(text)) {
        VS_LOG_ERR("refused text for -%.*s: it would break the command\n", (int)keyLen, key);
        fail(VXP_CFG_ERR_TEXT);
        return;
    }
    raw(" -", 2);
    raw(key, keyLen);
    raw(" '", 2);
    raw(text, n);
    raw("'", 1);
}

void CmdWriter::schedule(const char *key, const tTimeStrategy &s, const char *suffix) {
    // One missing day drops the whole schedule, and this is settled before the key is written so
    // that no half parameter remains.
    for (uint32_t d : s.day)
        if (d == VXP_MASK_UNSUPPORTED) return;
    raw(" -", 2);
    str(key);
    for (int i = 0; i < 7; ++i) {
        // The blank before day 0 separates key from value and the comma separates the later days,
        // giving " -timestrategy 0:5,1:5" and so on up to day 6.
        char day[4] = {i == 0 ? ' ' : ',', (char)('0' + i), ':', 0};
        raw(day, 3);
        num(s.day[i]);
    }
    str(suffix);
}

void CmdWriter::grid(const tMbGrid &g) {
    char row[VXP_GRID_COLS + 1];
    for (const auto &r : g.cell)
        for (int32_t c : r)
            if (c == VXP_INT_UNSUPPORTED) return;
    raw(" -mbdesc ", 9);
    for (const auto &r : g.cell) {
        for (int i = 0; i < VXP_GRID_COLS; ++i) {
            // Each cell is sent as one character without a separator, and readGrid takes one digit
            // per cell, so 10 could not be told from 1 and 0.
            if (r[i] < 0 || r[i] > 9) {
                VS_LOG_ERR("refused grid cell %d: cells are single digits\n", r[i]);
                fail(VXP_CFG_ERR_TEXT);
                return;
            }
            row[i] = (char)('0' + r[i]);
        }
        // The comma takes the array's last byte, so the row has no terminator and must be sent by
        // size. The last row ends with a comma too.
        row[VXP_GRID_COLS] = ',';
        raw(row, sizeof row);
    }
}

void CmdWriter::subId(int32_t id) {
    // An id of -1 addresses the record without a group number; recordGroup follows the same rule
    // when reading.
    if (id == -1 || id == VXP_INT_UNSUPPORTED) return;
    intParam("id", 2, id);
}

int CmdWriter::finish() {
    // Emptying the buffer keeps a command that was cut off part way from being sent as if it were
    // complete.
    if (err_ && cap_) buf_[0] = '\0';
    return err_;
}

// ---- reply reading ----

const char *findKey(const char *text, const char *key) {
    // A key that starts with a word character must not match inside a longer name: "id=" is passed
    // over in "grid=". A key such as ";id=" brings its own boundary and needs no such test.
    bool boundary = isWordChar(key[0]);
    for (const char *p = strstr(text, key); p; p = strstr(p + 1, key))
        if (!boundary || p == text || !isWordChar(p[-1])) return p;
    return nullptr;
}

const char *replyBody(const char *reply, char *scratch, size_t cap) {
    // Only result 1 goes on, which also guarantees that the "[Success]" searched for below is
    // present.
    if (reply == nullptr || config_reply_result(reply) != 1) {
        VS_LOG_ERR("cmd check error! cmd:%s\n", log_mask_text(reply ? reply : "(null)").c_str());
        return nullptr;
    }
    // Some firmware lays its listing out with blanks, tabs or line ends after each ";" (and
    // after the mark). Dropping them here, once, lets every key be found as ";key=" by every
    // record's reader; a value never starts with them on a camera that does not add them.
    size_t len = 1;
    // Starts true so that blanks directly after the mark are dropped, and the ";" stored first
    // lets the first key be found like the others.
    bool afterSeparator = true;
    scratch[0] = ';';
    // Numbered groups end with "#" right after their last ";" ("...;fixbps=1;#id=1;..."): a ";"
    // put after that "#" lets the next group's mark be found as ";id=" like the first one's.
    for (const char *p = strstr(reply, "[Success]") + 9; *p && len < cap - 1; ++p) {
        if (afterSeparator && isLayoutBlank(*p)) continue;
        // Must look at the last stored character before *p is appended.
        // "[Success]id=0;a=1;#id=1;a=2;" becomes ";id=0;a=1;#;id=1;a=2;".
        const bool groupEnd = *p == '#' && scratch[len - 1] == ';';
        scratch[len++] = *p;
        if (groupEnd && len < cap - 1)
            scratch[len++] = ';';
        afterSeparator = *p == ';' || groupEnd;
    }
    scratch[len] = '\0';
    return scratch;
}

const char *groupOf(const char *body, const char *mark, int n, char *scratch, size_t cap) {
    size_t markLen = strlen(mark);
    char num[24];
    size_t numLen = formatDecimal(num, n);
    // Comparing the number together with its ";" keeps group 1 from matching "12;".
    num[numLen++] = ';';
    for (const char *p = findKey(body, mark); p; p = findKey(p + markLen, mark)) {
        if (strncmp(p + markLen, num, numLen) != 0) continue;
        const char *end = findKey(p + markLen + numLen, mark);
        // Keep the ";" in front of the next group: it ends this group's last value.
        size_t len = end ? (size_t)(end - p) + 1 : strlen(p);
        if (len >= cap) len = cap - 1;
        memcpy(scratch, p, len);
        scratch[len] = '\0';
        return scratch;
    }
    return nullptr;
}

const char *recordGroup(const char *name, const char *body, int32_t id, char *scratch, size_t cap,
                        bool *missing) {
    // Without a group number the body itself is returned and scratch stays unused, so the result
    // may point into either buffer.
    if (id == -1 || id == VXP_INT_UNSUPPORTED) return body;
    const char *text = groupOf(body, ";id=", id, scratch, cap);
    if (text) return text;
    VS_LOG_ERR("%s: no group id=%d in the reply\n", name, id);
    *missing = true;
    return "";
}

void setScheduleMissing(tTimeStrategy *s) {
    for (uint32_t &d : s->day) d = VXP_MASK_UNSUPPORTED;
}

void setGridMissing(tMbGrid *g) {
    for (auto &r : g->cell)
        for (int32_t &c : r) c = VXP_INT_UNSUPPORTED;
}

int readSchedule(const char *text, const char *key, tTimeStrategy *out) {
    // Marking all days first means that a schedule breaking off at day 3 leaves days 3 to 6
    // missing, and CmdWriter::schedule then refuses to send it.
    setScheduleMissing(out);
    const char *p = findKey(text, key);
    // An absent key is -2 and a malformed value -1, because parseDesc tolerates the first for
    // records whose schedule is optional.
    if (!p) return -2;
    p += strlen(key);
    for (int d = 0; d < 7; ++d) {
        if (d > 0) {
            if (*p != ',') return -1;
            ++p;
        }
        // Days must come in order 0 to 6, each with at least one digit. The tests run left to
        // right and stop at the terminator, so nothing is read beyond it.
        if (p[0] != '0' + d || p[1] != ':' || p[2] < '0' || p[2] > '9') return -1;
        p += 2;
        uint64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (uint64_t)(*p++ - '0');
            // Testing after each digit stops long before v could wrap in 64 bits, however many
            // digits follow.
            if (v > 0xFFFFFFFFull) return -1;  // not a 32-bit mask
        }
        out->day[d] = (uint32_t)v;
    }
    return 0;
}

int readGrid(const char *text, tMbGrid *out) {
    setGridMissing(out);
    const char *p = findKey(text, ";mbdesc=");
    if (!p) return -2;
    p += 8;
    int rows = 0;
    bool whole = true;
    while (rows < VXP_GRID_ROWS && *p >= '0' && *p <= '9') {
        int cols = 0;
        while (*p >= '0' && *p <= '9') {
            // Digits beyond the grid's width are skipped without an error, while a short row keeps
            // its remaining cells missing and makes the result -1.
            if (cols < VXP_GRID_COLS) out->cell[rows][cols++] = *p - '0';
            ++p;
        }
        if (cols < VXP_GRID_COLS) whole = false;
        ++rows;
        if (*p != ',') break;  // rows end with ","; anything else ends the grid
        ++p;
    }
    return rows == VXP_GRID_ROWS && whole ? 0 : -1;
}

// ---- tables ----

void readFields(const char *text, void *rec, const Field *f, size_t n) {
    char *base = static_cast<char *>(rec);
    for (size_t i = 0; i < n; ++i) {
        if (!(f[i].flags & F_R)) continue;
        if (f[i].kind == F_INT)
            config_get_int_param(text, f[i].key, ";", reinterpret_cast<int *>(base + f[i].off));
        else
            config_get_str_param(text, f[i].key, ";", base + f[i].off, f[i].size);
    }
}

void writeFields(CmdWriter &w, const void *rec, const Field *f, size_t n) {
    const char *base = static_cast<const char *>(rec);
    for (size_t i = 0; i < n; ++i) {
        if (!(f[i].flags & F_W)) continue;
        // Table keys have the form ";fps=": skipping the first character and taking length 5 - 2 =
        // 3 leaves "fps" for the command.
        size_t keyLen = strlen(f[i].key) - 2;
        if (f[i].kind == F_INT) {
            int32_t v;
            memcpy(&v, base + f[i].off, sizeof v);
            w.intParam(f[i].key + 1, keyLen, v);
        } else {
            w.textParam(f[i].key + 1, keyLen, base + f[i].off, f[i].size);
        }
    }
}

void logFields(const char *name, const void *rec, const Field *f, size_t n) {
    const char *base = static_cast<const char *>(rec);
    char line[2048];
    CmdWriter w(line, sizeof line);
    w.str("get ");
    w.str(name);
    w.str(": ");
    for (size_t i = 0; i < n && !w.error(); ++i) {
        if (!(f[i].flags & F_R)) continue;
        w.str(f[i].key + 1);
        // The name is checked before the value is touched, so a secret field logs only the mask.
        if (log_mask_is_secret_name(f[i].key + 1, strlen(f[i].key) - 2)) {
            w.str(LOG_MASK);
        } else if (f[i].kind == F_INT) {
            int32_t v;
            memcpy(&v, base + f[i].off, sizeof v);
            w.num(v);
        } else {
            w.raw(base + f[i].off, strnlen(base + f[i].off, f[i].size));
        }
        w.raw(";", 1);
    }
    // A listing too long for the line is still logged, up to the piece that no longer fitted.
    if (w.error()) line[sizeof line - 1] = '\0';
    VS_LOG_DBG("%s\n", line);
}

int parseDesc(const ConfigDesc &d, const char *reply, void *rec) {
    char bodyCopy[VXP_REPLY_SIZE + 2];
    const char *body = replyBody(reply, bodyCopy, sizeof bodyCopy);
    // A refused reply returns before the record is touched, whereas a partial result has already
    // overwritten its readable fields.
    if (!body) return VXP_CFG_ERR_REFUSED;
    char *base = static_cast<char *>(rec);
    bool partial = false;
    const char *text = body;
    char group[VXP_REPLY_SIZE];
    if (d.idOff >= 0) {
        int32_t id;
        // The id is an input: the caller sets it in the record beforehand, and it must be read
        // before readFields can write to the record.
        memcpy(&id, base + d.idOff, sizeof id);
        text = recordGroup(d.name, body, id, group, sizeof group, &partial);
    }
    readFields(text, rec, d.fields, d.count);
    if (d.requiredKey && !findKey(text, d.requiredKey)) {
        VS_LOG_ERR("cmd check error! %s lacks %s\n", d.name, d.requiredKey);
        partial = true;
    }
    if (d.schedOff >= 0) {
        int r = readSchedule(text, ";timestrategy=", reinterpret_cast<tTimeStrategy *>(base + d.schedOff));
        // A malformed schedule always makes the result partial; an absent one does so only where
        // the description requires it.
        if (r != 0 && (d.schedRequired || r != -2)) {
            VS_LOG_ERR("cmd check error! %s schedule\n", d.name);
            partial = true;
        }
    }
    if (d.gridOff >= 0 && readGrid(text, reinterpret_cast<tMbGrid *>(base + d.gridOff)) != 0) {
        VS_LOG_ERR("cmd check error--! %s grid\n", d.name);
        partial = true;
    }
    logFields(d.name, rec, d.fields, d.count);
    return partial ? VXP_CFG_PARTIAL : VXP_CFG_OK;
}

int buildDesc(const ConfigDesc &d, CmdWriter &w, const void *rec) {
    const char *base = static_cast<const char *>(rec);
    // Errors are not checked between steps because the writer ignores appends after the first
    // failure; the final error() covers them all.
    w.str(d.name);
    w.str(" -act set");
    if (d.idOff >= 0) {
        int32_t id;
        memcpy(&id, base + d.idOff, sizeof id);
        w.subId(id);
    }
    writeFields(w, rec, d.fields, d.count);
    if (d.gridOff >= 0) w.grid(*reinterpret_cast<const tMbGrid *>(base + d.gridOff));
    if (d.schedOff >= 0)
        w.schedule("timestrategy", *reinterpret_cast<const tTimeStrategy *>(base + d.schedOff), d.schedSuffix);
    if (d.tail) w.str(d.tail);
    return w.error();
}

}  // namespace vxpcfg

using namespace vxpcfg;

// ---- public grammar helpers ----

bool config_text_is_safe(const char *text) {
    // Unsigned bytes keep UTF-8 text acceptable, since as signed characters its bytes from 0x80 up
    // would compare below 0x20. The quote would end the quoted parameter, while ";" and "#" would
    // end a value or group in the reply.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7f || *p == '\'' || *p == '#' || *p == ';') return false;
    // Listed back, a reply mark inside a value would change how every reply of the
    // configuration is classified.
    return !strstr(text, "[Error]") && !strstr(text, "[Success]");
}

int config_add_int_param(char *cmd, const char *key, int value, size_t cmdSize) {
    if (!cmd || !key) return VXP_CFG_ERR_ID;
    size_t len = strnlen(cmd, cmdSize);
    if (len == cmdSize) return VXP_CFG_ERR_SPACE;
    CmdWriter w(cmd, cmdSize, len);
    w.intParam(key, strlen(key), value);
    // A parameter is appended in several pieces, so a failure can leave " -key" behind; cutting at
    // the old length restores the command as it was.
    if (w.error()) cmd[len] = '\0';
    return w.error();
}

int config_add_str_param(char *cmd, const char *key, const char *text, size_t cmdSize) {
    if (!cmd || !key || !text) return VXP_CFG_ERR_ID;
    size_t len = strnlen(cmd, cmdSize);
    if (len == cmdSize) return VXP_CFG_ERR_SPACE;
    CmdWriter w(cmd, cmdSize, len);
    // The capacity counts the terminator, so textParam's check for an unterminated field passes.
    w.textParam(key, strlen(key), text, strlen(text) + 1);
    if (w.error()) cmd[len] = '\0';
    return w.error();
}

int config_get_int_param(const char *text, const char *key, const char *term, int *out) {
    // Cut as text, so a number too long or too large for 32 bits is recognised as unreadable
    // rather than cut or clamped into a value the camera never had.
    char value[24];
    int r = common_tool_get_str(text, key, term, value, (int)sizeof value);
    if (r != COMMON_TOOL_OK) {  // absent or unterminated: not read
        *out = VXP_INT_UNSUPPORTED;
        return r;
    }
    // strtoll sets errno only on failure, so an old ERANGE would make a good number look out of
    // range.
    errno = 0;
    // A value of 23 characters fills the buffer and may have been cut, so LLONG_MAX sends it to
    // the refusal below.
    long long v = strlen(value) < sizeof value - 1 ? strtoll(value, nullptr, 10) : LLONG_MAX;
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        VS_LOG_ERR("value of %s is not a 32-bit number: %s\n", key, value);
        *out = VXP_INT_UNSUPPORTED;
        return COMMON_TOOL_BAD_INPUT;
    }
    *out = (int)v;  // leading-number rule: "12abc" is 12, "abc" is 0
    return r;
}

int config_get_str_param(const char *text, const char *key, const char *term, char *out,
                         size_t outSize) {
    if (outSize == 0) return COMMON_TOOL_BAD_INPUT;
    // The local buffer bounds the field size, so a larger field is marked missing without a read.
    if (outSize > kMaxTextField) {
        setMissingText(out, outSize);
        return COMMON_TOOL_BAD_INPUT;
    }
    // One byte more than the field: a value that fills it all did not fit.
    char value[kMaxTextField + 1];
    int r = common_tool_get_str(text, key, term, value, (int)outSize + 1);
    size_t n = r == COMMON_TOOL_OK ? strlen(value) : 0;
    // With outSize 8 the field holds 7 characters, and value has room for 8, so a length of 8
    // reveals a text that would have been cut.
    if (r != COMMON_TOOL_OK || n >= outSize) {
        if (r == COMMON_TOOL_OK) {
            VS_LOG_ERR("value of %s longer than its field (%zu)\n", key, outSize - 1);
            r = COMMON_TOOL_BAD_INPUT;
        }
        setMissingText(out, outSize);
        return r;
    }
    memcpy(out, value, n + 1);
    return r;
}

int config_reply_result(const char *reply) {
    if (!reply || !*reply) return -3;
    // Tested before the success mark, so a reply holding both counts as an error. A reply with
    // neither gives 0.
    if (strstr(reply, "[Error]")) return -1;
    if (strstr(reply, "[Success]")) return 1;
    return 0;
}

namespace {
struct Reso {
    int code, width, height;
};
constexpr Reso kResolutions[] = {
    {0, 176, 144},    {1, 352, 288},    {2, 720, 576},    {3, 1280, 720},   {4, 1600, 1200},
    {5, 1920, 1080},  {6, 320, 240},    {7, 640, 480},    {8, 1280, 960},   {9, 2048, 1536},
    {10, 320, 180},   {11, 640, 360},   {12, 2560, 1440}, {13, 2560, 1920}, {15, 3840, 2160},
    {16, 3072, 2048},
};
}  // namespace

int config_resolution_size(int code, int size[2]) {
    for (const Reso &r : kResolutions)
        if (r.code == code) {
            size[0] = r.width;
            size[1] = r.height;
            return 0;
        }
    VS_LOG_ERR("not find resolution type:%d\n", code);
    // An unknown code gives 0 by 0 with the same return value as a known one, so the size is what
    // tells them apart.
    size[0] = size[1] = 0;
    return 0;
}

int config_resolution_code(int height) {
    // No table row has this height. It shares code 9 with 1536, so config_resolution_size does not
    // turn the code back into 1296.
    if (height == 1296) return 9;
    for (const Reso &r : kResolutions)
        if (r.height == height) return r.code;
    VS_LOG_ERR("not find resolution. height:%d\n", height);
    return -1;
}
