/*
 * Builds the button's look as one style sheet; the pressed rule stands last because a pressed
 * button normally matches hover too.
 */
#include "qbasebutton.h"

QBaseButton::QBaseButton(QWidget *parent) : QPushButton(parent) {}

void QBaseButton::SetButtonImage(const QString &normal, const QString &hover, const QString &pressed) {
    setStyleSheet(QString("QPushButton{border-image: url(%1);}QPushButton:hover{border-image: url(%2);}"
                          "QPushButton:pressed{border-image: url(%3);}")
                      .arg(normal, hover, pressed));
}
