// The caption widget of the preview window: a translucent tool window over the picture
// that draws a state text ("Connecting", a login error) centred, and carries the preview
// window's indicators.
#pragma once

#include <QString>
#include <QWidget>

class QPreDrawWidget : public QWidget {
    Q_OBJECT

public:
    explicit QPreDrawWidget(QWidget *parent = nullptr);

    // Shows text as the caption ("" hides it).
    void SetText(const QString &text);
    QString Text() const { return m_sCaption; }

signals:
    void SendButtonBeClick();
    void SendFreshWidget();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_sCaption;
};

// The caption's font size for a widget of this width.
int CaptionPixelSize(int width);
