// The web authentication mode (none, Basic, Digest) and the administrator account of every
// selected camera. The mode and the account name are read from the first device; the
// password is never read and must be typed, so neither OK nor Return can reset every
// camera's password to a value nobody chose. Each camera gets the mode command, then the
// account command; it succeeded only when it confirmed both.
#pragma once

#include <QList>
#include <QString>

#include "devicerecord.h"
#include "qvexsettingdialog.h"

class QButtonGroup;

namespace Ui {
class QVexUserSetting;
}

class QVexUserSetting : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexUserSetting(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexUserSetting() override;

protected:
    bool ApplySetting() override;

private:
    void InitConnect();
    void GetDeviceChannelMsg();
    void SetDeviceMsg();
    // Emits the tip for a name or password the account command cannot carry.
    bool AccountAccepted(const QString &user, const QString &password);

    Ui::QVexUserSetting *ui;
    QButtonGroup *m_pModeGroup;
    // As read from the first camera: the mode (-1 when unknown) and account 0's name.
    int m_nMode = -1;
    QString m_sUser;
    QList<tVBatchInformation> m_listDevice;
};
