/*
 * Converts human detection settings from a camera's reply text into a record, and from a record
 * into the command that sets them. Parsing is all or nothing: the record is zeroed, the helpers
 * write into it as they go, and the first missing or malformed entry makes it zero again. Numbers
 * pass through the length-limited key lookup, while the grid and the day masks are fetched
 * directly and checked by their own shape.
 */
#include "humandetectcfg.h"

#include <QStringList>

#include "common_tool.h"
#include "debug_log.h"
#include "listedvalue.h"

namespace {

const QLatin1String kSuccess("[Success]");
const int kDays = 7;

// The seven switches and numbers, in the order they are read.
struct tHumanInt {
    const char *key;
    int32_t tHumanDetectCfg::*field;
};
const tHumanInt kInts[] = {
    {"enable", &tHumanDetectCfg::enable},   {"screenenable", &tHumanDetectCfg::screenenable},
    {"thresh", &tHumanDetectCfg::thresh},   {"level", &tHumanDetectCfg::level},
    {"outdoor", &tHumanDetectCfg::outdoor}, {"humandistance", &tHumanDetectCfg::humandistance},
    {"drag", &tHumanDetectCfg::drag},
};

bool AllDigits(const QString &text) {
    for (QChar c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    // Empty text is refused, so a day entry with nothing after its colon, such as "3:", fails.
    return !text.isEmpty();
}

// A whole decimal number (a sign allowed) that fits an int; nothing else around it.
bool ReadWholeInt(const QString &text, int *out) {
    const QByteArray bytes = text.toLatin1();
    const int used = common_tool_read_int(bytes.constData(), out);
    // A count short of the full length means trailing characters. Testing the count and the length
    // first also keeps at(0) off an empty array.
    return used > 0 && used == bytes.size() && bytes.at(0) != ' ' && bytes.at(0) != '\t';
}

// "0:M,1:M,...,6:M" with an optional "," after the last mask; each mask fits 32 bits.
bool ReadDayMasks(const QString &text, tTimeStrategy *out) {
    // A closing comma makes split return an eighth, empty part. Just one is dropped, so two
    // closing commas fail the count.
    QStringList days = text.split(',');
    if (days.size() == kDays + 1 && days.last().isEmpty())
        days.removeLast();
    if (days.size() != kDays)
        return false;
    for (int d = 0; d < kDays; ++d) {
        // The prefix ties each entry to its place: "1:5" as the first entry fails. AllDigits is
        // needed besides toUInt, which ignores surrounding blanks, and ok catches a mask such as
        // 4294967296 that exceeds 32 bits.
        const QString prefix = QString::number(d) + ':';
        const QString digits = days.at(d).mid(prefix.size());
        bool ok = false;
        out->day[d] = digits.toUInt(&ok, 10);
        if (!days.at(d).startsWith(prefix) || !AllDigits(digits) || !ok)
            return false;
    }
    return true;
}

// Exactly 18 rows of 22 digits, each closed by "," (the last one may lack it).
bool ReadGrid(const QString &text, tMbGrid *out) {
    QStringList rows = text.split(',');
    if (rows.size() == VXP_GRID_ROWS + 1 && rows.last().isEmpty())
        rows.removeLast();
    if (rows.size() != VXP_GRID_ROWS)
        return false;
    for (int r = 0; r < VXP_GRID_ROWS; ++r) {
        const QString &row = rows.at(r);
        if (row.size() != VXP_GRID_COLS || !AllDigits(row))
            return false;
        // A cell keeps the digit itself, 0 to 9; the value is not narrowed to 0 or 1.
        for (int c = 0; c < VXP_GRID_COLS; ++c)
            out->cell[r][c] = row.at(c).unicode() - '0';
    }
    return true;
}

bool ReadAll(const QString &reply, tHumanDetectCfg *cfg) {
    if (!reply.contains(kSuccess)) {
        VS_LOG_ERR("humandetectcfgReplybuff check error! humandetectcfgReplybuff:%s\n", qUtf8Printable(reply));
        return false;
    }
    for (const tHumanInt &entry : kInts) {
        QString text;
        int value = 0;
        if (HumanDetectKeyValue(reply, QLatin1String(entry.key), &text) != KEY_VALUE_FOUND ||
            !ReadWholeInt(text, &value)) {
            VS_LOG_ERR("humandetectcfgReplybuff check error! key:%s\n", entry.key);
            return false;
        }
        cfg->*entry.field = value;
    }
    QString grid, masks;
    // These two lookups bypass HumanDetectKeyValue and its kHumanKeyValueMax limit. A full grid is
    // 18 * 22 digits plus 17 or 18 commas, 413 or 414 characters.
    if (FindListedValue(reply, "mbdesc", &grid) != eListedValue::Found || !ReadGrid(grid, &cfg->grid) ||
        FindListedValue(reply, "timestrategy", &masks) != eListedValue::Found ||
        !ReadDayMasks(masks, &cfg->schedule)) {
        VS_LOG_ERR("humandetectcfgReplybuff check error!\n");
        return false;
    }
    return true;
}

}  // namespace

int HumanDetectKeyValue(const QString &reply, const QString &key, QString *out) {
    QString value;
    switch (FindListedValue(reply, key, &value)) {
    case eListedValue::Absent:
        return KEY_VALUE_ABSENT;
    case eListedValue::Unterminated:
        return KEY_VALUE_UNTERMINATED;
    case eListedValue::Found:
        break;
    }
    // A value of exactly kHumanKeyValueMax characters still passes. In every outcome but
    // KEY_VALUE_FOUND, *out keeps what the caller had in it.
    if (value.size() > kHumanKeyValueMax)
        return KEY_VALUE_OVERLONG;
    *out = value;
    return KEY_VALUE_FOUND;
}

bool ParseHumanDetectReply(const QString &reply, tHumanDetectCfg *cfg) {
    *cfg = tHumanDetectCfg{};
    if (ReadAll(reply, cfg))
        return true;
    *cfg = tHumanDetectCfg{};
    return false;
}

// Carries six of the seven numbers that parsing reads; level is not part of the command.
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
        // Cells are joined without separators, so each must be a single digit for the row to keep
        // its 22 characters. The comma after the last row is one that ReadGrid accepts.
        for (int cell : row)
            command += QString::number(cell);
        command += ',';
    }
    command += " -timestrategy ";
    // Masks 5 and 0 for the first two days give "0:5,1:0,", the form ReadDayMasks reads, closing
    // comma included.
    for (int d = 0; d < kDays; ++d)
        command += QString("%1:%2,").arg(d).arg(cfg.schedule.day[d]);
    return command + ';';
}
