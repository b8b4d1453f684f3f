/*
 * Paints the pane around a native child window and keeps a floating tool window aligned with it.
 * The child leaves a narrow border uncovered, where the pane's selection frame shows. When Qt
 * changes the child's window handle, the event filter stores it under the exclusive frame lock and
 * marks the display as not set up. Resizing fits both the child and the tool window; painting only
 * moves the tool window.
 */
#include "qdrawbasewnd.h"

#include <QEvent>
#include <QPainter>

#include "qdisplay.h"

namespace {

const QColor kPaneGrey(102, 102, 102);
const QColor kPlaceholderPen(188, 188, 188);
const QColor kSelectionRed(255, 0, 0);

}  // namespace

// Width 400 gives 30; width 800 gives 60, held to 50; width 100 gives 7, raised to 15.
int PlaceholderPixelSize(int width) {
    const float scaled = 30.0f * (static_cast<float>(width) / 400.0f);
    return qBound(15, static_cast<int>(scaled), 50);
}

QDrawBaseWnd::QDrawBaseWnd(QWidget *parent) : QWidget(parent), m_pRenderWidget(new QWidget(this)) {
    // Leaves 3 pixels free at the left and top and 2 at the right and bottom, so the child does
    // not cover the red frame.
    m_pRenderWidget->setGeometry(3, 3, width() - 5, height() - 5);
    // The child is a native window, the display's target. It is made with the top-level
    // window rather than here: on X11 a window made now is lost when the opener changes
    // the top-level's flags before showing it. Its handle is taken when Qt makes it.
    m_pRenderWidget->setAttribute(Qt::WA_NativeWindow);
    m_pRenderWidget->installEventFilter(this);
    // Gives 0 while the child has no window, whereas winId() would create one here.
    m_nWndId = m_pRenderWidget->internalWinId();
    connect(this, &QDrawBaseWnd::SendFreshWidget, this, QOverload<>::of(&QWidget::update));
}

QDrawBaseWnd::~QDrawBaseWnd() = default;

void QDrawBaseWnd::SetSelected(bool selected) {
    m_bSelected = selected;
    emit SendFreshWidget();
}

void QDrawBaseWnd::SetToolWidget(QWidget *widget) {
    m_pToolWidget = widget;
    if (!widget)
        return;
    // Changing the flags hides a widget, so show() has to come after it.
    widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->show();
}

QWidget *QDrawBaseWnd::GetToolWidget() {
    if (!m_pToolWidget)
        SetToolWidget(new QWidget(this));
    return m_pToolWidget;
}

void QDrawBaseWnd::KeepToolOverPane(bool resize) {
    if (!m_pToolWidget)
        return;
    // The tool window is top-level, so its position is in screen coordinates.
    m_pToolWidget->move(mapToGlobal(QPoint(0, 0)));
    if (resize)
        m_pToolWidget->resize(size());
}

// With a tool window installed, hide and show are passed on to it and stop here instead of
// reaching QWidget::event.
bool QDrawBaseWnd::event(QEvent *event) {
    if (m_pToolWidget) {
        if (event->type() == QEvent::Hide) {
            m_pToolWidget->hide();
            return true;
        }
        if (event->type() == QEvent::Show) {
            m_pToolWidget->show();
            if (!m_pRenderWidget->updatesEnabled())
                m_pRenderWidget->setUpdatesEnabled(true);
            return false;
        }
    }
    return QWidget::event(event);
}

bool QDrawBaseWnd::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_pRenderWidget && event->type() == QEvent::WinIdChange) {
        // A new (or the first) window: the display is set up on it before it draws the
        // next picture.
        std::unique_lock<std::shared_mutex> lock(m_frameLock);
        m_nWndId = m_pRenderWidget->internalWinId();
        // A display that is not set up is left alone; the exclusive lock keeps drawing threads out
        // meanwhile.
        if (m_pDisplay && m_bDisplayInit)
            m_pDisplay->Close();
        m_bDisplayInit = false;
    }
    return QWidget::eventFilter(watched, event);
}

void QDrawBaseWnd::mousePressEvent(QMouseEvent *) { emit SendBeClick(); }

void QDrawBaseWnd::mouseDoubleClickEvent(QMouseEvent *) { emit SendBeDoubleClick(); }

void QDrawBaseWnd::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(rect(), kPaneGrey);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(PlaceholderPixelSize(width()));
    painter.setFont(font);
    painter.setPen(QPen(kPlaceholderPen, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (!m_hDevice)
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("KVT"));
    if (m_bSelected) {
        painter.setPen(QPen(kSelectionRed, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawRect(1, 1, width() - 2, height() - 2);
    }
    if (m_pToolWidget && !m_pToolWidget->isHidden())
        KeepToolOverPane(false);
    painter.end();
    QWidget::paintEvent(event);
}

void QDrawBaseWnd::resizeEvent(QResizeEvent *event) {
    KeepToolOverPane(true);
    m_pRenderWidget->setGeometry(3, 3, width() - 5, height() - 5);
    QWidget::resizeEvent(event);
}
