// The visible-columns dialog: one box per configurable column of the device tables,
// ticked from TABLE_HEAD. OK announces the whole new column map as EVENT_HEADER_STYLE
// (the tables rebuild their columns and save the setting); the dialog writes nothing.
//
// The opener builds it, calls LoadHeaderStyle, and runs it; it deletes itself when closed.
#pragma once

#include <QMap>

#include "qmovedialog.h"
#include "tablemessages.h"

namespace Ui {
class QVexTableHeaderStyleDialog;
}

class QVexTableHeaderStyleDialog : public QMoveDialog {
    Q_OBJECT

public:
    explicit QVexTableHeaderStyleDialog(QWidget *parent = nullptr);
    ~QVexTableHeaderStyleDialog() override;

    // Reads TABLE_HEAD and ticks each box whose column's value is 1.
    void LoadHeaderStyle();

public slots:
    void OnButtonClose() override;
    // Ids 0, 1, 2, 4 and 5 are always shown; the others as their boxes say (hidden and
    // disabled boxes pass the stored value through). Raises the event, then closes.
    void OnButtonAffirm() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void InitConnect();

    Ui::QVexTableHeaderStyleDialog *ui_;
    QMap<eBatchTableType, int> flags_;  // column id to 1 shown / 0 hidden
};
