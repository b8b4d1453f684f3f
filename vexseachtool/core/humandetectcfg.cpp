#include "humandetectcfg.h"

#include <QList>

#include <vector>

#include "common_tool.h"
#include "debug_log.h"

namespace {

const char kSuccess[] = "[Success]";
const int kDays = 7;

// The seven switches and numbers, in the order they are read.
struct tHumanInt {
    const char *key;
    int32_t tHumanDetectCfg::*field;
};
const tHumanInt kInts[] = {
    {"enable=", &tHumanDetectCfg::enable},     {"screenenable=", &tHumanDetectCfg::screenenable},
    {"thresh=", &tHumanDetectCfg::thresh},     {"level=", &tHumanDetectCfg::level},
    {"outdoor=", &tHumanDetectCfg::outdoor},   {"humandistance=", &tHumanDetectCfg::humandistance},
    {"drag=", &tHumanDetectCfg::drag},
};

// A whole decimal number (sign allowed) that fits an int; nothing else around it.
bool ReadWholeInt(const QByteArray &text, int *out) {
    const int used = common_tool_read_int(text.constData(), out);
    return used > 0 && used == text.size() && text.at(0) != ' ' && text.at(0) != '\t';
}

// "0:M,1:M,...,6:M" with an optional "," after the last mask; each mask fits 32 bits.
bool ReadDayMasks(const QByteArray &text, tTimeStrategy *out) {
    QList<QByteArray> days = text.split(',');
    if (days.size() == kDays + 1 && days.last().isEmpty())
        days.removeLast();
    if (days.size() != kDays)
        return false;
    for (int d = 0; d < kDays; ++d) {
        const QByteArray prefix = QByteArray::number(d) + ':';
        const QByteArray digits = days.at(d).mid(prefix.size());
        if (!days.at(d).startsWith(prefix) || digits.isEmpty())
            return false;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
        }
        bool ok = false;
        out->day[d] = digits.toUInt(&ok, 10);
        if (!ok)
            return false;
    }
    return true;
}

// Exactly 18 rows of 22 digits, each closed by "," (the last one may lack it).
bool ReadGrid(const QByteArray &text, tMbGrid *out) {
    QList<QByteArray> rows = text.split(',');
    if (rows.size() == VXP_GRID_ROWS + 1 && rows.last().isEmpty())
        rows.removeLast();
    if (rows.size() != VXP_GRID_ROWS)
        return false;
    for (int r = 0; r < VXP_GRID_ROWS; ++r) {
        const QByteArray &row = rows.at(r);
        if (row.size() != VXP_GRID_COLS)
            return false;
        for (int c = 0; c < VXP_GRID_COLS; ++c) {
            if (row.at(c) < '0' || row.at(c) > '9')
                return false;
            out->cell[r][c] = row.at(c) - '0';
        }
    }
    return true;
}

// A value that may be longer than the key cutter's: the grid and the schedule.
bool LongValue(const QByteArray &body, const char *key, QByteArray *out) {
    std::vector<char> value(static_cast<size_t>(body.size()) + 1);
    if (common_tool_get_str(body.constData(), key, ";", value.data(), static_cast<int>(value.size())) !=
        COMMON_TOOL_OK)
        return false;
    *out = QByteArray(value.data());
    return true;
}

bool ReadAll(const QByteArray &reply, tHumanDetectCfg *cfg) {
    const int marker = reply.indexOf(kSuccess);
    if (marker < 0) {
        VS_LOG_ERR("humandetectcfgReplybuff check error! humandetectcfgReplybuff:%s\n", reply.constData());
        return false;
    }
    const QByteArray body = reply.mid(marker + int(sizeof kSuccess) - 1);
    for (const tHumanInt &entry : kInts) {
        QByteArray text;
        int value = 0;
        if (HumanDetectKeyValue(body, entry.key, ";", &text) != KEY_VALUE_FOUND || !ReadWholeInt(text, &value)) {
            VS_LOG_ERR("humandetectcfgReplybuff check error! key:%s\n", entry.key);
            return false;
        }
        cfg->*entry.field = value;
    }
    QByteArray grid, masks;
    if (!LongValue(body, "mbdesc=", &grid) || !ReadGrid(grid, &cfg->grid) ||
        !LongValue(body, "timestrategy=", &masks) || !ReadDayMasks(masks, &cfg->schedule)) {
        VS_LOG_ERR("humandetectcfgReplybuff check error!\n");
        return false;
    }
    return true;
}

}  // namespace

int HumanDetectKeyValue(const QByteArray &reply, const char *key, const char *terminator, QByteArray *out) {
    // One character more than the cutter takes tells a value that fits from one cut off.
    char value[kHumanKeyValueMax + 2] = {};
    const int result = common_tool_get_str(reply.constData(), key, terminator, value, int(sizeof value));
    if (result == COMMON_TOOL_NO_KEY)
        return KEY_VALUE_ABSENT;
    if (result != COMMON_TOOL_OK)
        return KEY_VALUE_UNTERMINATED;
    if (qstrlen(value) > uint(kHumanKeyValueMax))
        return KEY_VALUE_OVERLONG;
    *out = QByteArray(value);
    return KEY_VALUE_FOUND;
}

bool ParseHumanDetectReply(const QByteArray &reply, tHumanDetectCfg *cfg) {
    *cfg = tHumanDetectCfg{};
    if (ReadAll(reply, cfg))
        return true;
    *cfg = tHumanDetectCfg{};
    return false;
}

QString HumanDetectSetCommand(const tHumanDetectCfg &cfg) {
    QString command = QString("humandetectcfg -act set -enable %1 -screenenable %2 -thresh %3 -humandistance %4 "
                              "-drag %5 -outdoor %6 -mbdesc ")
                          .arg(cfg.enable)
                          .arg(cfg.screenenable)
                          .arg(cfg.thresh)
                          .arg(cfg.humandistance)
                          .arg(cfg.drag)
                          .arg(cfg.outdoor);
    for (const auto &row : cfg.grid.cell) {
        for (int cell : row)
            command += QString::number(cell);
        command += ',';
    }
    command += " -timestrategy ";
    for (int d = 0; d < kDays; ++d)
        command += QString("%1:%2,").arg(d).arg(cfg.schedule.day[d]);
    return command + ';';
}
