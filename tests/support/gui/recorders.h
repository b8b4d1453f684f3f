// Recorders for what a test observes: signals sent from any thread, delivered to the GUI
// thread through a queued connection (QSignalSpy is not thread-safe in Qt 5), links the
// program opens through QDesktopServices, and the tips an opener hands its main window.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace vs::test {

// One recorded signal: its arguments and the thread that sent it.
struct RecordedSignal {
    QVariantList arguments;
    QThread *sender = nullptr;
};

// Records every emission of one signal on the GUI thread, in order. Check it with
// VS_TRY_COMPARE(recorder.count(), n) (try_checks.h) after the work that emits it.
class QueuedRecorder : public QObject {
public:
    template <class Sender, class... Args>
    QueuedRecorder(const Sender *sender, void (Sender::*signal)(Args...)) {
        // The relay runs on the emitting thread and hands the copied arguments over.
        QObject::connect(
            sender, signal, this,
            [this](Args... args) {
                QVariantList values{QVariant::fromValue(args)...};
                QThread *from = QThread::currentThread();
                QMetaObject::invokeMethod(this, [this, values, from] { records_.push_back({values, from}); },
                                          Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }

    int count() const { return records_.size(); }
    const RecordedSignal &at(int i) const { return records_.at(i); }
    QVariantList arguments(int i) const { return records_.at(i).arguments; }

private:
    QList<RecordedSignal> records_;
};

// Runs fn on the GUI thread, later, from any thread: a plain callback of the device SDK
// (which runs on the SDK's threads) hands what it saw to the test this way.
void PostToGuiThread(std::function<void()> fn);

// Takes the links opened through QDesktopServices for the given schemes while it lives.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    explicit UrlRecorder(QStringList schemes = {"http", "https"});
    ~UrlRecorder() override;

    QList<QUrl> urls() const { return urls_; }

public slots:
    void Open(const QUrl &url);

private:
    QStringList schemes_;
    QList<QUrl> urls_;
};

// A main window's tip display: the slot RecvTip that the dialog openers hand their tips
// to, found by name. Keeps the tips in order.
class TipWindow : public QWidget {
    Q_OBJECT

public slots:
    void RecvTip(QString tip) { tips << tip; }

public:
    QStringList tips;
};

}  // namespace vs::test
