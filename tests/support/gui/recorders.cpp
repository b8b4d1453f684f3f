/*
 * Passes callbacks to the application object's thread and collects the links that QDesktopServices
 * would otherwise open outside the program.
 */
#include "recorders.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace vs::test {

void PostToGuiThread(std::function<void()> fn) {
    // Being queued, fn runs later from the event loop even when the caller is already on that
    // thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

UrlRecorder::UrlRecorder(QStringList schemes) : schemes_(std::move(schemes)) {
    for (const QString &scheme : schemes_)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

UrlRecorder::~UrlRecorder() {
    for (const QString &scheme : schemes_)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::Open(const QUrl &url) { urls_.push_back(url); }

}  // namespace vs::test
