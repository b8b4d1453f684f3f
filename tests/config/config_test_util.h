// Helpers of the configuration tests: records pre-filled with a recognisable pattern, so a
// field a parser should not touch (or forgot to fill) stands out.
#pragma once

#include <cstring>
#include <string>

#include "config_manage.h"

namespace cfgtest {

constexpr unsigned char kPattern = 0x5A;

template <typename T>
T patterned() {
    T r;
    memset(&r, kPattern, sizeof r);
    return r;
}

// The parser a read command hands back; null when the command cannot be made.
inline config_reply_parser readParser(int getId, void* query = nullptr) {
    char cmd[VXP_CMD_SIZE];
    config_reply_parser parse = nullptr;
    config_manage_get_cmd(getId, cmd, &parse, query);
    return parse;
}

// A record read from a reply that lists nothing: every field its parser reads holds the
// missing value.
template <typename T>
T nothingRead(int getId) {
    T r = patterned<T>();
    if (config_reply_parser parse = readParser(getId, &r)) parse("[Success]", &r);
    return r;
}

// Copies text into a record field and fills the rest of it with the pattern, the way a parse
// into a patterned record leaves it.
template <size_t N>
void putText(char (&field)[N], const std::string& text) {
    memset(field, kPattern, N);
    memcpy(field, text.c_str(), text.size() + 1);
}

inline std::string setCmd(int id, const void* rec, int* err = nullptr) {
    char cmd[VXP_CMD_SIZE];
    memset(cmd, 'z', sizeof cmd);
    int r = config_manage_set_cmd(id, cmd, rec);
    if (err) *err = r;
    return cmd;
}

inline std::string rows(char digit = '0') {
    std::string s;
    for (int r = 0; r < VXP_GRID_ROWS; ++r) s += std::string(VXP_GRID_COLS, digit) + ",";
    return s;
}

inline void fillSchedule(tTimeStrategy& s, unsigned first) {
    for (unsigned d = 0; d < 7; ++d) s.day[d] = first + d;
}

inline void fillGrid(tMbGrid& g, int v) {
    for (auto& r : g.cell)
        for (auto& c : r) c = v;
}

}  // namespace cfgtest
