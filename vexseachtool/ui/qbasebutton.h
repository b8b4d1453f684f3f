// A push button drawn from images, one per state (used by the forms' title-bar buttons).
#pragma once

#include <QPushButton>
#include <QString>

class QBaseButton : public QPushButton {
    Q_OBJECT

public:
    explicit QBaseButton(QWidget *parent = nullptr);

    // Draws the button from the normal, hover and pressed images (resource paths).
    void SetButtonImage(const QString &normal, const QString &hover, const QString &pressed);
};
