/*
 * Supplies the shared switch dialog with the DHCP command, the record field and the result texts,
 * plus its own form.
 */
#include "qvexdhcpdialog.h"

#include "ui_qvexdhcpdialog.h"

namespace {

// QT_TRANSLATE_NOOP only marks the texts; they are stored untranslated.
const tSwitchSetting kSwitch = {"ethcfg -act set -ethdhcp", &tVBatchInformation::nDHCP,
                                QT_TRANSLATE_NOOP("QVexDHCPDialog", "Modified DHCP successfully"),
                                QT_TRANSLATE_NOOP("QVexDHCPDialog", "Modified DHCP failure")};

}  // namespace

QVexDHCPDialog::QVexDHCPDialog(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSwitchDialog(devices, kSwitch, parent), ui(new Ui::QVexDHCPDialog) {
    ui->setupUi(this);
    InitConnect();
}

QVexDHCPDialog::~QVexDHCPDialog() { delete ui; }
