// The live preview of one camera: a modal window with the camera's video, its address in
// the header, a close button, and two toggles over the picture that switch talk-back and
// listening. A stream error or an address conflict is shown in a self-closing message,
// after which the preview closes. The dialog deletes itself when it hides, and closing it
// closes the stream and logs the camera out.
#pragma once

#include <QString>

#include "devicerecord.h"
#include "qmovedialog.h"

class QStreamWnd;
struct SdkDevice;

namespace Ui {
class QVexPreviewDialog;
}

class QVexPreviewDialog : public QMoveDialog {
    Q_OBJECT

public:
    QVexPreviewDialog(const tVBatchInformation &device, const QString &user, const QString &password,
                      QWidget *parent = nullptr);
    ~QVexPreviewDialog() override;

    void reject() override;

public slots:
    void OnButtonClose() override;
    void RecvStreamEvent(int nevent);

private:
    void ConnectSignals();
    void OpenPreview();

    Ui::QVexPreviewDialog *ui;
    QStreamWnd *m_pStreamWnd = nullptr;
    tVBatchInformation m_device;
    QString m_sUser;
    QString m_sPassword;
    bool m_bClosing = false;  // a message was shown and the preview is closing: later events wait for nothing
};
