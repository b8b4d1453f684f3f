#include "qimagedisplay.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

// Holds two pictures and paints the newer one over the render window. It lives on the
// GUI thread; the display converts into the back picture on its own thread and swaps
// the two under the lock, so a paint never sees a half-written picture. The display
// wakes it through an eventfd, which, unlike a posted event, allocates nothing.
class QImagePainter : public QObject {
public:
    QImagePainter() : m_nWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (m_nWakeFd >= 0) {
            m_pNotifier = new QSocketNotifier(m_nWakeFd, QSocketNotifier::Read, this);
            connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnWake(); });
        }
        if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
            moveToThread(QCoreApplication::instance()->thread());
    }
    ~QImagePainter() override {
        delete m_pNotifier;  // before its descriptor goes
        if (m_nWakeFd >= 0) close(m_nWakeFd);
    }

    // Display thread. Images are made only when the size changes.
    bool Prepare(WId window, int width, int height) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_window = window;
        if (m_images[0].width() != width || m_images[0].height() != height) {
            m_bHasPicture = false;
            for (QImage &image : m_images) image = QImage(width, height, QImage::Format_RGB32);
        }
        return m_nWakeFd >= 0 && !m_images[0].isNull() && !m_images[1].isNull();
    }
    QImage &Back() { return m_images[1 - m_nFront]; }
    void Publish() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_nFront = 1 - m_nFront;
            m_bHasPicture = true;
        }
        Wake();
    }
    void Clear() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bHasPicture = false;
            for (QImage &image : m_images) image = QImage();
        }
        Wake();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_pTarget || event->type() != QEvent::Paint) return false;
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bHasPicture) return false;
        QPainter painter(m_pTarget);
        painter.drawImage(m_pTarget->rect(), m_images[m_nFront]);
        return true;
    }

private:
    void Wake() {
        const uint64_t one = 1;
        if (m_nWakeFd >= 0 && write(m_nWakeFd, &one, sizeof one) < 0) {
            // The counter is full: a wake-up is pending already.
        }
    }
    // GUI thread: find the render window by its id (again after it was recreated) and
    // have it repainted.
    void OnWake() {
        uint64_t count;
        if (read(m_nWakeFd, &count, sizeof count) < 0) {
            // Nothing pending: an earlier wake-up took it.
        }
        WId window;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            window = m_window;
        }
        if (!m_pTarget || m_pTarget->effectiveWinId() != window) {
            if (m_pTarget) m_pTarget->removeEventFilter(this);
            m_pTarget = QWidget::find(window);
            if (m_pTarget) m_pTarget->installEventFilter(this);
        }
        if (m_pTarget) m_pTarget->update();
    }

    std::mutex m_lock;  // guards the images, m_nFront, m_bHasPicture and m_window
    QImage m_images[2];
    int m_nFront = 0;
    bool m_bHasPicture = false;
    WId m_window = 0;
    int m_nWakeFd;
    QSocketNotifier *m_pNotifier = nullptr;
    QPointer<QWidget> m_pTarget;  // GUI thread only
};

QImageDisplay::QImageDisplay() : m_pPainter(new QImagePainter) {}

QImageDisplay::~QImageDisplay() {
    if (m_pPainter->thread() == QThread::currentThread())
        delete m_pPainter;
    else
        m_pPainter->deleteLater();
}

int QImageDisplay::Init(WId window, int width, int height) {
    m_window = window;
    m_nWidth = width;
    m_nHeight = height;
    if (width <= 0 || height <= 0) return -1;
    return m_pPainter->Prepare(window, width, height) ? 0 : -1;
}

int QImageDisplay::Close() {
    m_pPainter->Clear();
    m_scaler.Release();
    return 0;
}

int QImageDisplay::Display(tDisplayFrame *frame) {
    if (!frame) return -1;
    // After Close (or an Init that could not make its images) set up again from the
    // window and size that Init was given.
    if (m_pPainter->Back().isNull() && Init(m_window, m_nWidth, m_nHeight) != 0) return -1;
    QImage &back = m_pPainter->Back();
    Yuv420Picture picture;
    picture.y = frame->planeY;
    picture.u = frame->planeU;
    picture.v = frame->planeV;
    picture.strideY = frame->strideY;
    picture.strideU = frame->strideU;
    picture.strideV = frame->strideV;
    picture.width = back.width();
    picture.height = back.height();
    Rgb32Image image{reinterpret_cast<uint32_t *>(back.bits()), static_cast<int>(back.bytesPerLine()), back.width(),
                     back.height()};
    if (!m_scaler.Convert(picture, image)) return -1;
    m_pPainter->Publish();
    return 0;
}
