// The sound alarm dialog: switches the audible alarm of every selected camera on or off and
// chooses its sound (siren, barking or a customised sound), starting from what the first
// camera lists. "Apply" is offered only once that listing was read, so settings that were
// never read are never written to a whole selection.
#pragma once

#include <QList>

#include "devicerecord.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexSoundLightDialog;
}

class QVexSoundLightDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    // Reads "audioalarmcfg -act list" from the first camera into the form.
    QVexSoundLightDialog(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexSoundLightDialog() override;

protected:
    bool ApplySetting() override;

private:
    void InitConnect();
    void ReadFirstCamera();

    Ui::QVexSoundLightDialog *ui;
    QList<tVBatchInformation> m_listDevice;
};
