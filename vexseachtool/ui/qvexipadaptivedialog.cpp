/*
 * Gives the shared switch dialog its command, record field and result texts for ipadaen.
 */
#include "qvexipadaptivedialog.h"

#include "ui_qvexipadaptivedialog.h"

namespace {

// The texts are only marked for translation, because this constant is built before a translator
// can be installed.
const tSwitchSetting kSwitch = {"ethcfg -act set -ipadaen", &tVBatchInformation::nIPAdaptive,
                                QT_TRANSLATE_NOOP("QVexIPAdaptiveDialog", "Modify IP adaptive success"),
                                QT_TRANSLATE_NOOP("QVexIPAdaptiveDialog", "Modify IP adaptive failure")};

}  // namespace

QVexIPAdaptiveDialog::QVexIPAdaptiveDialog(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSwitchDialog(devices, kSwitch, parent), ui(new Ui::QVexIPAdaptiveDialog) {
    ui->setupUi(this);
    InitConnect();
}

QVexIPAdaptiveDialog::~QVexIPAdaptiveDialog() { delete ui; }
