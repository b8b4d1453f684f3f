/*
 * Gives Qt the type names by which queued connections look up signal arguments.
 */
#include "tablemessages.h"

void RegisterRecordMetaTypes() {
    qRegisterMetaType<tVBatchInformation>("tVBatchInformation");
    qRegisterMetaType<QList<tVBatchInformation>>("QList<tVBatchInformation>");
    qRegisterMetaType<BATCHTABLEMANAGE>("BATCHTABLEMANAGE");
    qRegisterMetaType<tVLogInformation>("tVLogInformation");
    qRegisterMetaType<tLogTableManage>("tLogTableManage");
    // No space after the comma: Qt's normalized signatures have none.
    qRegisterMetaType<QMap<eBatchTableType, int>>("QMap<eBatchTableType,int>");
}
