// The 25 columns of a device table: each id's name, which is its header text (translated
// in the context QVexBatchTableWidget) and its key in the TABLE_HEAD setting, and the
// reading and writing of that setting as a map from column id to 1 shown / 0 hidden.
#pragma once

#include <QMap>
#include <QString>

#include "tablemessages.h"

// The untranslated name of a column id; "" for the check-box column and for an unknown id.
const char *BatchColumnName(eBatchTableType id);

// TABLE_HEAD as a flag per id: the stored value of the id's name as an integer, 0 when
// the name is missing.
QMap<eBatchTableType, int> ReadTableHead();
// Stores the flags as TABLE_HEAD, keyed by the ids' names.
void WriteTableHead(const QMap<eBatchTableType, int> &style);
