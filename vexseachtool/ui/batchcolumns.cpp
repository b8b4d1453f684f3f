/*
 * Ties column ids to one table of untranslated names and uses those names as keys for the column
 * flags. The read builds a flag for each id from the stored map, and the write turns ids back into
 * names, so both directions depend on the same spelling: a renamed column no longer finds its
 * stored flag and reads as 0.
 */
#include "batchcolumns.h"

#include <QCoreApplication>
#include <QVariantMap>

#include "qsettingmanage.h"

namespace {

// Indexed by column id, so the order must follow the enum. QT_TRANSLATE_NOOP only marks a literal
// for translation and leaves it unchanged, which keeps the keys the same in every language.
const char *const kNames[BATCH_COLUMN_COUNT] = {
    "",
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "IP"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Preview"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "ID"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "MAC"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Platform"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Status"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "P2P"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "P2PID"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Name"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Sensor"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "CPU"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Channel"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "WIfiIP"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Online"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Human"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "IPAdaptive"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Audio"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "RTSP"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "WEB"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "Kernel"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "WebVer"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "PTZ"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "MaxHeight"),
    QT_TRANSLATE_NOOP("QVexBatchTableWidget", "DHCP"),
};

}  // namespace

const char *BatchColumnName(eBatchTableType id) {
    if (id < 0 || id >= BATCH_COLUMN_COUNT)
        return "";
    return kNames[id];
}

QMap<eBatchTableType, int> ReadTableHead() {
    // A value that is not a map becomes an empty one here, and every id then reads as 0.
    const QVariantMap stored = g_SettingManage.GetValue(TABLE_HEAD).toMap();
    QMap<eBatchTableType, int> style;
    for (int id = 0; id < BATCH_COLUMN_COUNT; ++id)
        style.insert(static_cast<eBatchTableType>(id), stored.value(QString::fromLatin1(kNames[id]), 0).toInt());
    return style;
}

void WriteTableHead(const QMap<eBatchTableType, int> &style) {
    // Starts empty instead of from the stored map, so an id missing from style is not carried
    // over.
    QVariantMap stored;
    for (auto it = style.begin(); it != style.end(); ++it) {
        if (it.key() < 0 || it.key() >= BATCH_COLUMN_COUNT)
            continue;  // would take the check-box column's empty name
        stored.insert(QString::fromLatin1(BatchColumnName(it.key())), it.value());
    }
    g_SettingManage.SetValue(TABLE_HEAD, QVariant(stored));
}
