// The About dialog: the program's version and the date and time it was built.
#pragma once

#include "qmovedialog.h"

namespace Ui {
class QVexAbout;
}

class QVexAbout : public QMoveDialog {
    Q_OBJECT

public:
    explicit QVexAbout(QWidget *parent = nullptr);
    ~QVexAbout() override;

public slots:
    void OnButtonClose() override;
    // OK, Return and Enter close the dialog like the close button and Escape.
    void OnButtonAffirm() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::QVexAbout *ui_;
};
