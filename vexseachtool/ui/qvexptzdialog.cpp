/*
 * Supplies the shared switch dialog with a command, a record field and two outcome texts, and adds
 * its own form.
 */
#include "qvexptzdialog.h"

#include "ui_qvexptzdialog.h"

namespace {

// The macros only mark the texts for translation; the stored strings stay untranslated.
const tSwitchSetting kSwitch = {"devappopt -act set -ptz", &tVBatchInformation::nPTZ,
                                QT_TRANSLATE_NOOP("QVexPTZDialog", "set PTZ settings successfully"),
                                QT_TRANSLATE_NOOP("QVexPTZDialog", "Failed to set PTZ settings")};

}  // namespace

QVexPTZDialog::QVexPTZDialog(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSwitchDialog(devices, kSwitch, parent), ui(new Ui::QVexPTZDialog) {
    // The form's widgets must exist before InitConnect runs.
    ui->setupUi(this);
    InitConnect();
}

QVexPTZDialog::~QVexPTZDialog() { delete ui; }
