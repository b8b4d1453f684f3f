// The modal yes/no question of the whole program, with OK and Cancel.
#pragma once

#include <QString>

#include "qmovedialog.h"

namespace Ui {
class QAffirmDialog;
}

// Question and answer of one confirm dialog.
struct tAffirmInformation {
    QString text;
    bool bAffirm = true;  // true OK; false Cancel, close or Escape
};

class QAffirmDialog : public QMoveDialog {
    Q_OBJECT

public:
    // info: the caller's record, which gets the answer; it must outlive the dialog's run.
    QAffirmDialog(tAffirmInformation *info, QWidget *parent = nullptr);
    ~QAffirmDialog() override;

signals:
    void SendAffirm();
    void SendCancel();

public slots:
    void OnButtonClose() override;
    void OnButtonAffirm() override;

private:
    Ui::QAffirmDialog *ui_;
    tAffirmInformation *info_;
};

// Asks text and waits (in a nested event loop) until the user answers: 0 OK, -1 otherwise.
// GUI thread only.
int ShowAffirmDialog(const QString &text);
