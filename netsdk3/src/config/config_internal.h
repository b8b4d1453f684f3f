// Inner pieces shared by the configuration builders and parsers: a bounded command writer,
// key lookups with the text helpers' boundary rule, and the record tables that drive most
// configurations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config_manage.h"

namespace vxpcfg {

// Appends to a command buffer of known capacity. The first failure sticks: later appends do
// nothing, and finish() clears the buffer so a half-built command can never be sent.
class CmdWriter {
public:
    CmdWriter(char *buf, size_t cap, size_t len = 0) : buf_(buf), cap_(cap), len_(len) {}

    void raw(const char *s, size_t n);
    void str(const char *s);
    void num(int64_t v);
    // " -key value" unless value is the missing value.
    void intParam(const char *key, size_t keyLen, int32_t value);
    // " -key 'text'" unless text is the missing value; text is read at most textCap bytes.
    void textParam(const char *key, size_t keyLen, const char *text, size_t textCap);
    // " -key 0:%u,...,6:%u<suffix>" unless a day holds the missing value.
    void schedule(const char *key, const tTimeStrategy &s, const char *suffix);
    // " -mbdesc " and 18 rows of 22 digits, each row ended by ","; left out when a cell holds
    // the missing value, refused when a cell is not one digit.
    void grid(const tMbGrid &g);
    void subId(int32_t id);  // " -id N" unless N is -1 or missing
    void fail(int err) {
        if (err_ == 0) err_ = err;
    }
    int error() const { return err_; }
    size_t length() const { return len_; }
    // Drops what was appended behind len (before any failure).
    void truncate(size_t len) {
        if (!err_ && len <= len_) buf_[len_ = len] = '\0';
    }
    int finish();  // result code; clears the buffer on failure

private:
    char *buf_;
    size_t cap_;
    size_t len_;
    int err_ = 0;
};

// Keys are looked up with the separator in front (";enable="): a key counts only where it starts
// the reply body or follows a ";", so a value that happens to hold " enable=" inside it, or a
// longer key that ends in "enable=", can never stand in for it. The reply body is therefore
// read from a copy that starts with ";".

// First occurrence of key in text; a key that starts with a letter, digit or underscore must
// also start the text or follow a character that is none of these.
const char *findKey(const char *text, const char *key);

// The reply body behind "[Success]" copied behind a ";" into scratch (cap bytes, cut to fit),
// without the blanks, tabs and line ends that follow the mark or a ";"; nullptr when the reply
// is refused ("[Error]") or has no "[Success]"; logs the refusal.
const char *replyBody(const char *reply, char *scratch, size_t cap);

// Copies the group that starts with "<mark>N;" (mark e.g. ";id=") up to the next mark into
// scratch (cap bytes, cut to fit). Returns scratch, or nullptr without the group.
const char *groupOf(const char *body, const char *mark, int n, char *scratch, size_t cap);

// The text a record with a sub-record id reads its group's keys from: the whole body for id -1
// (or the missing value), the group "id=N;" otherwise; "" with *missing set when the reply does
// not hold that group.
const char *recordGroup(const char *name, const char *body, int32_t id, char *scratch, size_t cap,
                        bool *missing);

// Reads "0:%u,1:%u,...,6:%u" behind key (";timestrategy="). Days not read get the missing value. Returns 0 when all
// seven were read, -2 when the key is absent, -1 when the text stops early.
int readSchedule(const char *text, const char *key, tTimeStrategy *out);
// Reads the grid behind ";mbdesc=": rows of up to 22 digits ended by ",". Cells not supplied
// get the missing value. Returns 0 for 18 whole rows, -2 without the key, -1 otherwise.
int readGrid(const char *text, tMbGrid *out);

void setScheduleMissing(tTimeStrategy *s);
void setGridMissing(tMbGrid *g);

// ---- record tables ----

enum : uint8_t { F_INT = 0, F_TEXT = 1 };
enum : uint8_t { F_R = 1, F_W = 2, F_RW = 3 };

struct Field {
    const char *key;  // ";enable=": the command key is the same without ";" and "="
    uint16_t off;     // offset in the record
    uint16_t size;    // text width; 0 for integers
    uint8_t kind;
    uint8_t flags;
};

struct ConfigDesc {
    const char *name;  // command word
    const Field *fields;
    uint8_t count;
    int16_t idOff = -1;       // sub-record id field, or -1
    int16_t gridOff = -1;     // tMbGrid, or -1
    int16_t schedOff = -1;    // tTimeStrategy, or -1
    const char *schedSuffix = "";
    bool schedRequired = false;
    const char *requiredKey = nullptr;  // the record is partial without it (";outdoor=")
    const char *tail = nullptr;         // appended after a write's parameters
};

// Reads the fields marked F_R of a table from text into rec (at base offset).
void readFields(const char *text, void *rec, const Field *f, size_t n);
// Appends the fields marked F_W, in table order.
void writeFields(CmdWriter &w, const void *rec, const Field *f, size_t n);
// Logs "get <name>: key=value;..." of the fields marked F_R at level 1.
void logFields(const char *name, const void *rec, const Field *f, size_t n);

int parseDesc(const ConfigDesc &d, const char *reply, void *rec);
int buildDesc(const ConfigDesc &d, CmdWriter &w, const void *rec);

template <const ConfigDesc &D>
int parseWith(const char *reply, void *rec) {
    return parseDesc(D, reply, rec);
}
template <const ConfigDesc &D>
int buildWith(CmdWriter &w, const void *rec) {
    return buildDesc(D, w, rec);
}

}  // namespace vxpcfg

#define VXP_FI(T, f, fl) {";" #f "=", (uint16_t)offsetof(T, f), 0, vxpcfg::F_INT, vxpcfg::fl}
#define VXP_FT(T, f, fl) \
    {";" #f "=", (uint16_t)offsetof(T, f), (uint16_t)sizeof(T::f), vxpcfg::F_TEXT, vxpcfg::fl}
#define VXP_COUNT(a) (uint8_t)(sizeof(a) / sizeof((a)[0]))
