// What the batch firmware update dialog's tests share: running the dialog through the
// program's factory as the main window does, recording every count it sends the moment it
// is sent, answering its cancel question, and reading its count text and colour.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>

#include "devicerecord.h"
#include "gui_driver.h"
#include "qvexbatchupdatedialog.h"
#include "qvexdialogfactory.h"

namespace vs::test {

inline const QString kUpdateSuccess = "File transfer successful";
inline const QString kUpdateFailure = "File transfer failure";
inline const QString kUpdateNetworkFailure = "File transfer failure, Network connection exception";

inline QString CountText(int n) {
    return QString("The number of devices is being upgraded <font color = #4177ef>%1</font>").arg(n);
}

inline QString ShownText(QWidget *dialog) { return dialog->findChild<QLabel *>("label_tipmsg")->text(); }

// What one run of the dialog through the factory showed.
struct UpdateRun {
    // Every count the dialog sent to its form once it ran modally, in order (a device that
    // fails at once may be counted off before that).
    QList<int> counts;
    QString lastText;       // the count text when the dialog hid
    qint64 zeroAtMs = -1;   // when the count 0 reached the GUI thread, from the start of the run
    qint64 endedAtMs = -1;  // when the factory returned
    int destroyed = 0;
    bool opened = false;
    qint64 closeDelayMs() const { return endedAtMs - zeroAtMs; }
};

// Takes the count text at the moment the dialog hides.
class LastTextAtHide : public QObject {
public:
    explicit LastTextAtHide(QString *text) : text_(text) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Hide)
            *text_ = watched->findChild<QLabel *>("label_tipmsg")->text();
        return false;
    }

private:
    QString *text_;
};

// Opens the dialog through the factory and calls act with it once it runs modally; returns
// when the factory has returned.
inline UpdateRun RunThroughFactory(const QList<tVBatchInformation> &devices, const QString &user,
                                   const QString &password, const QString &firmware,
                                   std::function<void(QWidget *)> act) {
    UpdateRun run;
    QElapsedTimer clock;
    clock.start();
    QWidget mainWindow;
    LastTextAtHide lastText(&run.lastText);
    WhenModal([&](QWidget *dialog) {
        dialog->installEventFilter(&lastText);
        run.opened = QByteArray(dialog->metaObject()->className()) == "QVexBatchUpdateDialog";
        QObject::connect(dialog, &QObject::destroyed, [&run] { ++run.destroyed; });
        // Delivered on the GUI thread, as the dialog's own form gets it.
        QObject::connect(static_cast<QVexBatchUpdateDialog *>(dialog), &QVexBatchUpdateDialog::SetCurrentUpdateNumber,
                         &mainWindow, [&run, &clock](int n) {
                             run.counts << n;
                             if (n == 0)
                                 run.zeroAtMs = clock.elapsed();
                         });
        act(dialog);
    });
    QVexDialogFactory().OpenBatchUpdateDialog(devices, user, password, firmware, &mainWindow);
    run.endedAtMs = clock.elapsed();
    return run;
}

// Answers the cancel question with OK or Cancel once it shows; *asked gets its text.
inline void AnswerQuestion(bool ok, QString *asked = nullptr) {
    WhenModalOf("QAffirmDialog", [ok, asked](QWidget *question) {
        if (asked != nullptr)
            *asked = question->findChild<QLabel *>("label_tipmsg")->text();
        QTest::mouseClick(question->findChild<QPushButton *>(ok ? "pushButton_OK" : "pushButton_Cancel"),
                          Qt::LeftButton);
    });
}

// "" when the count in a grab of the dialog is drawn in #4177ef and the rest of its text in
// #333333: the darkest bluish and the darkest grey pixels of the count label are the glyphs'
// full-coverage colours (antialiased edges only lighten towards the white panel).
inline QString CountColourMismatch(const QImage &shot) {
    QColor blue(Qt::white);
    QColor grey(Qt::white);
    for (int y = 60; y < 160; ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.blue() - c.red() > 60 && c.lightness() < blue.lightness())
                blue = c;
            if (qAbs(c.red() - c.blue()) < 8 && c.lightness() < grey.lightness())
                grey = c;
        }
    }
    const auto near = [](const QColor &c, int r, int g, int b) {
        return qAbs(c.red() - r) <= 6 && qAbs(c.green() - g) <= 6 && qAbs(c.blue() - b) <= 6;
    };
    if (!near(blue, 0x41, 0x77, 0xef))
        return "count drawn in " + blue.name();
    if (!near(grey, 0x33, 0x33, 0x33))
        return "text drawn in " + grey.name();
    return QString();
}

}  // namespace vs::test
