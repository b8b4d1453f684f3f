// The self-closing message of the whole program: the text with a countdown, closed by
// OK, Escape or the end of the countdown. At most one shows at a time.
#pragma once

#include <QString>

#include "qmovedialog.h"

class QTimer;

namespace Ui {
class QVexTipDialog;
}

struct tTipInformation {
    QString text;
    bool bFlag = true;  // set by callers, read by nobody
    int nSeconds = 2;   // the countdown's start
};

class QVexTipDialog : public QMoveDialog {
    Q_OBJECT

public:
    QVexTipDialog(tTipInformation info, QWidget *parent = nullptr);
    ~QVexTipDialog() override;

public slots:
    void OnButtonClose() override;
    void OnUpdate();

private:
    void ShowMessage();

    Ui::QVexTipDialog *ui_;
    tTipInformation info_;
    QTimer *timer_;
};

// Shows the message and waits (in a nested event loop) until it closed: 0. Returns -1 at
// once, showing nothing, while another tip is showing. GUI thread only.
int ShowTipDialog(tTipInformation info);
