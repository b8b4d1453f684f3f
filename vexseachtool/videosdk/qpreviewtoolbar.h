// A bar of four image buttons that offer listening and talk-back on and off; of each
// pair the button on offer shows. It tells its owner which one was clicked.
#pragma once

#include <QMetaType>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// Int-based: a click of an id outside the four is passed on as it came.
enum eToolButtonType : int {
    TOOL_BUTTON_OPEN_AUDIO = 0,
    TOOL_BUTTON_CLOSE_AUDIO = 1,
    TOOL_BUTTON_OPEN_TALK = 2,
    TOOL_BUTTON_CLOSE_TALK = 3,
};
Q_DECLARE_METATYPE(eToolButtonType)

class QPreviewToolBar : public QWidget {
    Q_OBJECT

public:
    explicit QPreviewToolBar(QWidget *parent = nullptr);

    QPushButton *Button(eToolButtonType type) const;

signals:
    void SendButtonClicked(eToolButtonType type);

public slots:
    void OnButtonClicked(int type);

private:
    void InitUI();

    QPushButton *m_pOpenAudio = nullptr;
    QPushButton *m_pCloseAudio = nullptr;
    QPushButton *m_pOpenTalk = nullptr;
    QPushButton *m_pCloseTalk = nullptr;
    QButtonGroup *m_pGroup = nullptr;
};
