// The fill light dialog: which lamp board a camera has, how its white and infrared lights
// are driven and when they switch (automatically or on a night-time timetable), written to
// every selected camera with "Set".
//
// Cameras of two families are served, told apart by a probe of the first selected camera
// that the opener runs before showing the dialog (CheckLightType): dual-light cameras and
// the cloud product's single-light camera ("light mode 0"). A camera of neither family, one
// that does not answer and one that is still updating its light configuration end the
// dialog before it is shown, with a tip; so does a camera of the second cloud platform
// ("light mode 1"), whose light commands this dialog does not speak.
#pragma once

#include <QList>

#include "devicerecord.h"
#include "lightconfig.h"
#include "qvexsettingdialog.h"

class QComboBox;
class QWidget;

namespace Ui {
class QVexSupLight;
}

class QVexSupLight : public QVexSettingDialog {
    Q_OBJECT

public:
    // Contacts no device: the opener runs CheckLightType.
    QVexSupLight(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexSupLight() override;

    // The capability probe of the first camera, then its read into the form. True when the
    // dialog goes on (also for an empty list, where nothing is asked); false when it ended
    // itself as unsupported: the tip went out through SendTip, the dialog is hidden and its
    // deletion requested, so the caller must not touch it again.
    bool CheckLightType();

    // The read of the probed family into the light record; 0 on success, -1 when the camera
    // did not answer it.
    int GetDeviceChannelMsg();
    // Fills the form from the light record.
    void SetDeviceMsg();
    // Writes the form to one camera; 0 when the camera confirmed, -1 otherwise (also when
    // it was refused without a command). Changes neither the form nor the light record.
    int SetDeviceChannelMsg(tVBatchInformation device);

public slots:
    // "Reading Device Information": the whole probe again.
    void OnButtonGetMsg();
    // Shows the rows that belong to the light switch's item.
    void SetPhotoType(int index);

protected:
    bool ApplySetting() override;

private:
    void InitConnect();
    // Sends the unsupported tip and closes; returns false for CheckLightType.
    bool EndUnsupported();
    void ShowNightTime(bool visible);
    // Shows a row with its list at value, or hides it for a value the camera did not report.
    void FillRow(QWidget *label, QComboBox *list, int value);
    // The value a list writes: its item, or the value read when it shows none.
    static int ListValue(const QComboBox *list, int read);
    tLightForm Form() const;

    Ui::QVexSupLight *ui;
    tVBatchInformation m_device;  // the first camera as last probed
    tLightExtConfig m_light{};
    int nLightMode = -1;  // without a dual light: 0 the cloud product, 1 the second platform
    bool bDualLight = false;
    QList<tVBatchInformation> m_listDevice;
};
