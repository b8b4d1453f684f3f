// The video encoding of the selected cameras' main and sub streams: codec, picture size,
// I-frame interval, frame rate, bit rate and bit-rate mode. The values come from the first
// camera (the sizes it offers cut at its largest picture), and OK writes the form's values
// to every selected camera in one command per camera.
//
// A setting the camera did not report has its controls hidden and is left out of the
// command, so the camera keeps it; a picture size the size box does not list is kept
// unless the user picks one; a stream the reply did not hold is not written at all. The
// range hints beside the number boxes are labels: the numbers go out as the boxes hold
// them, and OK refuses, with a tip, only a box that holds no number.
#pragma once

#include <QList>

#include "devicerecord.h"
#include "qvexsettingdialog.h"
#include "videoencoding.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace Ui {
class QVexChannelSetting;
}

class QVexChannelSetting : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexChannelSetting(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexChannelSetting() override;

protected:
    bool ApplySetting() override;

private:
    // A number box with its caption and the value it edits.
    struct tNumberField {
        QLabel *caption;
        QLineEdit *box;
        int tStreamEncodeParam::*value;
    };
    // The controls of one stream's panel.
    struct tStreamForm {
        QLabel *title;
        QLabel *codecCaption;
        QRadioButton *h264;
        QRadioButton *h265;
        QLabel *sizeCaption;
        QComboBox *size;
        QList<tNumberField> numbers;  // interval, FPS, BPS
        QLabel *modeCaption;
        QRadioButton *cbr;
        QRadioButton *vbr;
    };

    void InitConnect();
    // Reads the capability and the encoding of the first camera; false when the encoding
    // could not be read.
    bool GetDeviceChannelMsg();
    void SetDeviceMsg();
    void ShowStream(int stream);
    // The form's values over the ones read; false, with a tip, for a box that OK refuses.
    bool FormValues(tVideoEncoding *out);

    Ui::QVexChannelSetting *ui;
    QList<tVBatchInformation> m_listDevice;
    // Size code of the largest main-stream picture: 0 until the capability is read, -1 for
    // a height that has no size code.
    int m_nMaxResolution = 0;
    tVideoEncoding m_encoding;
    tStreamForm m_form[ENCODE_STREAM_COUNT];
};
