// A stream window with a form of its own (no widgets): everything it does is the stream
// window's.
#pragma once

#include "qstreamwnd.h"

class Ui_QAlarmVideoWnd;

class QAlarmVideoWnd : public QStreamWnd {
    Q_OBJECT

public:
    explicit QAlarmVideoWnd(QWidget *parent = nullptr);
    ~QAlarmVideoWnd() override;

private:
    Ui_QAlarmVideoWnd *ui;
};
