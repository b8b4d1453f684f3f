// The live preview of one camera: a modal window with the camera's video, its address in
// the header, a close button, and two toggles over the picture that switch talk-back and
// listening. A stream error or an address conflict is shown in a self-closing message,
// after which the preview closes. Closing it ends the stream, talk-back and listening and
// logs the camera out at once; the dialog then hides and deletes itself.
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
    void EndPreview();

    Ui::QVexPreviewDialog *ui;
    QStreamWnd *m_pStreamWnd = nullptr;
    tVBatchInformation m_device;
    QString m_sUser;
    QString m_sPassword;
    bool m_bClosing = false;  // a message was shown or the preview ended: later events change nothing
};
