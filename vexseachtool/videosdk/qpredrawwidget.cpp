/*
 * Paints a bold, centred caption sized by the widget's width. A changed text emits
 * SendFreshWidget, which the constructor connects to update(), so painting follows later from the
 * event loop; an empty text paints nothing.
 */
#include "qpredrawwidget.h"

#include <QPainter>

// Stays between 12 and 25: width 400 gives 30, halved to 15; width 200 gives 15, raised to 24 and
// halved to 12.
int CaptionPixelSize(int width) {
    const int scaled = qBound(24, static_cast<int>(30.0f * (static_cast<float>(width) / 400.0f)), 50);
    return static_cast<int>(scaled * 0.5);
}

QPreDrawWidget::QPreDrawWidget(QWidget *parent) : QWidget(parent, Qt::WindowFlags()) {
    connect(this, &QPreDrawWidget::SendFreshWidget, this, QOverload<>::of(&QWidget::update));
}

void QPreDrawWidget::SetText(const QString &text) {
    if (text == m_sCaption)
        return;
    m_sCaption = text;
    emit SendFreshWidget();
}

void QPreDrawWidget::paintEvent(QPaintEvent *event) {
    if (!m_sCaption.isEmpty()) {
        QPainter painter(this);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(CaptionPixelSize(width()));
        painter.setFont(font);
        painter.setPen(QPen(QColor(200, 200, 200), 1.0));
        // Wrapped, so a long warning stays whole on a narrow window.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_sCaption);
    }
    QWidget::paintEvent(event);
}
