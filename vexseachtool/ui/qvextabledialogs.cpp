/*
 * Supplies a shared default opener, built on first use, that runs its dialog through RunDialog.
 */
#include "qvextabledialogs.h"

#include "dialogframe.h"
#include "qvexp2pcodedialog.h"

QVexTableDialogs &DefaultTableDialogs() {
    static QVexTableDialogs dialogs;
    return dialogs;
}

void QVexTableDialogs::OpenP2PCodeDialog(const tVBatchInformation &device, QWidget *parent) {
    RunDialog(new QVexP2PCodeDialog(device, parent));
}
