// The audio of the selected cameras: input on or off, input mode (microphone or line
// input), G.711 variant, input and output volume. The values come from the first camera;
// OK writes the form's values to every selected camera, one command each, and a camera
// that confirms has its audio input switch stored.
//
// A value the camera did not list has its row hidden and is left out of the command; an
// input mode or codec the lists do not hold selects nothing and goes back as it was read
// unless the user picks an item.
#pragma once

#include <QList>

#include "devicerecord.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexAudioSetting;
}

class QVexAudioSetting : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexAudioSetting(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexAudioSetting() override;

protected:
    bool ApplySetting() override;

private:
    // The camera's values; VXP_INT_UNSUPPORTED for one it did not list.
    struct tAudioValues {
        int inenable;
        int inputtype;  // 0 microphone, 1 line input
        int involume;
        int outvolume;
        int codetype;  // 1 G.711 A-law, 2 G.711 mu-law
    };

    void InitConnect();
    bool GetDeviceChannelMsg();
    void SetDeviceMsg();
    tAudioValues FormValues() const;

    Ui::QVexAudioSetting *ui;
    QList<tVBatchInformation> m_listDevice;
    tAudioValues m_values;
};
