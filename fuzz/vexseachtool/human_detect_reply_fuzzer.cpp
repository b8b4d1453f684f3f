// Any reply a camera (or anyone on the LAN) sends to "humandetectcfg -act list", read by the
// human detection dialog's reader: a reply is taken whole or not at all, so a refused one
// leaves the configuration zeroed, and an accepted one holds only grid digits and writes
// back a command of 18 rows of 22 digits.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "humandetectcfg.h"

namespace {

bool IsZeroed(const tHumanDetectCfg &cfg) {
    const tHumanDetectCfg zero{};
    return memcmp(&cfg, &zero, sizeof cfg) == 0;
}

bool GridWritten(const QString &command) {
    const int start = command.indexOf(" -mbdesc ");
    const int end = command.indexOf(" -timestrategy ");
    if (start < 0 || end < 0)
        return false;
    const QString grid = command.mid(start + 9, end - start - 9);
    if (grid.size() != VXP_GRID_ROWS * (VXP_GRID_COLS + 1))
        return false;
    for (int i = 0; i < grid.size(); ++i) {
        const bool comma = i % (VXP_GRID_COLS + 1) == VXP_GRID_COLS;
        if (comma ? grid.at(i) != ',' : !grid.at(i).isDigit())
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    tHumanDetectCfg cfg;
    memset(&cfg, 0x5a, sizeof cfg);  // whatever the block held before
    if (!ParseHumanDetectReply(reply, &cfg)) {
        if (!IsZeroed(cfg))
            abort();
        return 0;
    }
    for (const auto &row : cfg.grid.cell) {
        for (int cell : row) {
            if (cell < 0 || cell > 9)
                abort();
        }
    }
    if (cfg.cfgSize != 0 || !GridWritten(HumanDetectSetCommand(cfg)))
        abort();
    return 0;
}
