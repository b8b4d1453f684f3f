// A fixed-size dialog around one preview window for a device record and a pair of
// credentials, with a painted title band and a close button. The preview starts when the
// dialog is made and ends when it is closed, or else when it is deleted.
#pragma once

#include <QString>

#include "devicerecord.h"
#include "qmovedialog.h"

class QPreviewWnd;

class QPreviewDialog : public QMoveDialog {
    Q_OBJECT

public:
    QPreviewDialog(const tVBatchInformation &device, const QString &user, const QString &password,
                   QWidget *parent = nullptr);
    ~QPreviewDialog() override;

    void reject() override;
    QPreviewWnd *PreviewWnd() const { return m_pPreviewWnd; }

public slots:
    void OnButtonClose() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void InitUI();

    QPreviewWnd *m_pPreviewWnd = nullptr;
    tVBatchInformation m_device;
    QString m_sUser;
    QString m_sPassword;
};
