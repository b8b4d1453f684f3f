// One message text in the standard frame, with OK and the close button; OK, Return,
// Escape and the close button all close it.
#pragma once

#include <QString>

#include "qvexsettingdialog.h"

namespace Ui {
class QVexTipWindowDialog;
}

class QVexTipWindowDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexTipWindowDialog(QString text, QWidget *parent = nullptr);
    ~QVexTipWindowDialog() override;

private:
    void InitConnect();

    Ui::QVexTipWindowDialog *ui;
    QString m_sText;
};
